// Local date-times: their ISO text with the shortest exact fraction, the file stamp, and
// wall-clock arithmetic.
#include "osprey_backup/local_time.hpp"

#include <gtest/gtest.h>

namespace {

using osprey_backup::LocalDateTime;

// Checks LocalDateTime by value: text goes in through the parsers and out through the formatters,
// and input that is refused has to come back as an empty optional, not as a near match. The tests
// share no state. Their moments come from one helper that dereferences the result of make
// directly, so it may be given only real dates and times; the refusal cases call make or a parser
// themselves.
LocalDateTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                 std::uint32_t ns = 0) {
  return *LocalDateTime::make(y, mo, d, h, mi, s, ns);
}

TEST(LocalTime, IsoTextUsesThreeSixOrNineFractionDigits) {
  const std::pair<LocalDateTime, const char*> cases[] = {
      {at(2026, 1, 4, 2, 0, 0), "2026-01-04T02:00:00"},
      {at(2026, 1, 4, 23, 59, 59, 500'000'000), "2026-01-04T23:59:59.500"},
      {at(2026, 1, 4, 2, 0, 0, 120'000'000), "2026-01-04T02:00:00.120"},
      {at(2026, 1, 4, 2, 0, 0, 1'234'000), "2026-01-04T02:00:00.001234"},
      {at(2026, 1, 4, 2, 0, 0, 1), "2026-01-04T02:00:00.000000001"},
      {at(2026, 1, 4, 2, 0, 0, 999'999'999), "2026-01-04T02:00:00.999999999"},
  };
  // Each row is checked both ways, so no nanosecond may be lost: 1'234'000 ns is 1.234 ms, which
  // three digits can't hold, so it takes six and prints as .001234.
  for (const auto& [moment, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(moment.iso(), text);
    EXPECT_EQ(LocalDateTime::parse_iso(text), moment);
  }
  // Reading is looser than writing. A single digit is accepted and scaled to 500'000'000 ns, but
  // iso() prints that moment as .500, so this text can't go in the two-way table.
  EXPECT_EQ(LocalDateTime::parse_iso("2026-01-04T02:00:00.5"),
            at(2026, 1, 4, 2, 0, 0, 500'000'000));
  for (const char* bad :
       {"2026-01-04 02:00:00", "2026-01-04T2:00:00", "2026-13-01T00:00:00", "2026-02-29T00:00:00",
        "2026-01-04T24:00:00", "2026-01-04T02:00:60", "2026-01-04T02:00:00.",
        "2026-01-04T02:00:00.1234567890", "2026-01-04T02:00:00Z", "2026-01-04T02:00:00.12a", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(LocalDateTime::parse_iso(bad), std::nullopt);
  }
}

TEST(LocalTime, StampsOfFileNames) {
  // The stamp stops at whole seconds: the 700 ns are dropped, so two moments within one second get
  // the same stamp.
  EXPECT_EQ(at(2026, 1, 4, 2, 0, 0, 700).stamp(), "2026-01-04-020000");
  EXPECT_EQ(LocalDateTime::parse_stamp("2026-01-04-235959"), at(2026, 1, 4, 23, 59, 59));
  for (const char* bad : {"2026-01-04-240000", "2026-02-30-010000", "2026-01-04-0200",
                          "2026-01-04T020000", "2026-01-04-02000a"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(LocalDateTime::parse_stamp(bad), std::nullopt);
  }
}

TEST(LocalTime, OrderAndWallClockArithmetic) {
  EXPECT_LT(at(2026, 1, 4, 2, 0, 0), at(2026, 1, 4, 2, 0, 0, 1));
  EXPECT_LT(at(2026, 1, 4, 23, 59, 59, 999'999'999), at(2026, 1, 5, 0, 0, 0));
  EXPECT_LT(at(2025, 12, 31, 23, 0, 0), at(2026, 1, 1, 1, 0, 0));
  const std::tuple<LocalDateTime, std::int64_t, LocalDateTime> cases[] = {
      {at(2026, 1, 4, 23, 30, 0, 5), 3'600, at(2026, 1, 5, 0, 30, 0, 5)},
      {at(2026, 1, 1, 0, 10, 0), -86'400, at(2025, 12, 31, 0, 10, 0)},
      {at(2026, 3, 1, 0, 0, 0), -1, at(2026, 2, 28, 23, 59, 59)},
      {at(2026, 1, 4, 2, 0, 0), 604'800, at(2026, 1, 11, 2, 0, 0)},
  };
  // Carries run through day, month and year while the fraction stays put: 23:30 plus 3'600 s is
  // 00:30 the next day, still with its 5 ns. One second before 1 March 2026 falls on 28 February,
  // as 2026 is not a leap year.
  for (const auto& [from, s, want] : cases) {
    SCOPED_TRACE(from.iso() + " " + std::to_string(s));
    EXPECT_EQ(from.plus_seconds(s), want);
  }
  EXPECT_EQ(LocalDateTime::make(2026, 2, 29), std::nullopt);
  EXPECT_EQ(LocalDateTime::make(2026, 1, 1, 24), std::nullopt);
}

}  // namespace
