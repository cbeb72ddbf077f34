// service_commands.cpp: feedback and the update commands.
#include "service_commands.hpp"

#include "build_info.hpp"
#include "fin_service/platform.hpp"
#include "services.hpp"
#include "updates.hpp"

namespace marlow_desktop_lib {

namespace {

// T is deduced from the answer, so the worker jobs below need not name their result types.
template <class T>
shell::IpcReply as_reply(tl::expected<T, std::string> answer) {
  return to_ipc<T>(std::move(answer));
}

}  // namespace

void send_feedback_arm(Call& call) {
  Args args(call.command, call.args.json, &call.args.bytes);
  auto input = args.read<fin_service::feedback::FeedbackInput>("input");
  if (!input) return call.responder.reject(std::move(input.error()));
  auto body = fin_service::feedback::body(*input, build::version, fin_service::os_name);
  if (!body) return call.responder.reject(std::move(body.error()));
  // The job owns the finished body and captures nothing of the call, whose arguments it therefore
  // does not need once this function has returned.
  shell::spawn_blocking(call.app.workers(), call.responder, [body = std::move(*body)] {
    return as_reply(
        feedback::send_feedback(services::http_client(), feedback::install_key_slot(), body));
  });
}

Reply<bool> feedback_available() {
  return true;
}

void check_for_update_arm(Call& call) {
  auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  const auto setup = updates::setup_of(call.app);
  // Decided before a job is queued: a build without updates is answered at once with a message
  // that carries the download page.
  if (!fin_service::updates::updates_built_in(setup.base, setup.key)) {
    return call.responder.reject(
        fin_service::updates::built_without_updates(services::current().download_page));
  }
  // The job shares ownership or use of the books through its own captured handle and has its own
  // copy of the setup, but it refers to the shell by reference, so the shell must outlive the
  // workers.
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [&app = call.app, books = std::move(books), setup] {
                          return as_reply(updates::check(app, setup, *books, true));
                        });
}

void install_update_arm(Call& call) {
  // The setup is read in the capture, on the calling thread, before the job starts. No books are
  // needed here, unlike in the check.
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [&app = call.app, setup = updates::setup_of(call.app)] {
                          return as_reply(updates::install(app, setup));
                        });
}

Reply<std::optional<nlohmann::ordered_json>> pending_update(shell::Shell& app) {
  return updates::pending_update(app);
}

// No shell is passed in, so the setup comes from build_setup() and not from setup_of(), as it does
// in the two jobs above.
Reply<fin_app::updates::UpdateSettings> update_settings(Books& books) {
  return updates::settings(books, updates::build_setup());
}

Reply<fin_app::updates::UpdateSettings> set_update_auto_check(Books& books, bool on) {
  return updates::set_update_auto_check(books, updates::build_setup(), on);
}

}  // namespace marlow_desktop_lib
