// fin_core/day.hpp: calendar days as std::chrono::sys_days, their "%Y-%m-%d" text and ISO weeks.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace fin_core::day {

using Day = std::chrono::sys_days;

// Strict "%Y-%m-%d": four-digit year, two-digit month and day, a real date.
// "2026-02-30", "2026-2-3" and " 2026-02-03" are refused.
std::optional<Day> parse_day(std::string_view text);

// "2026-02-15".
std::string format_day(Day d);

// Strict "%Y-%m" month text, answered as the month's first day.
std::optional<Day> parse_month(std::string_view text);
// "2026-02".
std::string format_month(Day d);

// Builds a day from its parts; none when the date does not exist, or its year is outside the
// calendar's -32767 to 32767.
std::optional<Day> make_day(int year, unsigned month, unsigned day);

int year_of(Day d);
unsigned month_of(Day d);
unsigned day_of(Day d);
// Monday 0 ... Sunday 6.
unsigned days_since_monday(Day d);

struct IsoWeek {
  int year;       // ISO week-numbering year
  unsigned week;  // 1 to 53
};
IsoWeek iso_week(Day d);

// The day `months` calendar months after `d`, its day of month clamped to the month's last.
Day add_months(Day d, int months);
// The last day of `d`'s month.
Day month_end(Day d);

}  // namespace fin_core::day
