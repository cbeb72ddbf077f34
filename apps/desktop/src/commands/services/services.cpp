// commands/services/services.cpp: the maker's services: feedback and self-update. The network
// exchanges run on the worker pool, without the books' lock.
#include <optional>

#include "build_info.hpp"
#include "commands/registry.hpp"
#include "feedback.hpp"
#include "fin_app/services/updates.hpp"
#include "fin_service/platform.hpp"
#include "services.hpp"
#include "updates.hpp"

namespace marlow_desktop_lib {

// Lets a command take a FeedbackInput as an argument: `args.read` in `send_feedback_arm` goes
// through this reader, so `from_json` decides what is refused.
template <>
struct ArgReader<fin_service::feedback::FeedbackInput>
    : RecordReader<fin_service::feedback::FeedbackInput,
                   &fin_service::feedback::FeedbackInput::from_json> {};

namespace commands {

namespace {

// Turns a worker's outcome into the page's answer: `as_reply` first converts the plain string
// error into the refusal that `to_ipc` expects. T is deduced from the argument, so callers name no
// type.
template <class T>
shell::IpcReply ipc_of(tl::expected<T, std::string> answer) {
  return to_ipc<T>(detail::as_reply(std::move(answer)));
}

// Checks the form and builds its body at once; the sending runs on the worker pool.
void send_feedback_arm(Call& call) {
  Args args(call.command, call.args.json, &call.args.bytes);
  auto input = args.read<fin_service::feedback::FeedbackInput>("input");
  // Each early exit must answer through the responder, since this handler returns nothing that
  // could carry the error.
  if (!input) return call.responder.reject(std::move(input.error()));
  auto body = fin_service::feedback::body(*input, build::version, fin_service::os_name);
  if (!body) return call.responder.reject(std::move(body.error()));
  // The finished body moves into the job, which may run after this function and its `input` are
  // gone.
  shell::spawn_blocking(call.app.workers(), call.responder, [body = std::move(*body)] {
    return ipc_of(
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
  // Checked before any job is queued, so a build without updates is refused at once, with the
  // download page in the message.
  if (!fin_service::updates::updates_built_in(setup.base, setup.key)) {
    return call.responder.reject(
        fin_service::updates::built_without_updates(services::current().download_page));
  }
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [&app = call.app, books = std::move(books), setup] {
                          // `app` is captured by reference and must outlive the job; `books` and
                          // `setup` are held by the closure itself.
                          return ipc_of(updates::check(app, setup, *books, true));
                        });
}

void install_update_arm(Call& call) {
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [&app = call.app, setup = updates::setup_of(call.app)] {
                          // `setup` was computed in the capture list, on the calling thread; only
                          // the install runs on the pool.
                          return ipc_of(updates::install(app, setup));
                        });
}

Reply<std::optional<nlohmann::ordered_json>> pending_update(shell::Shell& app) {
  return updates::pending_update(app);
}

// Only the books are passed in here, so the setup comes from `build_setup()` rather than from
// `setup_of(app)`.
Reply<fin_app::updates::UpdateSettings> update_settings(Books& books) {
  return updates::settings(books, updates::build_setup());
}

Reply<fin_app::updates::UpdateSettings> set_update_auto_check(Books& books, bool on) {
  return updates::set_update_auto_check(books, updates::build_setup(), on);
}

}  // namespace

Table services() {
  // The `own` handlers answer through `call.responder` themselves, while the `quick` ones return
  // their reply. The name "input" must match the one `send_feedback_arm` reads.
  static constexpr Command kRows[] = {
      own<&send_feedback_arm>("send_feedback", Thread::Blocking, "input"),
      quick<&feedback_available>("feedback_available"),
      own<&check_for_update_arm>("check_for_update", Thread::Blocking),
      own<&install_update_arm>("install_update", Thread::Blocking),
      quick<&pending_update>("pending_update"),
      quick<&update_settings>("update_settings"),
      quick<&set_update_auto_check>("set_update_auto_check", "on"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
