// main_loop.hpp: the shell's main thread: a window's event loop with a display, a plain task loop
// without one.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace marlow_desktop_lib::shell {

class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Runs `task` on the main thread, in order. Any thread may post.
  virtual void post(std::function<void()> task) = 0;
  // Runs posted tasks (and the window) on the calling thread until `quit`.
  virtual void run() = 0;
  // Ends `run`. Any thread may call it.
  virtual void quit() = 0;
  // Shows the page at `address`: in the window "main", or, without one, by printing
  // "Marlow is ready at <address>" to standard output. Main thread only.
  virtual void present(const std::string& address) = 0;
  // Shows, un-minimises and focuses the window "main"; nothing when there is none.
  virtual void show_main_window() = 0;
  virtual bool has_window() const = 0;
};

// The loop without a window.
class HeadlessLoop final : public MainLoop {
 public:
  void post(std::function<void()> task) override;
  void run() override;
  void quit() override;
  void present(const std::string& address) override;
  void show_main_window() override {}
  bool has_window() const override { return false; }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quitting_ = false;
};

// Whether this build can open a window (built with WebKitGTK).
bool gui_built();

// A window loop when `DISPLAY` or `WAYLAND_DISPLAY` is set, the build has the window and the
// display opens; the headless loop otherwise.
std::unique_ptr<MainLoop> make_main_loop();

}  // namespace marlow_desktop_lib::shell
