// fin_plan/daf.hpp: giving the same amount to charity every year against bunching several years'
// gifts into one (through a donor-advised fund, say), under the 2026 federal income tax. Pure.
#pragma once
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::daf {

struct Bunching {
  std::int32_t years = 0;
  std::int64_t tax_each_year_cents = 0;  // over the years, giving every year
  std::int64_t tax_bunched_cents = 0;    // over the years, every gift in the first
  std::int64_t saved_cents = 0;          // never negative
  bool itemizes_anyway = false;  // the other deductions and one year's gift pass the standard one
  bool operator==(const Bunching&) const = default;
};

// {"years","taxEachYearCents","taxBunchedCents","savedCents","itemizesAnyway"}.
fin_core::json::OrderedJson to_json(const Bunching& bunching);

// A year's gift is deducted up to 60% of the income. Fails, testing in this order, with "Bunching
// covers two to ten years.", "Enter what you give each year." (0 or less) and "That amount is too
// large." (the income, or the deductions with a year's or all the years' gifts, beyond the tax
// pages' largest amount either way).
[[nodiscard]] tl::expected<Bunching, std::string> bunching(tax::federal::FilingStatus filing,
                                                           std::int64_t income_cents,
                                                           std::int64_t other_itemized_cents,
                                                           std::int64_t gift_cents,
                                                           std::int32_t years);

}  // namespace fin_plan::daf
