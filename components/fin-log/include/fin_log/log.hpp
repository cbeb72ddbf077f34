// fin_log/log.hpp: the application's one log and the level facade every component writes to.
//
// Until `init` succeeds nothing is written: records go nowhere, `dir` gives nothing and `tail`
// an empty text. Every function here may be called from any thread and never throws.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace fin_log {

// Most severe first.
enum class Level { Error = 1, Warn, Info, Debug, Trace };

// Opens "marlow.log" in `folder` (created when missing; rotating at 1,000,000 bytes, five
// rotated files kept) and sets the level to Info, or Debug when `verbose`. The first success
// sets the logger up for the life of the process; a later call keeps writing to the first file
// and only changes the level. Each success writes a "log started" line. The error is the
// operating system's description of why the folder or file could not be made.
[[nodiscard]] tl::expected<void, std::string> init(const std::filesystem::path& folder,
                                                   bool verbose);

// The folder given to the first successful `init`.
std::optional<std::filesystem::path> dir();

// The last `n` lines of the log, oldest first, joined by "\n" (no final line feed).
std::string tail(std::size_t n);

// A line sent by the page. `level_word` "error", "warn" and "debug" (exactly) pick those levels,
// anything else Info. Written under the target "ui:{source}".
void from_ui(std::string_view level_word, std::string_view source, std::string_view message);

// Whether a record of `level` passes the current maximum level.
bool enabled(Level level) noexcept;

// Writes one record; `target` names the writing module, such as "fin_db::ledger".
void log(Level level, std::string_view target, std::string_view message) noexcept;

// Formats only when the level passes.
template <typename... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format,
         Args&&... args) noexcept {
  if (!enabled(level)) return;
  try {
    log(level, target, std::string_view(fmt::format(format, std::forward<Args>(args)...)));
  } catch (...) {  // logging never fails its caller
  }
}

inline void error(std::string_view target, std::string_view message) noexcept {
  log(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) noexcept {
  log(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) noexcept {
  log(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) noexcept {
  log(Level::Debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) noexcept {
  log(Level::Trace, target, message);
}

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  log<Args...>(Level::Error, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  log<Args...>(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  log<Args...>(Level::Info, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  log<Args...>(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  log<Args...>(Level::Trace, target, format, std::forward<Args>(args)...);
}

}  // namespace fin_log
