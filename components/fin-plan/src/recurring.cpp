// recurring.cpp: replacement schedules.
#include "fin_plan/recurring.hpp"

#include <algorithm>
#include <cmath>

#include "cents.hpp"

namespace fin_plan::recurring {

// Lists the years from `from` to `to`, both inclusive, in which the item falls due. A zero or
// negative interval must be refused, or the loop would never end.
std::vector<Occurrence> Replacement::occurrences(std::int32_t from, std::int32_t to) const {
  std::vector<Occurrence> out;
  if (every <= 0 || cost <= 0) return out;
  const std::int64_t step = every;
  std::int64_t first = next;
  if (first < from) {
    const std::int64_t f = from;
    // Moves a past due year forward by whole intervals to the first one not before `from`. Due
    // 2020, every 5, from 2027: 2032 - (11 % 5) - 1 = 2030.
    first = f + step - ((f + step - first - 1) % step) - 1;
  }
  const std::int64_t last = has_end && end_year < to ? end_year : to;
  for (std::int64_t y = first; y <= last; y += step) {
    out.push_back({name,
                   cents::round(std::pow(1 + growth, static_cast<double>(y - from)) *
                                static_cast<double>(cost)),
                   static_cast<std::int32_t>(y)});
  }
  return out;
}

std::vector<Occurrence> schedule(const std::vector<Replacement>& items, std::int32_t from,
                                 std::int32_t to) {
  std::vector<Occurrence> out;
  for (const Replacement& item : items) {
    auto some = item.occurrences(from, to);
    out.insert(out.end(), std::make_move_iterator(some.begin()),
               std::make_move_iterator(some.end()));
  }
  // Stability keeps same-year items in input order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Occurrence& a, const Occurrence& b) { return a.year < b.year; });
  return out;
}

}  // namespace fin_plan::recurring
