// allocate.cpp: where a year's savings should go, in a fixed order of priorities.
#include "fin_app/planning/allocate.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app {

namespace allocate {

namespace {

// Splits a year's savings over emergency cash, a workplace plan, an IRA and a taxable account, in
// that order. `suggest` passes one running remainder through `take`, so each step sees only what
// the earlier ones left, and the order of the calls is the priority. `suggest_allocation` is the
// entry that rejects negative savings and loads the household's figures.
constexpr std::int64_t kEmergencyMonths = 6;
constexpr std::int64_t kWorkplaceRoomCents = 2'450'000;  // a year, per person
constexpr std::int64_t kIraRoomCents = 750'000;          // a year, per person

// Caps are worked out in 128 bits and kept within 0 and the largest 64-bit amount, so no
// household figure can overflow them.
std::int64_t cap(__int128 value) {
  return static_cast<std::int64_t>(
      std::clamp<__int128>(value, 0, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

fin_core::json::OrderedJson to_json(const AllocationStep& step) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["name"] = step.name;
  out["cents"] = step.cents;
  out["why"] = step.why;
  return out;
}

fin_core::json::OrderedJson to_json(const Allocation& allocation) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["yearlySavingsCents"] = allocation.yearly_savings_cents;
  out["steps"] = fin_core::json::OrderedJson::array();
  for (const auto& step : allocation.steps) out["steps"].push_back(to_json(step));
  return out;
}

// Moves the smaller of `target` and `left` into a new step and lowers `left` by it. A target
// already met, or nothing left, adds no step at all, so the list holds only positive amounts.
void take(std::int64_t& left, std::vector<AllocationStep>& steps, std::string_view name,
          std::int64_t target, std::string_view why) {
  const std::int64_t amount = std::min(target, left);
  if (amount <= 0) return;
  left -= amount;
  steps.push_back({std::string(name), amount, std::string(why)});
}

Allocation suggest(std::int64_t yearly_savings_cents, const HouseholdFacts& household) {
  // A household recorded with no people is given one person's room.
  const __int128 people = std::max<std::size_t>(household.people, 1);
  Allocation out{yearly_savings_cents, {}};
  std::int64_t left = yearly_savings_cents;
  // Spending of 6000000 a year is 500000 a month, so six months need 3000000; with 1000000 in cash
  // the target is 2000000. Cash above the need makes the value negative, which `cap` turns into 0.
  take(left, out.steps, "Emergency cash",
       cap(__int128(kEmergencyMonths) * (household.spending_cents / 12) - household.cash_cents),
       fmt::format("Cash covers {} months of spending first, so a bad month never forces a sale.",
                   kEmergencyMonths));
  take(left, out.steps, "Workplace retirement plan",
       cap(people * kWorkplaceRoomCents - household.workplace_contributions_cents),
       "Tax-advantaged room, and any employer match is only earned by contributing here.");
  take(left, out.steps, "IRA", cap(people * kIraRoomCents),
       "More tax-advantaged room once the workplace plan is full.");
  // The largest 64-bit target never limits this step, so the steps add up to the savings given.
  take(left, out.steps, "Taxable account", std::numeric_limits<std::int64_t>::max(),
       "Whatever is left, with no limits and full access.");
  return out;
}

Result<allocate::Allocation> suggest_allocation(const App& app, std::int64_t yearly_savings_cents) {
  if (yearly_savings_cents < 0) return fail("Savings can't be negative.");
  MARLOW_ASSIGN_OR_RETURN(auto household, household::plan_household(app));
  return allocate::suggest(yearly_savings_cents, household);
}

}  // namespace allocate

}  // namespace fin_app
