// retire_when.cpp: see retire_when.hpp.
#include "fin_app/planning/retire_when.hpp"

#include <algorithm>
#include <cmath>

#include "fin_app/household/household.hpp"
#include "fin_app/planning/plan_extras.hpp"
#include "fin_core/person.hpp"

namespace fin_app::retire_when {

// Looks for the earliest age at which the first person can retire with the plan still reaching a
// target success rate, and writes the outcome as JSON. scan raises the age one year at a time,
// runs a copy of the household for each and stops at the first that meets the target. to_json
// writes null for an age that was not found or a rate that is not finite.
fin_core::json::OrderedJson to_json(const RetireWhen& r) {
  using fin_core::json::OrderedJson;
  OrderedJson out;
  out["target"] = r.target;
  out["age"] = r.age ? OrderedJson(*r.age) : OrderedJson();
  out["currentAge"] = r.current_age;
  OrderedJson tries = OrderedJson::array();
  for (const Try& t : r.tries) {
    OrderedJson row;
    row["age"] = t.age;
    row["successRate"] =
        std::isfinite(t.success_rate) ? OrderedJson(t.success_rate) : OrderedJson();
    tries.push_back(std::move(row));
  }
  out["tries"] = std::move(tries);
  return out;
}

tl::expected<RetireWhen, std::string> scan(const household::Household& household,
                                           fin_core::day::Day today, std::uint64_t runs,
                                           double target) {
  if (household.people.empty()) return tl::unexpected(std::string("Add a person first."));
  const auto birth = fin_core::day::parse_day(household.people[0].birthDate);
  if (!birth) return tl::unexpected(std::string("Enter a valid birth date."));
  const std::int32_t age = fin_core::person::age_on(*birth, today);
  RetireWhen out;
  // A NaN target is held to the lower end, as the engine holds its own targets.
  out.target = std::isnan(target) ? 0.5 : std::clamp(target, 0.5, 0.99);
  out.current_age = household.people[0].retireAge;
  // At a present age of 76 or more the loop does not run, so tries stays empty and age unset.
  for (std::int32_t at = std::max(age, 30); at <= 75; ++at) {
    household::Household copy = household;
    copy.people[0].retireAge = at;
    MARLOW_ASSIGN_OR_RETURN(auto run, plan_extras::run_household(copy, today, runs));
    out.tries.push_back({at, run.success_rate});
    // Compared with the held target, so a request for 1.0 is met at 0.99.
    if (run.success_rate >= out.target) {
      out.age = at;
      break;
    }
  }
  return out;
}

}  // namespace fin_app::retire_when
