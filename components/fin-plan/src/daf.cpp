// daf.cpp: three runs of the federal income tax, with one year's gift, none and all of them.
#include "fin_plan/daf.hpp"

#include <algorithm>
#include <optional>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "wide.hpp"

namespace fin_plan::daf {

using tax::federal::FederalIncome;
using tax::federal::FederalTaxYear;

namespace {

// The other deductions with `gift`, held to the limit, when the sum stays in the tax pages'
// range.
std::optional<std::int64_t> deductions(std::int64_t other, std::int64_t gift, std::int64_t limit) {
  // Only the gift is capped by the limit; the other deductions count in full. The sum is made in
  // Wide, so it can be range-checked before it is cut back to 64 bits.
  const Wide sum = Wide(other) + std::min(limit, gift);
  if (sum > tax::kLargestAmount || sum < -tax::kLargestAmount) return std::nullopt;
  return static_cast<std::int64_t>(sum);
}

}  // namespace

fin_core::json::OrderedJson to_json(const Bunching& b) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["years"] = b.years;
  out["taxEachYearCents"] = b.tax_each_year_cents;
  out["taxBunchedCents"] = b.tax_bunched_cents;
  out["savedCents"] = b.saved_cents;
  out["itemizesAnyway"] = b.itemizes_anyway;
  return out;
}

// Compares giving every year with giving all the years' gifts in one. Income and other deductions
// are the same in each year, so three tax runs are enough.
tl::expected<Bunching, std::string> bunching(tax::federal::FilingStatus filing,
                                             std::int64_t income_cents,
                                             std::int64_t other_itemized_cents,
                                             std::int64_t gift_cents, std::int32_t years) {
  if (years < 2 || years > 10)
    return tl::unexpected(std::string("Bunching covers two to ten years."));
  if (gift_cents <= 0) return tl::unexpected(std::string("Enter what you give each year."));
  if (!tax::amount_in_range(income_cents)) return tl::unexpected(tax::amount_too_large());
  const std::int64_t limit = tax::round_cents(0.6 * static_cast<double>(income_cents));
  // The product can pass 64 bits even when one gift doesn't, so it is formed wide and refused if
  // it won't fit.
  const auto all_gifts = narrow(Wide(gift_cents) * years);
  if (!all_gifts || !tax::amount_in_range(other_itemized_cents))
    return tl::unexpected(tax::amount_too_large());
  const auto one_year = deductions(other_itemized_cents, gift_cents, limit);
  // The limit is one year's, whatever the size of the gift: with an income of $100,000, five gifts
  // of $20,000 given at once count as $60,000, not $100,000.
  const auto all_years = deductions(other_itemized_cents, *all_gifts, limit);
  if (!one_year || !all_years) return tl::unexpected(tax::amount_too_large());

  const FederalTaxYear& tables = FederalTaxYear::y2026();
  // Only the itemized amount differs between the runs, so any difference in tax comes from the
  // gifts.
  const auto tax_with = [&](std::int64_t itemized) {
    FederalIncome income;
    income.ordinary = income_cents;
    income.itemized = itemized;
    return tables.income_tax(filing, income).total;
  };
  Bunching out;
  out.years = years;
  out.tax_each_year_cents = tax_with(*one_year) * years;
  // One year carries all the gifts and the others carry none: for three years this is the tax with
  // all gifts plus twice the tax without any.
  out.tax_bunched_cents = tax_with(*all_years) + tax_with(other_itemized_cents) * (years - 1);
  // Bunching that costs more shows as no saving, never as a negative one.
  out.saved_cents = std::max<std::int64_t>(out.tax_each_year_cents - out.tax_bunched_cents, 0);
  // The comparison is strict: deductions exactly equal to the standard deduction don't count as
  // itemizing.
  out.itemizes_anyway = Wide(tax::federal::of(tables.standard_deduction, filing)) <
                        Wide(other_itemized_cents) + gift_cents;
  return out;
}

}  // namespace fin_plan::daf
