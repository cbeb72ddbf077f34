// fin_plan/carecost.hpp: the yearly cost of long-term care by state and kind of care, from the
// built-in table (the national row stands in for a missing state or figure). Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace fin_plan::carecost {

enum class Care { NursingHomePrivate, NursingHomeSemiPrivate, AssistedLiving, AdultDay, Caregiver };

// "nursing_home_private", "nursing_home_semi_private", "assisted_living", "adult_day",
// "caregiver", exactly; none for any other key.
std::optional<Care> care_from_key(std::string_view key);

struct CareCost {
  std::int64_t cents = 0;  // a year
  bool national = false;   // the national figure stood in
  bool operator==(const CareCost&) const = default;
};

// The state's figure (its code trimmed and in capitals), or the national one for an unknown
// code, an empty cell or "US" itself.
CareCost cost(std::string_view state, Care kind);

}  // namespace fin_plan::carecost
