// day.cpp: strict day texts and calendar arithmetic on std::chrono days.
#include "fin_core/day.hpp"

#include <fmt/format.h>

namespace fin_core::day {

using namespace std::chrono;

namespace {

// Reads exactly `n` ASCII digits at `pos`.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  // A text too short for the field gives none, so the loop never reads past its end.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<Day> make_day(int y, unsigned m, unsigned d) {
  // std::chrono::year keeps a short: a year beyond it would wrap into another one.
  if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max())) return std::nullopt;
  const year_month_day ymd{year{y}, month{m}, std::chrono::day{d}};
  // Refuses dates the calendar lacks, such as 2023-02-29, instead of rolling them into March.
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

std::optional<Day> parse_day(std::string_view s) {
  // The fixed length and dash positions leave no room for unpadded parts: 2024-1-05 has nine
  // characters and is refused.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  if (!y || !m || !d) return std::nullopt;
  return make_day(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

std::optional<Day> parse_month(std::string_view s) {
  if (s.size() != 7 || s[4] != '-') return std::nullopt;
  const auto y = digits(s, 0, 4), m = digits(s, 5, 2);
  if (!y || !m) return std::nullopt;
  // A month is held as its first day: 2024-03 gives 2024-03-01, while 2024-13 fails in make_day.
  return make_day(*y, static_cast<unsigned>(*m), 1);
}

std::string format_day(Day d) {
  const year_month_day ymd{d};
  const int year = int(ymd.year());
  // The digit arithmetic below holds only for years 0 to 9999; others go through fmt, and
  // parse_day does not read those texts back.
  if (year < 0 || year > 9999)
    return fmt::format("{:04}-{:02}-{:02}", year, unsigned(ymd.month()), unsigned(ymd.day()));
  // Written by hand: the store formats a day for every line it reads or writes.
  const unsigned month = unsigned(ymd.month());
  const unsigned day = unsigned(ymd.day());
  // For 2024 the year digits come out as 2024 / 1000 = 2, 20 % 10 = 0, 202 % 10 = 2 and 2024 % 10
  // = 4.
  const char text[10] = {char('0' + year / 1000),
                         char('0' + year / 100 % 10),
                         char('0' + year / 10 % 10),
                         char('0' + year % 10),
                         '-',
                         char('0' + month / 10),
                         char('0' + month % 10),
                         '-',
                         char('0' + day / 10),
                         char('0' + day % 10)};
  return std::string(text, sizeof text);
}

std::string format_month(Day d) {
  const year_month_day ymd{d};
  return fmt::format("{:04}-{:02}", int(ymd.year()), unsigned(ymd.month()));
}

int year_of(Day d) {
  return int(year_month_day{d}.year());
}
unsigned month_of(Day d) {
  return unsigned(year_month_day{d}.month());
}
unsigned day_of(Day d) {
  return unsigned(year_month_day{d}.day());
}

unsigned days_since_monday(Day d) {
  // Monday gives (1 + 6) % 7 = 0 and Sunday (0 + 6) % 7 = 6.
  return (weekday{d}.c_encoding() + 6) % 7;  // c_encoding: Sunday 0
}

IsoWeek iso_week(Day d) {
  // The ISO year is the year of this week's Thursday.
  const Day thursday = d - days(days_since_monday(d)) + days(3);
  const int y = year_of(thursday);
  const Day jan1 = sys_days(year{y} / January / 1);
  // For Friday 2021-01-01 the Thursday is 2020-12-31, 365 days after 2020-01-01, so 365 / 7 + 1
  // gives week 53 of 2020.
  const auto week = static_cast<unsigned>((thursday - jan1).count() / 7 + 1);
  return {y, week};
}

Day add_months(Day d, int months) {
  const year_month_day ymd{d};
  const year_month ym = year_month{ymd.year(), ymd.month()} + std::chrono::months(months);
  const auto last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
  // A day the new month lacks becomes that month's last: 2024-01-31 plus one month is 2024-02-29.
  // Going back one month then gives 2024-01-29, so the steps need not undo each other.
  const auto dd = ymd.day() > last ? last : ymd.day();
  return sys_days(year_month_day{ym.year(), ym.month(), dd});
}

Day month_end(Day d) {
  const year_month_day ymd{d};
  // The calendar supplies the month's length, so any day in February 2024 gives the 29th.
  return sys_days(year_month_day_last{ymd.year(), month_day_last{ymd.month()}});
}

}  // namespace fin_core::day
