// shell.cpp: the application handle over the main loop, the server and the event hub.
#include "shell/shell.hpp"

#include "build_info.hpp"
#include "fin_core/json.hpp"
#include "fin_core/result.hpp"
#include "fin_core/text.hpp"
#include "paths.hpp"
#include "shell/access.hpp"
#include "shell/server.hpp"

namespace marlow_desktop_lib::shell {

std::vector<std::string> links_in(const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    // The size test comes first and is strict: a bare "marlow:" has 7 characters and is dropped,
    // while "MARLOW:x" has 8 and is kept.
    if (arg.size() > 7 &&
        fin_core::text::iequals_ascii(std::string_view(arg).substr(0, 7), "marlow:")) {
      links.push_back(arg);
    }
  }
  return links;
}

// Members initialise in the order the class declares them, so `loop_` and `page_dialogs_` are
// ready when `dialogs_` is built from both.
Shell::Shell(std::unique_ptr<MainLoop> loop, std::vector<std::string> start_args)
    : loop_(std::move(loop)),
      start_links_(links_in(start_args)),
      page_dialogs_(
          std::make_shared<PageDialogs>([this](std::string_view event, std::string payload) {
            emit(event, std::move(payload));
          })),
      dialogs_(desktop_dialogs(*loop_, page_dialogs_)) {}

// Dialogs are cancelled first, because `stop` still runs the commands already received and one of
// them may be waiting for a dialog. The members go afterwards in reverse order: `workers_` joins
// first, while the stopped server still exists.
Shell::~Shell() {
  page_dialogs_->cancel_all();
  if (server_) server_->stop();
}

void Shell::set_invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
}

tl::expected<std::filesystem::path, std::string> Shell::app_data_folder() const {
  if (auto folder = paths::data_folder(build::bundle_identifier)) return *folder;
  return tl::unexpected(std::string("neither XDG_DATA_HOME nor HOME is set"));
}

void Shell::emit(std::string_view event, std::string payload_json) {
  // Copies the payload, since the task posted below takes the original by move.
  events_.publish(Event{std::string(event), payload_json});
  std::vector<std::function<void(const std::string&)>> matching;
  {
    // The lock covers only the copying. Listeners run later without it, so one may call `listen`
    // or `emit` itself without deadlocking on this mutex.
    std::lock_guard guard(listeners_mutex_);
    const auto [first, last] = listeners_.equal_range(event);
    for (auto it = first; it != last; ++it) matching.push_back(it->second);
  }
  if (matching.empty()) return;
  loop_->post([matching = std::move(matching), payload = std::move(payload_json)] {
    for (const auto& listener : matching) listener(payload);
  });
}

// Nothing removes a listener, so what it captures must live as long as the loop can run posted
// tasks. A listener added twice is called twice.
void Shell::listen(std::string event, std::function<void(const std::string&)> listener) {
  std::lock_guard guard(listeners_mutex_);
  listeners_.emplace(std::move(event), std::move(listener));
}

void Shell::open_urls(const std::vector<std::string>& links) {
  if (links.empty()) return;
  emit(open_url_event, fin_core::json::write(fin_core::json::Json(links)));
}

tl::expected<void, std::string> Shell::serve() {
  MARLOW_ASSIGN_OR_RETURN(auto token, make_token());
  // The handler is passed by value here, so a later `set_invoke_handler` does not reach this
  // server.
  server_ = std::make_unique<HttpServer>(page_assets(), handler_, events_, std::move(token));
  if (auto started = server_->start(); !started) {
    // Leaves `server()` null after a failed start, and the destructor then has nothing to stop.
    server_.reset();
    return started;
  }
  // Only after a successful start, because the address contains the port bound there.
  loop_->present(server_->page_address());
  return {};
}

}  // namespace marlow_desktop_lib::shell
