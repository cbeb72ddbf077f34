// main_loop.cpp: the headless loop, and the choice between it and the window.
#include "shell/main_loop.hpp"

#include <cstdio>

#include "paths.hpp"

namespace marlow_desktop_lib::shell {

void HeadlessLoop::post(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void HeadlessLoop::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The condition is tested before sleeping and after each wake, so a task posted before this
      // wait is not missed.
      wake_.wait(lock, [this] { return quitting_ || !tasks_.empty(); });
      // Quitting wins over queued tasks: with three still waiting, none of them runs. The flag is
      // never reset, so a later `run` returns at once.
      if (quitting_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Called with the mutex released, so a task may itself call `post` or `quit` without
    // deadlocking.
    task();
  }
}

void HeadlessLoop::quit() {
  {
    std::lock_guard guard(mutex_);
    quitting_ = true;
  }
  wake_.notify_all();
}

void HeadlessLoop::present(const std::string& address) {
  std::printf("Marlow is ready at %s\n", address.c_str());
  std::fflush(stdout);
}

#ifndef MARLOW_GUI
bool gui_built() {
  return false;
}
std::unique_ptr<MainLoop> make_main_loop() {
  return std::make_unique<HeadlessLoop>();
}
#else
std::unique_ptr<MainLoop> make_window_loop();  // window_gtk.cpp; none when the display fails

bool gui_built() {
  return true;
}

std::unique_ptr<MainLoop> make_main_loop() {
  if (paths::env("DISPLAY") || paths::env("WAYLAND_DISPLAY")) {
    // A null window loop falls through to the headless one.
    if (auto loop = make_window_loop()) return loop;
  }
  return std::make_unique<HeadlessLoop>();
}
#endif

}  // namespace marlow_desktop_lib::shell
