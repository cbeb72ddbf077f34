// open_target.hpp: handing a web address or a folder to the desktop to be shown.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace marlow_desktop_lib {

// Starts "xdg-open" with `target` as its one argument, never through a shell, and returns as
// soon as it has started; the child is reaped on a thread of its own, so nothing waits for it
// and SIGCHLD keeps its default. Only https addresses, http addresses of a loopback host and
// absolute paths are opened. Failures: "Couldn't open your browser: {}".
[[nodiscard]] tl::expected<void, std::string> open_in_browser(std::string_view target);

// Starts `argv[0]`, found on PATH, with `argv` as its arguments, never through a shell, and
// returns once it has started; the child is reaped on a thread of its own. The error is the
// system's text.
[[nodiscard]] tl::expected<void, std::string> start_detached(std::vector<std::string> argv);

// The command started for it; tests point it elsewhere.
void set_open_command(std::string command);

}  // namespace marlow_desktop_lib
