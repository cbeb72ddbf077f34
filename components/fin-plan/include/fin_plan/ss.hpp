// fin_plan/ss.hpp: Social Security claiming explored: the plan rerun with every claiming age from
// 62 to 70, and the ages at which a later claim catches up with an earlier one. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/compute.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::ss {

struct ClaimOutcome {
  std::int32_t claim_age = 0;
  std::vector<std::int64_t> annual_cents;  // per Social Security record, in the plan's order
  std::int64_t lifetime_cents = 0;
  std::int64_t legacy_cents = 0;
  double success_rate = 0;
  std::optional<std::int32_t> depleted_year;
  bool operator==(const ClaimOutcome&) const = default;
};

struct BreakEven {
  std::int32_t earlier = 0;
  std::int32_t later = 0;
  std::optional<double> age;
  bool operator==(const BreakEven&) const = default;
};

struct SsExplore {
  std::vector<ClaimOutcome> rows;
  std::vector<BreakEven> break_evens;
  bool operator==(const SsExplore&) const = default;
};

// {"claimAge","annualCents","lifetimeCents","legacyCents","successRate","depletedYear"}.
fin_core::json::OrderedJson to_json(const ClaimOutcome& row);
// {"earlier","later","age"}.
fin_core::json::OrderedJson to_json(const BreakEven& b);
// {"rows","breakEvens"}.
fin_core::json::OrderedJson to_json(const SsExplore& e);

// The benefit factor of a claim at `claim_age` for a birth year, the claim's months held to
// 744..840.
double claim_adjustment(std::int32_t birth_year, std::int32_t claim_age);

// The legacy the explorers compare: the final cash, taxable and Roth pots with 78% of the
// traditional pot.
std::int64_t after_tax_legacy(const projection::ProjectionSummary& summary);

// Every claiming age from 62 to 70 (the claim-age pick not applied), each a scenario run of
// `runs` trials from `seed`, and the break-evens of (62, 67), (67, 70) and (62, 70) on the first
// record's benefits.
[[nodiscard]] tl::expected<SsExplore, params::ParamError> explore(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed,
    compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::ss
