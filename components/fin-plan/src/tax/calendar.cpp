// calendar.cpp: business days and the estimated-payment due dates.
#include "fin_plan/tax/calendar.hpp"

namespace fin_plan::tax::calendar {

namespace {

using fin_core::day::day_of;
using fin_core::day::days_since_monday;
using fin_core::day::month_of;

// Weekdays count from Monday as 0.
constexpr unsigned kSaturday = 5;
constexpr unsigned kSunday = 6;

// The day of April on which the April holiday is observed.
unsigned april_holiday(int year) {
  const unsigned sixteenth = days_since_monday(*fin_core::day::make_day(year, 4, 16));
  // A Saturday holiday is observed on the Friday before, a Sunday one on the Monday after.
  if (sixteenth == kSaturday) return 15;
  if (sixteenth == kSunday) return 17;
  return 16;
}

bool is_business_day(Day d) {
  const unsigned weekday = days_since_monday(d);
  if (weekday == kSaturday || weekday == kSunday) return false;
  // The third Monday of January is the one Monday that falls between the 15th and the 21st.
  if (month_of(d) == 1 && weekday == 0 && day_of(d) >= 15 && day_of(d) <= 21) return false;
  if (month_of(d) == 4 && day_of(d) == april_holiday(fin_core::day::year_of(d))) return false;
  return true;
}

}  // namespace

// A business day comes back unchanged. April 15, 2028 is a Saturday and the holiday is observed on
// Monday the 17th, so the result is Tuesday the 18th.
Day next_business_day(Day day) {
  while (!is_business_day(day)) day += std::chrono::days(1);
  return day;
}

std::optional<std::array<Day, 4>> due_dates(std::int32_t year) {
  // Keeps year + 1 below from overflowing, since the fourth date lies in the following January.
  if (year >= INT32_MAX) return std::nullopt;
  const auto april = fin_core::day::make_day(year, 4, 15);
  const auto june = fin_core::day::make_day(year, 6, 15);
  const auto september = fin_core::day::make_day(year, 9, 15);
  const auto january = fin_core::day::make_day(year + 1, 1, 15);
  // All four dates or none: one date that cannot be built empties the whole result.
  if (!april || !june || !september || !january) return std::nullopt;
  return std::array<Day, 4>{next_business_day(*april), next_business_day(*june),
                            next_business_day(*september), next_business_day(*january)};
}

}  // namespace fin_plan::tax::calendar
