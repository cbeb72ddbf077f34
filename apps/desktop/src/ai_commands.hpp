// ai_commands.hpp: the AI settings page's commands and the models page's: the engines and
// consent, the cloud notice and status, the activity log, the built-in model with its download,
// and the person's own model server.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_ai/manager.hpp"
#include "fin_app/activity.hpp"
#include "fin_app/localmodel.hpp"
#include "fin_app/ospreyai.hpp"
#include "osprey_ai.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::ospreyai::AiSettingsInput>
    : RecordReader<fin_app::ospreyai::AiSettingsInput,
                   &fin_app::ospreyai::settings_input_from_json> {};

Reply<fin_app::ospreyai::AiSettings> ai_settings(Books& books);
Reply<fin_app::ospreyai::AiSettings> set_ai_settings(Books& books,
                                                     fin_app::ospreyai::AiSettingsInput input);
Reply<std::optional<fin_app::ospreyai::AiNotice>> ai_notice(Books& books);
Reply<std::vector<fin_app::activity::ActivityEntry>> ai_activity(Books& books);
Reply<void> clear_ai_activity(Books& books);
// The notice under the lock, then the health check without it.
Reply<osprey_ai::CloudStatus> ai_cloud_status(shell::Shell& app);

Reply<fin_core::json::OrderedJson> model_status();
// Claims the one download and runs it on a thread of its own, then attaches the model.
Reply<void> start_model_download(shell::Shell& app, std::string id);
Reply<fin_core::json::OrderedJson> model_progress(shell::Shell& app);
Reply<void> cancel_model_download(shell::Shell& app, std::optional<bool> discard);
Reply<void> remove_model(shell::Shell& app, std::string id);
Reply<fin_app::localmodel::ModelSettings> model_settings(Books& books);
Reply<fin_app::localmodel::ModelSettings> set_model(Books& books, std::string endpoint,
                                                    std::string name);

}  // namespace marlow_desktop_lib
