// open_in_browser.hpp: hands a web address or a folder to the desktop's opener (xdg-open).
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib {

// Starts `xdg-open` with `target` as its one argument and returns without waiting (a thread of
// its own reaps it). Only an absolute path or an http(s) address is handed on, so a target can
// never reach the opener as an option. "Couldn't open your browser: {}" when it cannot start.
[[nodiscard]] tl::expected<void, std::string> open_in_browser(std::string_view target);

}  // namespace marlow_desktop_lib
