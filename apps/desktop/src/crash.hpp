// crash.hpp: the crash hook of the desktop mode and the start-up note it leaves.
//
// The note "Marlow-startup-error.txt" lies in the user's home folder and holds the last crash or
// start-up failure; the program never reads it back.
#pragma once
#include <string_view>

namespace marlow_desktop_lib {

// Logs `text` at error level (when the log runs), writes it and a newline as the start-up note,
// and prints both to standard error. Never fails: a note that cannot be written is skipped.
void write_startup_note(std::string_view text);

// Installs the crash hook: an uncaught exception (std::terminate) or a fatal signal writes
// "Marlow crashed: {}" with its description through `write_startup_note`, then goes on to the
// system's own handling (abort and its core report, or the signal's default action).
void install_crash_hook();

// A fatal failure of the main thread: the crash text "Marlow crashed: {message} (at file:line)"
// goes to the note and standard error, and the process ends with status 101.
// (The builtins give the caller's place; clang 14 has no std::source_location.)
[[noreturn]] void fatal(std::string_view message, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

// The exit status of a fatal failure.
inline constexpr int fatal_status = 101;

}  // namespace marlow_desktop_lib
