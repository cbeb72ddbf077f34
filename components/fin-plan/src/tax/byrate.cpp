// byrate.cpp: the by-rate view and its JSON forms.
#include "fin_plan/tax/byrate.hpp"

#include <algorithm>
#include <limits>

#include "fin_plan/tax/amounts.hpp"
#include "json_numbers.hpp"

namespace fin_plan::tax::byrate {

using fin_core::json::OrderedJson;

// Returns the first error met: the record's shape, then the year, then the income. The size of the
// income is not checked here; refusal does that.
tl::expected<YearIncome, std::string> year_income_from_json(const fin_core::json::Json& value) {
  auto r = fin_core::json::Record::from(value, {"year", "agiCents"});
  if (!r) return tl::unexpected(r.error());
  auto year = read_i32(*r, "year");
  if (!year) return tl::unexpected(year.error());
  auto agi = r->i64("agiCents");
  if (!agi) return tl::unexpected(agi.error());
  return YearIncome{*year, *agi};
}

OrderedJson to_json(const RateSlice& slice) {
  OrderedJson out = OrderedJson::object();
  // JSON has no NaN or infinity, so rates pass through finite_or_null while cents are written
  // directly.
  out["rate"] = finite_or_null(slice.rate);
  out["cents"] = slice.cents;
  return out;
}

OrderedJson to_json(const YearByRate& year) {
  OrderedJson out = OrderedJson::object();
  out["year"] = year.year;
  out["agiCents"] = year.agi_cents;
  out["taxableCents"] = year.taxable_cents;
  OrderedJson slices = OrderedJson::array();
  for (const RateSlice& s : year.slices) slices.push_back(to_json(s));
  out["slices"] = std::move(slices);
  out["taxCents"] = year.tax_cents;
  out["effectiveRate"] = finite_or_null(year.effective_rate);
  return out;
}

// Splits one year's income into a slice per rate and sets the tax beside it. Negative income
// counts as 0.
YearByRate by_rate(const federal::FederalTaxYear& tables, federal::FilingStatus status,
                   std::int32_t year, std::int64_t income) {
  const std::int64_t deduction = federal::of(tables.standard_deduction, status);
  const std::int64_t a = std::max<std::int64_t>(0, income);
  YearByRate out;
  out.year = year;
  out.agi_cents = a;
  out.taxable_cents = std::max<std::int64_t>(0, a - deduction);
  // The part the deduction covers is shown as a slice at rate 0. With income 1000000 and a
  // deduction of 1500000 the whole 1000000 lands here and nothing is taxable.
  out.slices.push_back(RateSlice{0.0, std::min(deduction, a)});
  const auto& list = tables.brackets(status).brackets;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int64_t top =
        i + 1 < list.size() ? std::min(out.taxable_cents, list[i + 1].from) : out.taxable_cents;
    // Brackets above the taxable income give a negative difference, which becomes 0, so every
    // bracket keeps a slice and the slice count does not depend on income.
    out.slices.push_back(RateSlice{list[i].rate, std::max<std::int64_t>(0, top - list[i].from)});
  }
  // Taken from the bracket sum and not from the slices, so it is rounded once and agrees with
  // income_tax on the same taxable amount.
  out.tax_cents = a - deduction < 1 ? 0 : tables.brackets(status).tax_between(0, out.taxable_cents);
  // Tax over income before the deduction. The test keeps a zero income from dividing by zero; from
  // 1 cent up, a equals income.
  out.effective_rate =
      income >= 1 ? static_cast<double>(out.tax_cents) / static_cast<double>(a) : 0.0;
  return out;
}

// Results keep the order of the input, and a repeated year is computed again, not merged.
std::vector<YearByRate> years_by_rate(const federal::FederalTaxYear& tables,
                                      federal::FilingStatus status,
                                      std::span<const YearIncome> years) {
  std::vector<YearByRate> out;
  out.reserve(years.size());
  for (const YearIncome& y : years) out.push_back(by_rate(tables, status, y.year, y.agi_cents));
  return out;
}

// Gives the message for the first limit broken, or nullopt when the list may be computed. Neither
// by_rate nor years_by_rate makes these checks, so call it before them.
std::optional<std::string> refusal(std::span<const YearIncome> years) {
  if (years.size() > kMostYears) return "Too many years at once.";
  for (const YearIncome& y : years) {
    if (!amount_in_range(y.agi_cents)) return amount_too_large();
  }
  return std::nullopt;
}

}  // namespace fin_plan::tax::byrate
