// open_target.cpp: xdg-open, started without a shell and reaped without waiting.
#include "open_target.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "fin_net/curl_client.hpp"

// Opens a folder or web address through a replaceable opener command. `open_in_browser` checks the
// target, copies the command under its lock and passes both to `start_detached`, which can start
// any argument list and reports only a failure to start, not the child's exit status.
extern char** environ;

namespace marlow_desktop_lib {

namespace {

// Guards `open_command`, which may be replaced while another thread opens a target.
std::mutex command_mutex;
std::string open_command = "xdg-open";

tl::unexpected<std::string> refused(std::string_view why) {
  return tl::unexpected(fmt::format("Couldn't open your browser: {}", why));
}

// A folder by its absolute path, or an address the client would open: never an option ("-…")
// or a scheme that starts some other program.
bool opens(std::string_view target) {
  // The empty test must come before `front()`, which is undefined on an empty view.
  if (target.empty() || target.find('\0') != std::string_view::npos) return false;
  if (target.front() == '/') return true;
  return fin_net::check_address(target).has_value();
}

}  // namespace

void set_open_command(std::string command) {
  std::lock_guard guard(command_mutex);
  open_command = std::move(command);
}

tl::expected<void, std::string> start_detached(std::vector<std::string> argv) {
  if (argv.empty()) return tl::unexpected(std::string(std::strerror(EINVAL)));
  // These point into the strings of `argv`, which must not change until the spawn returns; the
  // null entry marks the end of the list.
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t child = 0;
  const int started =
      ::posix_spawnp(&child, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ);
  if (started != 0) return tl::unexpected(std::string(std::strerror(started)));
  // Takes the pid by value, as the thread outlives this call.
  std::thread([child] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

tl::expected<void, std::string> open_in_browser(std::string_view target) {
  if (!opens(target)) return refused("that address isn't one Marlow opens.");
  std::string command;
  {
    // Held only for the copy, so the spawn runs without the lock.
    std::lock_guard guard(command_mutex);
    command = open_command;
  }
  auto started = start_detached({std::move(command), std::string(target)});
  if (!started) return refused(started.error());
  return {};
}

}  // namespace marlow_desktop_lib
