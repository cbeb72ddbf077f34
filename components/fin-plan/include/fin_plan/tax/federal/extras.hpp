// fin_plan/tax/federal/extras.hpp: the federal pieces beside the income tax itself: the qualified
// business income deduction and the self-employment tax of a household. Pure.
#pragma once
#include <cstdint>

#include "fin_plan/tax/federal.hpp"

namespace fin_plan::tax::federal::extras {

// The QBI deduction: 20% of the smaller of the taxable income (worked out without the deduction)
// and the qualified business income, each at least 0; 0 once the taxable income is above the
// status's limit (at the limit it is still given). The deduction stops at the limit rather than
// phasing out, so pages that show it say so.
std::int64_t qbi_deduction(FilingStatus status, std::int64_t qualified_business_income,
                           std::int64_t taxable_income);

struct SelfEmploymentTax {
  std::int64_t tax = 0;
  std::int64_t deductible_half = 0;  // goes into the income record's adjustments
  bool operator==(const SelfEmploymentTax&) const = default;
};

// The tax on net business profit. `own_wages` are the self-employed person's wages already under
// Social Security (they use up the wage base); `household_wages` are the whole household's, which
// count toward the additional Medicare threshold. The additional Medicare tax is not part of the
// deductible half.
SelfEmploymentTax self_employment_tax_in_household(const FederalTaxYear& year, FilingStatus status,
                                                   std::int64_t profit, std::int64_t own_wages,
                                                   std::int64_t household_wages);

}  // namespace fin_plan::tax::federal::extras
