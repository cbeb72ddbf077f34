// fin_plan/quarterly.hpp: the quarterly estimated tax on a business profit: the plan's wages,
// the federal, self-employment and state tax the profit adds, the prior-year safe harbour, and
// what is due by the next payment date. Pure: the books' figures come in as plain values.
//
// The business income deduction stops at its taxable-income limit rather than phasing out, so
// above the limit the figure may be high; pages say so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"
#include "fin_plan/wage_streams.hpp"

namespace fin_plan::quarterly {

using fin_core::day::Day;
using tax::federal::FilingStatus;
using wage_streams::IncomeStream;

// The plan's wages of one year.
struct Wages {
  std::int64_t wages = 0;            // taxable: less retirement and health-savings contributions
  std::int64_t owner_wages = 0;      // the business owner's, under Social Security
  std::int64_t household_wages = 0;  // the household's, under Social Security
  bool operator==(const Wages&) const = default;
};

// The owner is the person of the first active self-employed stream, else the one person of a
// household of one. Fails with "That amount is too large." when a sum passes the tax model's
// largest amount.
[[nodiscard]] tl::expected<Wages, std::string> wages_of_plan(std::span<const IncomeStream> streams,
                                                             std::size_t people, std::int32_t year);

// The yearly amounts of the active self-employed streams, summed; none without such a stream.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, std::string> plan_profit(
    std::span<const IncomeStream> streams, std::int32_t year);

struct TaxOnProfit {
  std::int64_t profit_cents = 0;  // the yearly profit, 0 when negative
  std::int64_t se_tax_cents = 0;
  std::int64_t federal_cents = 0;  // the income tax the profit adds, at least 0
  std::int64_t state_cents = 0;    // likewise
  std::int64_t total_cents = 0;
  std::int64_t per_quarter_cents = 0;  // a quarter of the total, rounded up
  std::int64_t next_federal_cents = 0;
  std::int64_t next_state_cents = 0;
  std::int64_t left_cents = 0;
  std::int64_t household_federal_cents = 0;  // self-employment tax and the whole income tax
  std::int64_t required_federal_cents = 0;   // what the year's federal payments must cover
  bool safe_harbor_used = false;
  bool under_1000 = false;
  bool operator==(const TaxOnProfit&) const = default;
};

// {"profitCents","seTaxCents","federalCents","stateCents","totalCents","perQuarterCents",
// "nextFederalCents","nextStateCents","leftCents","householdFederalCents","requiredFederalCents",
// "safeHarborUsed","under1000"}.
fin_core::json::OrderedJson to_json(const TaxOnProfit& tax);

// The tax the yearly profit adds to the wages' on the 2026 tables. Fails with "unknown state "
// and the code as given, or "That amount is too large." beyond the tax model's largest amount.
[[nodiscard]] tl::expected<TaxOnProfit, std::string> tax_on_profit(FilingStatus filing,
                                                                   std::string_view state,
                                                                   const Wages& wages,
                                                                   std::int64_t profit);

// Last year's tax facts.
struct PriorYearTax {
  std::int64_t total_tax_cents = 0;
  std::int64_t agi_cents = 0;
  bool operator==(const PriorYearTax&) const = default;
};

// {"totalTaxCents","agiCents"}.
fin_core::json::OrderedJson to_json(const PriorYearTax& prior);
// Both keys required, others skipped, a repeated key refused; or an array of exactly the two.
[[nodiscard]] tl::expected<PriorYearTax, std::string> prior_year_from_json(
    const fin_core::json::Json& value);
// The stored text; "null" gives none.
[[nodiscard]] tl::expected<std::optional<PriorYearTax>, std::string> read_prior_year(
    std::string_view text);

// 110 when last year's income is above 75,000 dollars (married filing separately) or 150,000
// dollars (every other status), else 100: the percent of last year's tax that is safe.
int safe_harbor_rate(FilingStatus filing, const PriorYearTax& prior);

// The tax year being paid on `today`: last year up to and including its January due date, then
// this year.
struct TaxYear {
  std::int32_t year = 0;
  std::int32_t days_in_year = 365;
  std::int32_t days_counted = 365;  // today's day of the year, or the whole of last year
  bool operator==(const TaxYear&) const = default;
};
TaxYear tax_year_on(Day today);

// The profit so far scaled to the whole year in 128 bits, truncated toward zero; "That amount is
// too large." beyond the tax model's largest amount.
[[nodiscard]] tl::expected<std::int64_t, std::string> yearly_profit(std::int64_t profit_so_far,
                                                                    const TaxYear& year);

// The first of the year's due dates on or after today, and its place (1 to 4).
struct NextDue {
  Day day{};
  int number = 4;
};
NextDue next_due(std::int32_t year, Day today);

// What the books and the household give the estimate.
struct Inputs {
  Day today{};
  FilingStatus filing = FilingStatus::Single;
  std::string_view state;
  std::size_t people = 0;
  std::span<const IncomeStream> streams;
  std::int64_t profit_so_far = 0;  // the business side's net profit of the tax year so far
  std::int64_t paid_federal_cents = 0;
  std::int64_t paid_state_cents = 0;
  // The withholding check's federal withheld sum for the tax year, when it succeeded and every
  // counted wage stream has an entry; none otherwise.
  std::optional<std::int64_t> withheld_by_check;
  std::optional<PriorYearTax> prior;
};

struct QuarterlyEstimate {
  std::int32_t year = 0;
  std::int32_t days_counted = 0;
  std::int64_t profit_so_far_cents = 0;
  TaxOnProfit from_transactions;
  std::optional<TaxOnProfit> from_plan;
  std::int64_t wages_cents = 0;
  Day next_due{};
  int next_payment = 0;
  std::int64_t paid_federal_cents = 0;
  std::int64_t paid_state_cents = 0;
  std::optional<std::int64_t> withheld_federal_cents;
  std::optional<PriorYearTax> prior_year;
  std::optional<int> safe_harbor_rate;
  bool state_is_estimate = false;
  bool operator==(const QuarterlyEstimate&) const = default;
};

// {"year","daysCounted","profitSoFarCents","fromTransactions","fromPlan","wagesCents","nextDue",
// "nextPayment","paidFederalCents","paidStateCents","withheldFederalCents","priorYear",
// "safeHarborRate","stateIsEstimate"}, absent values as null.
fin_core::json::OrderedJson to_json(const QuarterlyEstimate& estimate);

// The estimate for the tax year of `in.today` (see `tax_year_on`). Fails with the messages of
// `tax_on_profit`.
[[nodiscard]] tl::expected<QuarterlyEstimate, std::string> estimate(const Inputs& in);

}  // namespace fin_plan::quarterly
