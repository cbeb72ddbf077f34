/*
 * Checks format_line by comparing whole records: a UTC stamp, a level word, the target and the
 * message, parted by spaces. Most tests share one fixed time, so the expected prefix stays the
 * same and a failure points at the part under test. Together they also fix the order of the steps,
 * because privacy filtering has to come before the cut at 600 characters.
 */
#include "fin_log/line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

namespace {

using namespace std::chrono;
using fin_log::format_line;
using fin_log::Level;

// The extra 987 microseconds show that the stamp is cut and not rounded: .123987 must print as
// .123, where rounding would give .124.
const auto kNow = sys_days(year(2026) / February / 15) + 9h + 30min + 5s + 123'987us;

TEST(FormatLine, StampsUtcMillisecondsAndPadsTheLevel) {
  const std::pair<Level, std::string> cases[] = {{Level::Error, "ERROR"},
                                                 {Level::Warn, "WARN "},
                                                 {Level::Info, "INFO "},
                                                 {Level::Debug, "DEBUG"},
                                                 {Level::Trace, "TRACE"}};
  for (const auto& [level, word] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(format_line(kNow, level, "fin_log", "log started (marlow 0.1.0, linux)"),
              "2026-02-15T09:30:05.123Z " + word + " fin_log log started (marlow 0.1.0, linux)");
  }
  EXPECT_EQ(format_line(sys_days(year(1999) / December / 31) + 23h + 59min + 59s + 999ms,
                        Level::Info, "t", "m"),
            "1999-12-31T23:59:59.999Z INFO  t m");
}

TEST(FormatLine, CutsAfter600CharactersNotBytes) {
  const std::string prefix = "2026-02-15T09:30:05.123Z INFO  t ";
  std::string kept;
  // 600 of these letters take 1200 bytes, so a limit counted in bytes would already cut this
  // message, which has to pass whole.
  for (int i = 0; i < 600; ++i) kept += "\u00e9";  // two bytes each
  EXPECT_EQ(format_line(kNow, Level::Info, "t", kept), prefix + kept);
  // With 602 characters, both extra ones give way to a single ellipsis.
  EXPECT_EQ(format_line(kNow, Level::Info, "t", kept + "\u00e9z"), prefix + kept + "\u2026");
  EXPECT_EQ(format_line(kNow, Level::Info, "t", std::string(601, 'a')),
            prefix + std::string(600, 'a') + "\u2026");
}

TEST(FormatLine, SanitisesBeforeCutting) {
  // 590 letters and an e-mail: sanitised it is short enough to stay whole.
  const std::string message = std::string(590, 'a') + " ann@example.com";
  // Raw, the message has 590 + 1 + 15 = 606 characters; with the address replaced it has 598.
  // Cutting first would leave "ann@examp", which has no dot and so would get past the e-mail test.
  EXPECT_EQ(format_line(kNow, Level::Info, "t", message),
            "2026-02-15T09:30:05.123Z INFO  t " + std::string(590, 'a') + " [email]");
}

TEST(FormatLine, KeepsEachRecordOnOneLine) {
  EXPECT_EQ(format_line(kNow, Level::Warn, "t", "one\ntwo\r\nthree\rfour"),
            "2026-02-15T09:30:05.123Z WARN  t one two  three four");
}

TEST(FormatLine, EscapesControlCharacters) {
  // The first text gives its length, 13, because it holds a zero byte that would otherwise end it.
  // The split literals keep a hex escape from taking in the digit or letter after it.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {std::string_view("z\x1b[31mred\tx\0y", 13), "z\\x1b[31mred\\tx\\0y"},
      {"del\x7f bell\x07", "del\\x7f bell\\x07"},
      {"csi\xc2\x9b"
       "2J nel\xc2\x85",
       "csi\\x9b2J nel\\x85"},
      {"caf\xc3\xa9 \xc2\xa0kept", "caf\xc3\xa9 \xc2\xa0kept"},  // not controls
  };
  for (const auto& [message, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(format_line(kNow, Level::Info, "cmd", message),
              "2026-02-15T09:30:05.123Z INFO  cmd " + std::string(want));
  }
  EXPECT_EQ(format_line(kNow, Level::Info,
                        "ui:a\x1b"
                        "b",
                        "m"),
            "2026-02-15T09:30:05.123Z INFO  ui:a\\x1bb m");
}

TEST(FormatLine, SanitisesTheTarget) {
  // The target is filtered as one word, so "ui:" disappears along with the address.
  EXPECT_EQ(format_line(kNow, Level::Info, "ui:ann@example.com", "token: abc"),
            "2026-02-15T09:30:05.123Z INFO  [email] token: [redacted]");
}

}  // namespace
