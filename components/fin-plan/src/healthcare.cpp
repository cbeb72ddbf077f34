// healthcare.cpp: health-care costs by age.
#include "fin_plan/healthcare.hpp"

#include <algorithm>
#include <cmath>

#include "cents.hpp"
#include "fin_core/day.hpp"

namespace fin_plan::healthcare {

// Builds one health-care cost per year by adding up each non-dependent person's yearly cost, which
// switches at age 65, and growing the sum from the first year. The last year is set by the first
// person's birth year; others drop out once past end_age themselves.
std::vector<projection::OneTimeCost> yearly_costs(const HealthPlan& settings,
                                                  std::span<const fin_core::person::Person> people,
                                                  std::int32_t first_year, std::int32_t end_age) {
  std::vector<projection::OneTimeCost> out;
  if (people.empty()) return out;
  const std::int64_t end_year =
      static_cast<std::int64_t>(fin_core::day::year_of(people[0].birth)) + end_age;
  // std::clamp would let NaN through, so it is handled first.
  const double chance =
      std::isnan(settings.care_chance) ? 0.0 : std::clamp(settings.care_chance, 0.0, 1.0);
  // An expected value: a 0.5 chance of 10,000,000 adds 5,000,000 in each care year.
  const std::int64_t care =
      settings.care ? cents::round(chance * static_cast<double>(settings.care_cost)) : 0;
  for (std::int64_t y = first_year; y <= end_year; ++y) {
    const double factor = std::pow(1 + settings.growth, static_cast<double>(y - first_year));
    std::int64_t sum = 0;
    for (std::size_t p = 0; p < people.size(); ++p) {
      // Skipped inside the loop so that p still matches care_person.
      if (people[p].dependent) continue;
      const std::int64_t age = y - fin_core::day::year_of(people[p].birth);
      if (age > end_age) continue;
      sum = cents::add(sum, age < 65 ? settings.before_65 : settings.from_65);
      // Starting at 82 for 3 years covers 82, 83 and 84.
      if (p == settings.care_person && age >= settings.care_start_age &&
          age < static_cast<std::int64_t>(settings.care_start_age) + settings.care_years) {
        sum = cents::add(sum, care);
      }
    }
    if (sum > 0) out.push_back({cents::round(factor * static_cast<double>(sum)), cents::year32(y)});
  }
  return out;
}

}  // namespace fin_plan::healthcare
