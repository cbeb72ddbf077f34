// fin_plan/roth.hpp: Roth conversions explored: the five standard conversion rules compared on a
// plan, and the search over the four withdrawal orders crossed with them, ranked by lifetime
// tax. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/compute.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::roth {

struct RothOption {
  std::optional<projection::RothConversion> conversion;
  std::string label;
  bool operator==(const RothOption&) const = default;
};

struct RothOutcome {
  std::string label;
  std::int64_t converted_cents = 0;
  std::int64_t lifetime_tax_cents = 0;
  std::int64_t final_balance_cents = 0;
  std::int64_t legacy_cents = 0;
  double success_rate = 0;
  std::optional<std::int32_t> depleted_year;
  bool operator==(const RothOutcome&) const = default;
};

struct TaxPlanRow {
  projection::WithdrawalOrder withdrawal_order = projection::WithdrawalOrder::Standard;
  std::string conversion;  // the option's label
  std::int64_t lifetime_tax_cents = 0;
  std::int64_t legacy_cents = 0;
  double success_rate = 0;
  bool current = false;  // the plan's own order without conversions
  bool operator==(const TaxPlanRow&) const = default;
};

struct TaxPlanSearch {
  std::vector<TaxPlanRow> rows;
  std::uint64_t tried = 0;
  bool operator==(const TaxPlanSearch&) const = default;
};

// {"label","convertedCents","lifetimeTaxCents","finalBalanceCents","legacyCents","successRate",
// "depletedYear"}.
fin_core::json::OrderedJson to_json(const RothOutcome& row);
// {"withdrawalOrder","conversion","lifetimeTaxCents","legacyCents","successRate","current"}.
fin_core::json::OrderedJson to_json(const TaxPlanRow& row);
// {"rows","tried"}.
fin_core::json::OrderedJson to_json(const TaxPlanSearch& search);

// "No conversions", then filling the 12%, 22% and 24% brackets and staying under the first
// Medicare surcharge, each from the year after the last income stream ends (not before the start
// year) to the year the first person reaches `stop_age`.
std::vector<RothOption> standard_options(const projection::PlanInput& input, std::int32_t stop_age);

// One scenario run (the claim-age pick applied) per option, in order.
[[nodiscard]] tl::expected<std::vector<RothOutcome>, params::ParamError> explore(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed,
    const std::vector<RothOption>& options, compute::Pool& pool = compute::Pool::shared());

// The four withdrawal orders crossed with the standard options; the rows within 0.02 of the
// plan's own success rate (and the plan's own row), by lifetime tax, then legacy, descending.
[[nodiscard]] tl::expected<TaxPlanSearch, params::ParamError> tax_plan_search(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed, std::int32_t stop_age,
    compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::roth
