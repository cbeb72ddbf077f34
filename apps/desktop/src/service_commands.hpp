// service_commands.hpp: the commands of the maker's services: feedback and self-update.
#pragma once
#include <optional>

#include "dispatch.hpp"
#include "feedback.hpp"
#include "fin_app/updates.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_service::feedback::FeedbackInput>
    : RecordReader<fin_service::feedback::FeedbackInput,
                   &fin_service::feedback::FeedbackInput::from_json> {};

// Checks the form and builds its body at once; the sending runs on the worker pool.
void send_feedback_arm(Call& call);
Reply<bool> feedback_available();

// The network exchanges run on the worker pool, without the books' lock.
void check_for_update_arm(Call& call);
void install_update_arm(Call& call);
Reply<std::optional<nlohmann::ordered_json>> pending_update(shell::Shell& app);
Reply<fin_app::updates::UpdateSettings> update_settings(Books& books);
Reply<fin_app::updates::UpdateSettings> set_update_auto_check(Books& books, bool on);

}  // namespace marlow_desktop_lib
