// fin_log/line.hpp: the text of one log line, apart from the file, so its form can be checked.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "fin_log/log.hpp"

namespace fin_log {

// Longest message kept, in Unicode characters; a longer one is cut and gets "…".
inline constexpr std::size_t kMaxMessageChars = 600;

// "2026-02-15T09:30:05.123Z INFO  fin_log message": UTC time to the millisecond, the level
// padded to five, the sanitised target and the sanitised, cut message on one line.
std::string format_line(std::chrono::system_clock::time_point now, Level level,
                        std::string_view target, std::string_view message);

// Replaces each line feed and carriage return by a space, so the text cannot start a line.
void flatten_line_breaks(std::string& text);

// Writes every other control character as an escape, so a text cannot drive the terminal or
// viewer that shows it: TAB as "\t", NUL as "\0", the rest of C0, DEL and C1 as "\x" and two
// hexadecimal digits ("\x1b", "\x9b"). Line feeds and carriage returns stay. `text` is UTF-8.
std::string escape_controls(std::string_view text);

}  // namespace fin_log
