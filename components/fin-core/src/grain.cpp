// grain.cpp: calendar periods; every key's start is the first day of its period.
#include "fin_core/grain.hpp"

#include <fmt/format.h>

namespace fin_core::grain {

using namespace std::chrono;
using day::days_since_monday;
using day::month_of;
using day::year_of;

namespace {

Day first_of_month_index(long index) {  // index = year * 12 + (month - 1)
  // Rounds down, where plain division would round towards zero. Index -1 gives y = -((1 + 11) /
  // 12) = -1 and m = 11, which is December of year -1; zero would have left m at -1.
  const long y = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const long m = index - y * 12;
  return sys_days(year{int(y)} / month{unsigned(m + 1)} / 1);
}

long month_index(Day d) {
  // March 2024 gives 2024 * 12 + 3 - 1 = 24290, the inverse of the function above.
  return long(year_of(d)) * 12 + long(month_of(d)) - 1;
}

}  // namespace

PeriodKey PeriodKey::containing(Grain g, Day d) {
  switch (g) {
    case Grain::Week:
      return PeriodKey(d - days(days_since_monday(d)), g);
    case Grain::Month:
      return PeriodKey(first_of_month_index(month_index(d)), g);
    case Grain::Quarter: {
      // Integer division drops to the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7,
      // July.
      const unsigned m = (month_of(d) - 1) / 3 * 3 + 1;
      return PeriodKey(sys_days(year{year_of(d)} / month{m} / 1), g);
    }
    case Grain::Year:
      return PeriodKey(sys_days(year{year_of(d)} / January / 1), g);
  }
  return PeriodKey(d, g);
}

Day PeriodKey::next_start() const {
  switch (grain_) {
    case Grain::Week:
      return start_ + days(7);
    case Grain::Month:
      // Counting in month indexes carries the year by itself: December 2024 is 24299, and 24300 is
      // January 2025.
      return first_of_month_index(month_index(start_) + 1);
    case Grain::Quarter:
      return first_of_month_index(month_index(start_) + 3);
    case Grain::Year:
      return first_of_month_index(month_index(start_) + 12);
  }
  return start_;
}

Day PeriodKey::end() const {
  return next_start() - days(1);
}
PeriodKey PeriodKey::next() const {
  return PeriodKey(next_start(), grain_);
}
PeriodKey PeriodKey::prev() const {
  // The day before the start lies in the previous period, whatever its length.
  return containing(grain_, start_ - days(1));
}

std::vector<PeriodKey> PeriodKey::range(Grain g, Day first, Day last) {
  std::vector<PeriodKey> out;
  // The first key is the period containing `first`, so it may start earlier. 15 January to 1 March
  // by month gives January, February and March.
  for (PeriodKey k = containing(g, first); k.start() <= last; k = k.next()) out.push_back(k);
  return out;
}

std::string PeriodKey::to_string() const {
  switch (grain_) {
    case Grain::Week: {
      // The week brings its own year: the ISO week starting 2024-12-30 is 2025-W01.
      const auto w = day::iso_week(start_);
      return fmt::format("{}-W{:02}", w.year, w.week);
    }
    case Grain::Month:
      return fmt::format("{}-{:02}", year_of(start_), month_of(start_));
    case Grain::Quarter:
      return fmt::format("{}-Q{}", year_of(start_), (month_of(start_) - 1) / 3 + 1);
    case Grain::Year:
      return fmt::format("{}", year_of(start_));
  }
  return {};
}

}  // namespace fin_core::grain
