// fin_plan/estate.hpp: the legacy view of a plan result: the estate at the plan's end, its
// federal estate tax, and what the heirs keep after the income tax on the inherited pre-tax
// pot. Pure.
#pragma once
#include <cstdint>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::estate {

struct LegacyView {
  std::int64_t gross_cents = 0;
  std::int64_t exemption_cents = 0;
  std::int64_t estate_tax_cents = 0;
  std::int64_t inherited_ira_per_year_cents = 0;
  std::int64_t heir_income_tax_cents = 0;
  std::int64_t net_to_heirs_cents = 0;
  bool operator==(const LegacyView&) const = default;
};

// {"grossCents","exemptionCents","estateTaxCents","inheritedIraPerYearCents",
// "heirIncomeTaxCents","netToHeirsCents"}.
fin_core::json::OrderedJson to_json(const LegacyView& v);

// The legacy of the final pots: the estate tax at 40% above the exemption (15 million dollars,
// 30 million for a joint return), the pre-tax pot after its part of that tax drawn over ten
// years and taxed at 24%.
LegacyView legacy(tax::federal::FilingStatus filing, std::int64_t cash, std::int64_t taxable,
                  std::int64_t traditional, std::int64_t roth);

}  // namespace fin_plan::estate
