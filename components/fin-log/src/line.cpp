// line.cpp: how one record becomes one line of text.
#include "fin_log/line.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_log/sanitize.hpp"

namespace fin_log {
namespace {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

// "%Y-%m-%dT%H:%M:%S.mmmZ", the milliseconds truncated.
std::string utc_millis(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(now);
  const auto day = floor<days>(ms);
  const hh_mm_ss clock(ms - day);
  return fmt::format("{}T{:02}:{:02}:{:02}.{:03}Z", fin_core::day::format_day(day),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     clock.subseconds().count());
}

}  // namespace

void flatten_line_breaks(std::string& text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
}

std::string format_line(std::chrono::system_clock::time_point now, Level level,
                        std::string_view target, std::string_view message) {
  std::string text = sanitize::sanitize(message);
  // No character is shorter than a byte, so only long texts need counting.
  if (text.size() > kMaxMessageChars) {
    std::u32string chars = fin_core::text::decode(text);
    if (chars.size() > kMaxMessageChars) {
      chars.resize(kMaxMessageChars);
      text = fin_core::text::encode(chars) + "\u2026";
    }
  }
  flatten_line_breaks(text);
  return fmt::format("{} {:<5} {} {}", utc_millis(now), level_name(level),
                     sanitize::sanitize(target), text);
}

}  // namespace fin_log
