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
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  // Reached only by a value that is none of the enumerators.
  return "INFO";
}

// "%Y-%m-%dT%H:%M:%S.mmmZ", the milliseconds truncated.
std::string utc_millis(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // floor rounds towards the past even before 1970, so the time of day left after taking off the
  // day is never negative.
  const auto ms = floor<milliseconds>(now);
  const auto day = floor<days>(ms);
  const hh_mm_ss clock(ms - day);
  return fmt::format("{}T{:02}:{:02}:{:02}.{:03}Z", fin_core::day::format_day(day),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     clock.subseconds().count());
}

}  // namespace

void flatten_line_breaks(std::string& text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned control = 0x100;  // none
    if ((byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7f) {
      control = byte;
    } else if (byte == 0xc2 && i + 1 < text.size()) {
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        control = next;
        // Steps over the second byte, which the escape already covers: C2 9B becomes "\x9b",
        // whereas C2 A3 is copied byte by byte.
        ++i;
      }
    }
    if (control == 0x100) {
      out += text[i];
    } else if (control == '\t') {
      out += "\\t";
    } else if (control == 0) {
      out += "\\0";
    } else {
      out += fmt::format("\\x{:02x}", control);
    }
  }
  return out;
}

std::string format_line(std::chrono::system_clock::time_point now, Level level,
                        std::string_view target, std::string_view message) {
  // Sanitising comes before the cut so that words are judged whole; a secret cut first could be
  // too short to be recognised.
  std::string text = sanitize::sanitize(message);
  // No character is shorter than a byte, so only long texts need counting.
  if (text.size() > kMaxMessageChars) {
    std::u32string chars = fin_core::text::decode(text);
    if (chars.size() > kMaxMessageChars) {
      // Cutting decoded characters cannot split a UTF-8 sequence. The mark comes on top, so a cut
      // text has 601 characters.
      chars.resize(kMaxMessageChars);
      text = fin_core::text::encode(chars) + "\u2026";
    }
  }
  // Needed because escape_controls lets line breaks through.
  flatten_line_breaks(text);
  // Escaping comes last and is not counted in the limit: one ESC character grows to the four of
  // "\x1b". The target is not flattened here, so a caller that builds it from outside text does
  // that first, as from_ui does.
  return fmt::format("{} {:<5} {} {}", utc_millis(now), level_name(level),
                     escape_controls(sanitize::sanitize(target)), escape_controls(text));
}

}  // namespace fin_log
