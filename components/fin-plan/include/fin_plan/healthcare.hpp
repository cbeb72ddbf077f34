// fin_plan/healthcare.hpp: health-care costs of a plan's adults by age, with the expected cost
// of long-term care, as dated costs. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fin_core/person.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::healthcare {

struct HealthPlan {
  bool care = false;            // long-term care modelled
  std::size_t care_person = 0;  // who needs it
  std::int64_t care_cost = 0;   // a year
  double care_chance = 0;
  std::int32_t care_start_age = 0;
  std::int32_t care_years = 0;
  std::int64_t before_65 = 0;  // a year per person
  std::int64_t from_65 = 0;
  double growth = 0;  // yearly, above inflation
  bool operator==(const HealthPlan&) const = default;
};

// One cost a year from `first_year` to the year the first person reaches `end_age`: each adult
// up to `end_age` costs `before_65` or `from_65`, the care person adds the care cost times its
// chance during the care years, all grown from the first year. Years that cost nothing are left
// out.
std::vector<projection::OneTimeCost> yearly_costs(const HealthPlan& settings,
                                                  std::span<const fin_core::person::Person> people,
                                                  std::int32_t first_year, std::int32_t end_age);

}  // namespace fin_plan::healthcare
