// fin_plan/safespend.hpp: the highest yearly spending that still keeps a plan's simulated
// success rate at a target, searched in steps of 100 dollars. Pure.
#pragma once
#include <cstdint>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/compute.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::safespend {

struct SafeSpendResult {
  double target = 0;
  std::int64_t spending_cents = 0;
  std::int64_t current_cents = 0;  // the plan's own spending
  bool nothing_safe = false;
  bool capped = false;  // the search's ceiling itself was safe
  bool operator==(const SafeSpendResult&) const = default;
};

// {"target","spendingCents","currentCents","nothingSafe","capped"}.
fin_core::json::OrderedJson to_json(const SafeSpendResult& r);

// A spending is safe when the plan with that spending (before the picks are resolved) succeeds
// in at least `target` of `runs` trials from `seed`. The ceiling is the larger of a tenth of the
// savings and three times the spending (10 million cents when that is below a cent); below it
// the search halves between multiples of 10,000 cents.
[[nodiscard]] tl::expected<SafeSpendResult, params::ParamError> safe_spend(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed, double target,
    compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::safespend
