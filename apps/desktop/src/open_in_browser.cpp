// open_in_browser.cpp: one xdg-open per target, started with posix_spawnp and reaped aside.
#include "open_in_browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "fin_core/text.hpp"

// Checks a target, then starts xdg-open on it directly, with no shell to interpret the text; a
// detached thread collects the exit status, so the caller never waits.
extern char** environ;

namespace marlow_desktop_lib {

namespace {

tl::unexpected<std::string> cannot_open(std::string_view why) {
  return tl::unexpected(fmt::format("Couldn't open your browser: {}", why));
}

bool begins_ci(std::string_view text, std::string_view head) {
  // The length test comes first, so a target shorter than the head is simply no match.
  return text.size() >= head.size() &&
         fin_core::text::iequals_ascii(text.substr(0, head.size()), head);
}

bool opens(std::string_view target) {
  return target.starts_with('/') || begins_ci(target, "https://") || begins_ci(target, "http://");
}

}  // namespace

tl::expected<void, std::string> open_in_browser(std::string_view target) {
  // A NUL would end the C argument early, and the opener would get less than was checked.
  if (!opens(target) || target.find('\0') != std::string_view::npos)
    return cannot_open("that address isn't one Marlow opens.");
  std::string program = "xdg-open";
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno isn't read.
  if (const int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
      err != 0) {
    return cannot_open(std::strerror(err));
  }
  std::thread([pid] {
    int status = 0;
    // Without this wait the ended child would stay a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace marlow_desktop_lib
