// note_file.hpp: the small notes the program writes in place (not through a temporary name):
// a lost or half-written note does no harm, and a crash must be able to write one.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib {

// Creates or replaces the file at `path` (mode 0600 when created) with `text`. Uses only
// async-signal-safe calls, so a signal handler may call it with a prepared path. Gives the
// errno of the failing call, 0 on success.
int write_note_raw(const char* path, const char* text, std::size_t length) noexcept;

// The same, with the system's description as the error.
[[nodiscard]] tl::expected<void, std::string> write_note(const std::string& path,
                                                         std::string_view text);

}  // namespace marlow_desktop_lib
