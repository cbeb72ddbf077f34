// shell.hpp: the application handle: what the program, its commands and its threads reach of
// the shell. Managed state, the blocking worker pool, events to the page and to the back end,
// the window "main", the main thread, and the data folder.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "shell/dialogs.hpp"
#include "shell/events.hpp"
#include "shell/ipc.hpp"
#include "shell/main_loop.hpp"
#include "shell/notifier.hpp"
#include "shell/state.hpp"
#include "shell/worker_pool.hpp"

namespace marlow_desktop_lib::shell {

class HttpServer;

class Shell {
 public:
  // `start_args`: the process arguments, the program path first; `marlow:` links among them
  // are the links the program was opened with.
  Shell(std::unique_ptr<MainLoop> loop, std::vector<std::string> start_args);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell();

  ManagedState& state() { return state_; }
  WorkerPool& workers() { return workers_; }

  // System notifications: the desktop's service unless replaced (before any command runs).
  fin_core::ports::Notifier& notifier() { return *notifier_; }
  void set_notifier(std::unique_ptr<fin_core::ports::Notifier> notifier) {
    notifier_ = std::move(notifier);
  }

  // File dialogs: the window's, or the page's in a browser, unless replaced (before any command
  // runs). Held shared, so that a dialog still waiting when the shell goes keeps its own.
  std::shared_ptr<Dialogs> dialogs() const { return dialogs_; }
  void set_dialogs(std::shared_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
  // The page's dialog, which the page answers through a command.
  PageDialogs& page_dialogs() { return *page_dialogs_; }

  // The one command handler; set before `serve`.
  void set_invoke_handler(InvokeHandler handler);

  // `$XDG_DATA_HOME/<bundle identifier>` or `~/.local/share/<bundle identifier>`.
  tl::expected<std::filesystem::path, std::string> app_data_folder() const;

  // Sends `event` with its JSON payload to the page, and to the back end's listeners of that
  // name, which run on the main thread. Any thread may emit.
  void emit(std::string_view event, std::string payload_json);
  // Calls `listener` with the payload of each `event` emitted from now on.
  void listen(std::string event, std::function<void(const std::string& payload)> listener);

  // The deep-link side of the shell: the event delivered when the system opens `marlow:` links
  // in the running copy (payload: a JSON array of the links), and the links it was started with.
  static constexpr std::string_view open_url_event = "deep-link://new-url";
  void open_urls(const std::vector<std::string>& links);
  const std::vector<std::string>& start_links() const { return start_links_; }

  // Shows, un-minimises and focuses the window "main"; main thread only; nothing without one.
  void show_main_window() { loop_->show_main_window(); }
  // Runs `task` on the main thread.
  void post(std::function<void()> task) { loop_->post(std::move(task)); }

  // Starts the HTTP server and shows the page: the window, or the ready line. Main thread.
  [[nodiscard]] tl::expected<void, std::string> serve();
  // Runs the main loop until the window closes or `quit`.
  void run() { loop_->run(); }
  void quit() { loop_->quit(); }

  // The server, once `serve` succeeded (tests reach the port and token through it).
  const HttpServer* server() const { return server_.get(); }

 private:
  std::unique_ptr<MainLoop> loop_;
  std::vector<std::string> start_links_;
  ManagedState state_;
  EventHub events_;
  std::mutex listeners_mutex_;
  std::multimap<std::string, std::function<void(const std::string&)>, std::less<>> listeners_;
  InvokeHandler handler_;
  std::unique_ptr<fin_core::ports::Notifier> notifier_ = desktop_notifier();
  std::shared_ptr<PageDialogs> page_dialogs_;
  std::shared_ptr<Dialogs> dialogs_;
  std::unique_ptr<HttpServer> server_;
  WorkerPool workers_;  // last: its jobs may use everything above until it is joined
};

// The `marlow:` links among `args`, in order (the scheme compared without regard to case).
std::vector<std::string> links_in(const std::vector<std::string>& args);

}  // namespace marlow_desktop_lib::shell
