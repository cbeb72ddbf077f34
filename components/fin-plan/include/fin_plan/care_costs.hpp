// fin_plan/care_costs.hpp: what a year of long-term care costs, by kind of care and state, from
// the compiled-in table of yearly costs (a figure per state and a national one). Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace fin_plan::carecost {

// A kind of long-term care.
struct Care {
  enum class Kind {
    Caregiver,
    NursingHomePrivate,
    NursingHomeSemiPrivate,
    AssistedLiving,
    AdultDay
  };
  Kind kind = Kind::Caregiver;

  // "nursing_home_private", "nursing_home_semi_private", "assisted_living", "adult_day" or
  // "caregiver", exactly (case included); none for any other key.
  static std::optional<Care> from_key(std::string_view key);
  bool operator==(const Care&) const = default;
};

struct Cost {
  std::int64_t annual_cents = 0;
  bool national = false;  // the national figure stood in for the state's
  bool operator==(const Cost&) const = default;
};

// The state code is trimmed and upper-cased. An unknown code, "US" itself, or a state without a
// figure for the kind gives the national figure.
Cost cost(std::string_view state, Care care);

}  // namespace fin_plan::carecost
