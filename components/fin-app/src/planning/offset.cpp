// offset.cpp: see offset.hpp.
#include "fin_app/planning/offset.hpp"

#include <algorithm>

#include "fin_plan/housing.hpp"

namespace fin_app::offset {

// Compares paying off a mortgage with and without money set against it. `mortgage_offset` checks
// the figures, runs the same payoff twice with only the offset changed, and reports both results
// and the interest saved.
fin_core::json::OrderedJson to_json(const OffsetEffect& e) {
  fin_core::json::OrderedJson out;
  out["monthsWithout"] = e.months_without;
  out["monthsWith"] = e.months_with;
  out["interestWithoutCents"] = e.interest_without_cents;
  out["interestWithCents"] = e.interest_with_cents;
  out["interestSavedCents"] = e.interest_saved_cents;
  return out;
}

Result<OffsetEffect> mortgage_offset(std::int64_t balance_cents, std::int64_t rate_bp,
                                     std::int32_t years_left, std::int64_t offset_cents) {
  if (balance_cents <= 0) return fail("Enter what is still owed on the mortgage.");
  if (rate_bp < 0 || rate_bp > 3000)
    return fail("Enter the yearly interest rate between 0 and 30 percent.");
  if (years_left < 1 || years_left > 50)
    return fail("Enter the years left as a number from 1 to 50.");
  // The rate arrives in hundredths of a percent, so 650 becomes 0.065.
  const double rate = static_cast<double>(rate_bp) / 10'000.0;
  const auto without = fin_plan::housing::offset_payoff(balance_cents, years_left, 0, rate);
  // A negative offset counts as none, which makes both runs the same.
  const auto with = fin_plan::housing::offset_payoff(balance_cents, years_left,
                                                     std::max<std::int64_t>(offset_cents, 0), rate);
  OffsetEffect out{without.months, with.months, without.interest, with.interest, 0};
  // The saving stays 0 unless the offset lowers the interest, so it is never negative.
  if (without.interest > with.interest) out.interest_saved_cents = without.interest - with.interest;
  return out;
}

}  // namespace fin_app::offset
