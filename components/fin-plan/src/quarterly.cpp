// quarterly.cpp: the quarterly estimated tax on a business profit.
#include "fin_plan/quarterly.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include <fmt/format.h>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/calendar.hpp"
#include "fin_plan/tax/federal/extras.hpp"
#include "fin_plan/tax/state.hpp"

namespace fin_plan::quarterly {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using tax::federal::FederalIncome;
using tax::federal::FederalTaxYear;
using tax::state::StateTaxYear;

namespace {

// A balance under this many cents needs no federal estimated payments.
constexpr std::int64_t kSmallBalance = 100'000;

tl::unexpected<std::string> too_large() {
  return tl::unexpected(tax::amount_too_large());
}

bool in_range(__int128 cents) {
  return cents >= -tax::kLargestAmount && cents <= tax::kLargestAmount;
}

__int128 at_least_zero(__int128 cents) {
  return cents < 0 ? 0 : cents;
}

std::int32_t days_in(std::int32_t year) {
  return std::chrono::year(year).is_leap() ? 366 : 365;
}

// Step 15 of the estimate: what the year's federal payments must cover, and what is due by the
// next date, given what was withheld and paid.
void settle(TaxOnProfit& t, int payment, std::int64_t paid_federal, std::int64_t paid_state,
            std::optional<std::int64_t> withheld, std::optional<__int128> safe_harbor) {
  if (withheld) {
    const std::int64_t ninety = (t.household_federal_cents * 9 + 9) / 10;
    std::int64_t target = ninety;
    t.safe_harbor_used = safe_harbor && *safe_harbor < ninety;
    if (t.safe_harbor_used) target = static_cast<std::int64_t>(*safe_harbor);
    t.under_1000 = t.household_federal_cents - *withheld < kSmallBalance;
    t.required_federal_cents = t.under_1000 ? 0 : std::max<std::int64_t>(0, target - *withheld);
  }
  const std::int64_t required = std::max<std::int64_t>(0, t.required_federal_cents);
  const std::int64_t state = std::max<std::int64_t>(0, t.state_cents);
  t.next_federal_cents = std::max<std::int64_t>(0, (required * payment + 3) / 4 - paid_federal);
  t.next_state_cents = std::max<std::int64_t>(0, (state * payment + 3) / 4 - paid_state);
  t.left_cents = std::max<std::int64_t>(0, t.required_federal_cents - paid_federal) +
                 std::max<std::int64_t>(0, t.state_cents - paid_state);
}

}  // namespace

tl::expected<Wages, std::string> wages_of_plan(std::span<const IncomeStream> streams,
                                               std::size_t people, std::int32_t year) {
  std::optional<std::uint64_t> owner;
  for (const auto& s : streams)
    if (wage_streams::active_in(s, year) && s.self_employed) {
      owner = s.person;
      break;
    }
  if (!owner && people == 1) owner = 0;
  __int128 wages = 0, owner_wages = 0, household_wages = 0;
  for (const auto& s : streams) {
    if (!wage_streams::active_in(s, year) || !wage_streams::is_wages(s)) continue;
    const __int128 annual = s.annual_cents;
    wages += at_least_zero(annual - s.contribution_cents - s.hsa_cents);
    const __int128 under_social_security = at_least_zero(annual - s.hsa_cents);
    household_wages += under_social_security;
    if (owner && s.person == *owner) owner_wages += under_social_security;
  }
  if (!in_range(wages) || !in_range(owner_wages) || !in_range(household_wages)) return too_large();
  return Wages{static_cast<std::int64_t>(wages), static_cast<std::int64_t>(owner_wages),
               static_cast<std::int64_t>(household_wages)};
}

tl::expected<std::optional<std::int64_t>, std::string> plan_profit(
    std::span<const IncomeStream> streams, std::int32_t year) {
  std::optional<__int128> sum;
  for (const auto& s : streams)
    if (wage_streams::active_in(s, year) && s.self_employed) sum = sum.value_or(0) + s.annual_cents;
  if (!sum) return std::optional<std::int64_t>();
  if (!in_range(*sum)) return too_large();
  return std::optional<std::int64_t>(static_cast<std::int64_t>(*sum));
}

OrderedJson to_json(const TaxOnProfit& t) {
  OrderedJson out = OrderedJson::object();
  out["profitCents"] = t.profit_cents;
  out["seTaxCents"] = t.se_tax_cents;
  out["federalCents"] = t.federal_cents;
  out["stateCents"] = t.state_cents;
  out["totalCents"] = t.total_cents;
  out["perQuarterCents"] = t.per_quarter_cents;
  out["nextFederalCents"] = t.next_federal_cents;
  out["nextStateCents"] = t.next_state_cents;
  out["leftCents"] = t.left_cents;
  out["householdFederalCents"] = t.household_federal_cents;
  out["requiredFederalCents"] = t.required_federal_cents;
  out["safeHarborUsed"] = t.safe_harbor_used;
  out["under1000"] = t.under_1000;
  return out;
}

tl::expected<TaxOnProfit, std::string> tax_on_profit(FilingStatus filing, std::string_view state,
                                                     const Wages& wages, std::int64_t profit) {
  if (!tax::amount_in_range(profit) || !tax::amount_in_range(wages.wages) ||
      !tax::amount_in_range(wages.owner_wages) || !tax::amount_in_range(wages.household_wages))
    return too_large();
  const std::int64_t p = std::max<std::int64_t>(0, profit);
  if (!tax::amount_in_range(wages.wages + p)) return too_large();
  const FederalTaxYear& federal = FederalTaxYear::y2026();
  const StateTaxYear& states = StateTaxYear::y2026();
  const auto unknown_state = [&] { return tl::unexpected("unknown state " + std::string(state)); };

  FederalIncome income;
  income.ordinary = wages.wages;
  const auto before = federal.income_tax(filing, income);
  const auto state_before = states.income_tax(state, filing, before.agi);
  if (!state_before) return unknown_state();

  const auto se = tax::federal::extras::self_employment_tax_in_household(
      federal, filing, p, wages.owner_wages, wages.household_wages);
  income.ordinary = wages.wages + p;
  income.adjustments = se.deductible_half;
  const auto without_qbi = federal.income_tax(filing, income);
  income.qbi_allowed =
      tax::federal::extras::qbi_deduction(filing, p - se.deductible_half, without_qbi.taxable);
  const auto after = federal.income_tax(filing, income);
  const auto state_after = states.income_tax(state, filing, after.agi);
  if (!state_after) return unknown_state();

  TaxOnProfit t;
  t.profit_cents = p;
  t.se_tax_cents = se.tax;
  t.federal_cents = std::max<std::int64_t>(0, after.total - before.total);
  t.state_cents = std::max<std::int64_t>(0, *state_after - *state_before);
  t.total_cents = t.se_tax_cents + t.federal_cents + t.state_cents;
  t.per_quarter_cents = (t.total_cents + 3) / 4;
  t.household_federal_cents = se.tax + after.total;
  t.required_federal_cents = se.tax + t.federal_cents;
  t.left_cents = t.total_cents;
  return t;
}

OrderedJson to_json(const PriorYearTax& prior) {
  OrderedJson out = OrderedJson::object();
  out["totalTaxCents"] = prior.total_tax_cents;
  out["agiCents"] = prior.agi_cents;
  return out;
}

tl::expected<PriorYearTax, std::string> prior_year_from_json(const Json& value) {
  if (value.is_array() && value.size() != 2)
    return tl::unexpected(fmt::format("invalid length {}, expected 2 elements", value.size()));
  auto r = fin_core::json::Record::from(value, {"totalTaxCents", "agiCents"});
  if (!r) return tl::unexpected(r.error());
  auto total = r->i64("totalTaxCents");
  if (!total) return tl::unexpected(total.error());
  auto agi = r->i64("agiCents");
  if (!agi) return tl::unexpected(agi.error());
  return PriorYearTax{*total, *agi};
}

tl::expected<std::optional<PriorYearTax>, std::string> read_prior_year(std::string_view text) {
  const auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (value->is_null()) return std::optional<PriorYearTax>();
  auto prior = prior_year_from_json(*value);
  if (!prior) return tl::unexpected(prior.error());
  return std::optional<PriorYearTax>(*prior);
}

int safe_harbor_rate(FilingStatus filing, const PriorYearTax& prior) {
  const std::int64_t step = filing == FilingStatus::MarriedSeparate ? 7'500'000 : 15'000'000;
  return prior.agi_cents > step ? 110 : 100;
}

TaxYear tax_year_on(Day today) {
  const std::int32_t year = fin_core::day::year_of(today);
  const auto last_year = tax::calendar::due_dates(year - 1);
  if (last_year && today <= (*last_year)[3])
    return TaxYear{year - 1, days_in(year - 1), days_in(year - 1)};
  const Day first = *fin_core::day::make_day(year, 1, 1);
  return TaxYear{year, days_in(year), static_cast<std::int32_t>((today - first).count() + 1)};
}

tl::expected<std::int64_t, std::string> yearly_profit(std::int64_t profit_so_far,
                                                      const TaxYear& year) {
  const __int128 scaled =
      static_cast<__int128>(profit_so_far) * year.days_in_year / std::max(1, year.days_counted);
  if (!in_range(scaled)) return too_large();
  return static_cast<std::int64_t>(scaled);
}

NextDue next_due(std::int32_t year, Day today) {
  const auto dates = tax::calendar::due_dates(year);
  if (!dates) return NextDue{today, 4};
  for (std::size_t i = 0; i < dates->size(); ++i)
    if ((*dates)[i] >= today) return NextDue{(*dates)[i], static_cast<int>(i + 1)};
  return NextDue{(*dates)[3], 4};
}

OrderedJson to_json(const QuarterlyEstimate& e) {
  OrderedJson out = OrderedJson::object();
  out["year"] = e.year;
  out["daysCounted"] = e.days_counted;
  out["profitSoFarCents"] = e.profit_so_far_cents;
  out["fromTransactions"] = to_json(e.from_transactions);
  out["fromPlan"] = e.from_plan ? to_json(*e.from_plan) : OrderedJson(nullptr);
  out["wagesCents"] = e.wages_cents;
  out["nextDue"] = fin_core::day::format_day(e.next_due);
  out["nextPayment"] = e.next_payment;
  out["paidFederalCents"] = e.paid_federal_cents;
  out["paidStateCents"] = e.paid_state_cents;
  out["withheldFederalCents"] =
      e.withheld_federal_cents ? OrderedJson(*e.withheld_federal_cents) : OrderedJson(nullptr);
  out["priorYear"] = e.prior_year ? to_json(*e.prior_year) : OrderedJson(nullptr);
  out["safeHarborRate"] =
      e.safe_harbor_rate ? OrderedJson(*e.safe_harbor_rate) : OrderedJson(nullptr);
  out["stateIsEstimate"] = e.state_is_estimate;
  return out;
}

tl::expected<QuarterlyEstimate, std::string> estimate(const Inputs& in) {
  const TaxYear year = tax_year_on(in.today);
  const auto profit = yearly_profit(in.profit_so_far, year);
  if (!profit) return tl::unexpected(profit.error());
  const auto wages = wages_of_plan(in.streams, in.people, year.year);
  if (!wages) return tl::unexpected(wages.error());
  auto from_transactions = tax_on_profit(in.filing, in.state, *wages, *profit);
  if (!from_transactions) return tl::unexpected(from_transactions.error());
  const auto plan = plan_profit(in.streams, year.year);
  if (!plan) return tl::unexpected(plan.error());
  std::optional<TaxOnProfit> from_plan;
  if (*plan) {
    auto t = tax_on_profit(in.filing, in.state, *wages, **plan);
    if (!t) return tl::unexpected(t.error());
    from_plan = *t;
  }

  QuarterlyEstimate out;
  out.year = year.year;
  out.days_counted = year.days_counted;
  out.profit_so_far_cents = in.profit_so_far;
  out.wages_cents = wages->wages;
  const NextDue due = next_due(year.year, in.today);
  out.next_due = due.day;
  out.next_payment = due.number;
  out.paid_federal_cents = in.paid_federal_cents;
  out.paid_state_cents = in.paid_state_cents;
  out.withheld_federal_cents =
      wages->wages == 0 ? std::optional<std::int64_t>(0) : in.withheld_by_check;
  out.prior_year = in.prior;
  std::optional<__int128> safe_harbor;
  if (in.prior) {
    out.safe_harbor_rate = safe_harbor_rate(in.filing, *in.prior);
    safe_harbor = *out.safe_harbor_rate * at_least_zero(in.prior->total_tax_cents) / 100;
  }
  settle(*from_transactions, due.number, in.paid_federal_cents, in.paid_state_cents,
         out.withheld_federal_cents, safe_harbor);
  out.from_transactions = *from_transactions;
  if (from_plan) {
    settle(*from_plan, due.number, in.paid_federal_cents, in.paid_state_cents,
           out.withheld_federal_cents, safe_harbor);
    out.from_plan = *from_plan;
  }
  const auto* rules = StateTaxYear::y2026().rules(in.state);
  out.state_is_estimate = rules != nullptr && rules->approximate;
  return out;
}

}  // namespace fin_plan::quarterly
