// local_time.cpp: local date-times, their ISO texts and the file-name stamp.
#include "osprey_backup/local_time.hpp"

#include <chrono>

#include <fmt/format.h>

namespace osprey_backup {

namespace {

// Holds a local moment as a day, a second of that day and nanoseconds, and turns it into text and
// back in two forms: ISO text, and a stamp of whole seconds. Both parsers first check length and
// separators, then read the digit fields through one helper, and give none when a part is out of
// range. No time zone enters the arithmetic, so a day is counted as 86,400 seconds.
constexpr std::int64_t day_seconds = 86'400;

// The value of `n` digits at `at`, or none when any is not a digit.
std::optional<unsigned> digits(std::string_view s, std::size_t at, std::size_t n) {
  // Tested before the loop, which indexes without a check of its own. Callers ask for at most nine
  // digits, so the value cannot overflow.
  if (at + n > s.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<LocalDateTime> LocalDateTime::make(int year, unsigned month, unsigned day,
                                                 unsigned hour, unsigned minute, unsigned second,
                                                 std::uint32_t nanos) {
  const auto date = fin_core::day::make_day(year, month, day);
  // Second 60 is refused, so a leap second has no value here.
  if (!date || hour > 23 || minute > 59 || second > 59 || nanos > 999'999'999) return std::nullopt;
  return LocalDateTime{*date, hour * 3600 + minute * 60 + second, nanos};
}

std::strong_ordering operator<=>(const LocalDateTime& a, const LocalDateTime& b) {
  const auto da = a.date.time_since_epoch().count();
  const auto db = b.date.time_since_epoch().count();
  if (da != db) return da <=> db;
  if (a.seconds != b.seconds) return a.seconds <=> b.seconds;
  return a.nanos <=> b.nanos;
}

LocalDateTime LocalDateTime::plus_seconds(std::int64_t s) const {
  std::int64_t total = static_cast<std::int64_t>(seconds) + s;
  std::int64_t days = total / day_seconds;
  total %= day_seconds;
  // Division rounds toward zero, so a negative remainder must borrow a day: 01:00 minus 7,200
  // seconds gives -3,600, which becomes 82,800, or 23:00 the day before.
  if (total < 0) {
    total += day_seconds;
    --days;
  }
  return {date + std::chrono::days(days), static_cast<std::uint32_t>(total), nanos};
}

std::string LocalDateTime::iso() const {
  std::string out = fmt::format("{}T{:02}:{:02}:{:02}", fin_core::day::format_day(date),
                                seconds / 3600, seconds / 60 % 60, seconds % 60);
  // The fraction takes 0, 3, 6 or 9 digits, the fewest of these that lose nothing: 500,000,000
  // gives .500, while 1,500 gives .000001500.
  if (nanos == 0) return out;
  if (nanos % 1'000'000 == 0) return out + fmt::format(".{:03}", nanos / 1'000'000);
  if (nanos % 1'000 == 0) return out + fmt::format(".{:06}", nanos / 1'000);
  return out + fmt::format(".{:09}", nanos);
}

std::optional<LocalDateTime> LocalDateTime::parse_iso(std::string_view text) {
  if (text.size() < 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto date = fin_core::day::parse_day(text.substr(0, 10));
  const auto h = digits(text, 11, 2);
  const auto m = digits(text, 14, 2);
  const auto s = digits(text, 17, 2);
  if (!date || !h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  std::uint32_t nanos = 0;
  if (text.size() > 19) {
    // A lone dot after the seconds gives n = 0 and is refused.
    const std::size_t n = text.size() - 20;
    if (text[19] != '.' || n < 1 || n > 9) return std::nullopt;
    const auto fraction = digits(text, 20, n);
    if (!fraction) return std::nullopt;
    nanos = *fraction;
    // Scales a short fraction up to nanoseconds: ".5" reads as 5 and is multiplied by ten eight
    // times, giving 500,000,000.
    for (std::size_t i = n; i < 9; ++i) nanos *= 10;
  }
  return LocalDateTime{*date, *h * 3600 + *m * 60 + *s, nanos};
}

// Nanoseconds are dropped, so two moments within one second share a stamp.
std::string LocalDateTime::stamp() const {
  return fmt::format("{}-{:02}{:02}{:02}", fin_core::day::format_day(date), seconds / 3600,
                     seconds / 60 % 60, seconds % 60);
}

std::optional<LocalDateTime> LocalDateTime::parse_stamp(std::string_view text) {
  // The length must match exactly, so a caller has to cut off whatever follows the stamp in a file
  // name.
  if (text.size() != 17 || text[10] != '-') return std::nullopt;
  const auto date = fin_core::day::parse_day(text.substr(0, 10));
  const auto h = digits(text, 11, 2);
  const auto m = digits(text, 13, 2);
  const auto s = digits(text, 15, 2);
  if (!date || !h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return LocalDateTime{*date, *h * 3600 + *m * 60 + *s, 0};
}

}  // namespace osprey_backup
