// fin_plan/estimate.hpp: the quick tax estimate: federal income tax, state income tax and payroll
// tax on a year's wages, for a filing status and a state, on the compiled-in 2026 tables. Pure.
#pragma once
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::estimate {

struct TaxRequest {
  std::int64_t wages_cents = 0;
  tax::federal::FilingStatus filing = tax::federal::FilingStatus::Single;
  std::string state;  // two-letter code, any letter case
  bool operator==(const TaxRequest&) const = default;
};

// {"wagesCents","filing","state"}, all required, or the array of the three in that order.
[[nodiscard]] tl::expected<TaxRequest, std::string> tax_request_from_json(
    const fin_core::json::Json& value);

struct TaxEstimate {
  std::int64_t federal_cents = 0;
  std::int64_t state_cents = 0;
  std::int64_t fica_cents = 0;
  std::int64_t total_cents = 0;
  double effective_rate = 0;       // total over wages, 0 for no wages
  double marginal_rate = 0;        // the federal rate only
  bool state_is_estimate = false;  // the state's figure comes from a simplified schedule
  bool operator==(const TaxEstimate&) const = default;
};

// {"federalCents","stateCents","ficaCents","totalCents","effectiveRate","marginalRate",
// "stateIsEstimate"}.
fin_core::json::OrderedJson to_json(const TaxEstimate& estimate);

// Fails with "unknown state " and the code as the request spelled it, or with "That amount is
// too large." for wages beyond the largest amount either way.
[[nodiscard]] tl::expected<TaxEstimate, std::string> estimate(const TaxRequest& request);

}  // namespace fin_plan::estimate
