// fin_app/planning/allocate.hpp: a suggested split of a year's savings, filled in a fixed order of
// priorities from the household of the active plan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::allocate {

// One place where savings go; `cents` is always above 0.
struct AllocationStep {
  std::string name;
  std::int64_t cents = 0;
  std::string why;
  bool operator==(const AllocationStep&) const = default;
};

struct Allocation {
  std::int64_t yearly_savings_cents = 0;
  std::vector<AllocationStep> steps;  // in the order they were filled
  bool operator==(const Allocation&) const = default;
};

// {"name","cents","why"}.
fin_core::json::OrderedJson to_json(const AllocationStep& step);
// {"yearlySavingsCents","steps"}.
fin_core::json::OrderedJson to_json(const Allocation& allocation);

// What the suggestion reads of the household.
struct HouseholdFacts {
  std::size_t people = 0;
  std::int64_t workplace_contributions_cents = 0;  // yearly, over every income stream
  std::int64_t spending_cents = 0;                 // yearly
  std::int64_t cash_cents = 0;
};

// Puts the smaller of `target` and `left` into a step of `name`, taking it from `left`; nothing
// (the reason discarded) when that is 0 or less.
void take(std::int64_t& left, std::vector<AllocationStep>& steps, std::string_view name,
          std::int64_t target, std::string_view why);

// Emergency cash, the workplace plan, the IRA, then a taxable account. REQUIRES: savings >= 0.
Allocation suggest(std::int64_t yearly_savings_cents, const HouseholdFacts& household);

// Where the year's savings should go, from the household of the active plan.
Result<allocate::Allocation> suggest_allocation(const App& app, std::int64_t yearly_savings_cents);

}  // namespace fin_app::allocate
