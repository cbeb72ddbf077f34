// extras.cpp: the QBI deduction and the self-employment tax.
#include "fin_plan/tax/federal/extras.hpp"

#include <algorithm>

namespace fin_plan::tax::federal::extras {

namespace {

constexpr double kQbiRate = 0.2;
constexpr std::int64_t kQbiLimit = 20175000;
constexpr std::int64_t kQbiLimitJoint = 40350000;
// Net earnings from self-employment, as a share of the net profit.
constexpr double kNetEarningsShare = 0.9235;

}  // namespace

// The smaller of 20% of taxable income and 20% of business income: 10000000 taxable with 6000000
// of business income gives 1200000. Negative inputs count as 0.
std::int64_t qbi_deduction(FilingStatus status, std::int64_t qualified_business_income,
                           std::int64_t taxable_income) {
  const std::int64_t limit = status == FilingStatus::MarriedJoint ? kQbiLimitJoint : kQbiLimit;
  // A cliff with no phase-out: income exactly at the limit still qualifies, one cent more gives 0.
  if (taxable_income > limit) return 0;
  return std::min(
      round_cents(kQbiRate * static_cast<double>(std::max<std::int64_t>(0, taxable_income))),
      round_cents(kQbiRate *
                  static_cast<double>(std::max<std::int64_t>(0, qualified_business_income))));
}

// Own wages and household wages play different parts: the first use up this person's wage base,
// the second count only towards the additional Medicare threshold.
SelfEmploymentTax self_employment_tax_in_household(const FederalTaxYear& year, FilingStatus status,
                                                   std::int64_t profit, std::int64_t own_wages,
                                                   std::int64_t household_wages) {
  const Fica& f = year.fica;
  const std::int64_t e =
      round_cents(kNetEarningsShare * static_cast<double>(std::max<std::int64_t>(0, profit)));
  if (e < 1) return {};
  // Wages fill the wage base first. Once they reach it, room is 0 and only the Medicare parts
  // remain.
  const std::int64_t room =
      std::max<std::int64_t>(0, f.ss_wage_base - std::max<std::int64_t>(0, own_wages));
  // Doubled because a self-employed person bears both the employee's and the employer's share.
  const double ss_rate = 2 * f.ss_rate;
  const double medicare_rate = 2 * f.medicare_rate;
  const std::int64_t base_tax = round_cents(ss_rate * static_cast<double>(std::min(room, e))) +
                                round_cents(medicare_rate * static_cast<double>(e));
  const std::int64_t over_threshold = std::max<std::int64_t>(
      0, e + std::max<std::int64_t>(0, household_wages) - of(f.addl_medicare_threshold, status));
  // Capped at the net earnings, so wages above the threshold are not taxed here. With a threshold
  // of 20000000, wages of 25000000 and earnings of 3000000, the excess is 8000000 but only 3000000
  // is charged.
  const std::int64_t additional =
      round_cents(f.addl_medicare_rate * static_cast<double>(std::min(e, over_threshold)));
  // The second figure is half of the base tax; the additional Medicare tax is left out of the
  // halving.
  return {base_tax + additional, round_cents(static_cast<double>(base_tax) / 2)};
}

}  // namespace fin_plan::tax::federal::extras
