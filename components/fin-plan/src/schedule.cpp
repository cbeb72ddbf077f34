// schedule.cpp: yearly amounts that change over time.
#include "fin_plan/schedule.hpp"

#include <algorithm>

#include "cents.hpp"

namespace fin_plan::schedule {

// Expands a starting amount, a growth rate and dated changes into one rounded amount per year, and
// folds such a list back into runs of equal years. amounts carries the amount and rate from year
// to year, applying growth first and then that year's changes.
std::vector<std::pair<std::int32_t, std::int64_t>> Schedule::amounts(std::int32_t first,
                                                                     std::int32_t last) const {
  std::vector<std::pair<std::int32_t, std::int64_t>> out;
  if (last < first) return out;
  std::vector<AmountChange> ordered = changes;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const AmountChange& a, const AmountChange& b) { return a.year < b.year; });
  double amount = static_cast<double>(start);
  double rate = growth;
  std::size_t applied = 0;
  for (std::int64_t y = first; y <= last; ++y) {
    if (y > first) {
      // The limit is a ceiling for growth and a floor for decline: 1,000 growing 10% under a limit
      // of 1,050 becomes 1,050. An amount already beyond it stays flat.
      if (!limit) {
        amount *= 1 + rate;
      } else if (const double cap = static_cast<double>(*limit); rate > 0 && amount <= cap) {
        amount = std::min(amount * (1 + rate), cap);
      } else if (rate < 0 && amount >= cap) {
        amount = std::max(amount * (1 + rate), cap);
      }
    }
    // Changes dated before the first year all land in it. A new growth rate first acts the year
    // after.
    for (; applied < ordered.size() && ordered[applied].year <= y; ++applied) {
      const AmountChange& c = ordered[applied];
      if (c.set) amount = static_cast<double>(*c.set);
      if (c.step) amount *= 1 + *c.step;
      if (c.growth) rate = *c.growth;
    }
    const std::int64_t cents_of_year = cents::round(std::max(amount, 0.0));
    // The rounded figure is carried on, so each year grows from the amount shown.
    amount = static_cast<double>(cents_of_year);
    out.emplace_back(static_cast<std::int32_t>(y), cents_of_year);
  }
  return out;
}

std::vector<Run> runs(const std::vector<std::pair<std::int32_t, std::int64_t>>& amounts) {
  std::vector<Run> out;
  for (const auto& [year, amount] : amounts) {
    // A gap in the years starts a new run even if the amount is equal.
    if (!out.empty() && out.back().amount == amount &&
        static_cast<std::int64_t>(out.back().last) + 1 == year) {
      out.back().last = year;
    } else {
      out.push_back({year, year, amount});
    }
  }
  return out;
}

}  // namespace fin_plan::schedule
