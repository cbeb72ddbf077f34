// fin_plan/tax/byrate.hpp: each year's income split into the slices that each federal rate taxes,
// with the year's tax and effective rate. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::tax::byrate {

struct YearIncome {
  std::int32_t year = 0;
  std::int64_t agi_cents = 0;
  bool operator==(const YearIncome&) const = default;
};

// {"year","agiCents"}, both required, or the two-element array of them.
[[nodiscard]] tl::expected<YearIncome, std::string> year_income_from_json(
    const fin_core::json::Json& value);

struct RateSlice {
  double rate = 0;
  std::int64_t cents = 0;
  bool operator==(const RateSlice&) const = default;
};

struct YearByRate {
  std::int32_t year = 0;
  std::int64_t agi_cents = 0;      // negative incomes shown as 0
  std::int64_t taxable_cents = 0;  // income above the standard deduction
  // The 0% slice that the standard deduction covers, then one per ordinary bracket, lowest
  // first, each listed even when empty. They add up to `agi_cents`.
  std::vector<RateSlice> slices;
  std::int64_t tax_cents = 0;
  double effective_rate = 0;  // tax over income, 0 for no income
  bool operator==(const YearByRate&) const = default;
};

fin_core::json::OrderedJson to_json(const RateSlice& slice);
fin_core::json::OrderedJson to_json(const YearByRate& year);

YearByRate by_rate(const federal::FederalTaxYear& tables, federal::FilingStatus status,
                   std::int32_t year, std::int64_t income);

// One per entry, in the order given.
std::vector<YearByRate> years_by_rate(const federal::FederalTaxYear& tables,
                                      federal::FilingStatus status,
                                      std::span<const YearIncome> years);

// The most years one request may ask for.
inline constexpr std::size_t kMostYears = 200;

// Why the page's request cannot be answered: more than `kMostYears` years ("Too many years at
// once."), or an income beyond the largest amount ("That amount is too large."); none when it
// can.
std::optional<std::string> refusal(std::span<const YearIncome> years);

}  // namespace fin_plan::tax::byrate
