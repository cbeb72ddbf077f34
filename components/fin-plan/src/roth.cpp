// roth.cpp: the standard conversion options, their comparison and the tax-plan search.
#include "fin_plan/roth.hpp"

#include <algorithm>

#include "cents.hpp"
#include "fin_plan/scenario.hpp"
#include "fin_plan/ss.hpp"
#include "json_numbers.hpp"

namespace fin_plan::roth {

namespace {

using fin_core::json::OrderedJson;
using projection::RothConversion;
using projection::WithdrawalOrder;

// Compares Roth conversion choices by running one plan under each of them, then widens the
// comparison to withdrawal orders. standard_options builds the choices, explore runs a scenario
// for each and condenses it to one outcome, and tax_plan_search calls explore once per order,
// filters the rows and ranks them. Every run gets the same seed and run count, so rows differ by
// the plan and not by the draw. The label here is also a key: tax_plan_search finds the user's
// present plan by it, so no other option may carry the same text.
constexpr const char* kNoConversions = "No conversions";

}  // namespace

OrderedJson to_json(const RothOutcome& r) {
  OrderedJson out = OrderedJson::object();
  out["label"] = r.label;
  out["convertedCents"] = r.converted_cents;
  out["lifetimeTaxCents"] = r.lifetime_tax_cents;
  out["finalBalanceCents"] = r.final_balance_cents;
  out["legacyCents"] = r.legacy_cents;
  out["successRate"] = finite_or_null(r.success_rate);
  // The key is written either way, with an empty value when the money never runs out.
  out["depletedYear"] = r.depleted_year ? OrderedJson(*r.depleted_year) : OrderedJson();
  return out;
}

OrderedJson to_json(const TaxPlanRow& r) {
  OrderedJson out = OrderedJson::object();
  out["withdrawalOrder"] = projection::order_text(r.withdrawal_order);
  out["conversion"] = r.conversion;
  out["lifetimeTaxCents"] = r.lifetime_tax_cents;
  out["legacyCents"] = r.legacy_cents;
  out["successRate"] = finite_or_null(r.success_rate);
  out["current"] = r.current;
  return out;
}

OrderedJson to_json(const TaxPlanSearch& s) {
  OrderedJson out = OrderedJson::object();
  OrderedJson rows = OrderedJson::array();
  for (const TaxPlanRow& r : s.rows) rows.push_back(to_json(r));
  out["rows"] = std::move(rows);
  out["tried"] = s.tried;
  return out;
}

// The conversion window opens the year after the last income stream ends, or in start_year if that
// is later, and closes in the year the first person reaches stop_age. With a start in 2025 at age
// 60, a stream ending in 2030 and a stop_age of 73, it runs from 2031 to 2025 + 73 - 60 = 2038.
std::vector<RothOption> standard_options(const projection::PlanInput& input,
                                         std::int32_t stop_age) {
  std::int64_t first = input.start_year;
  if (!input.streams.empty()) {
    // The years are held in 64 bits so that adding 1 to the largest 32-bit year cannot overflow.
    std::int64_t last = input.streams.front().last_year;
    for (const auto& s : input.streams) last = std::max<std::int64_t>(last, s.last_year);
    first = std::max(first, last + 1);
  }
  const std::int64_t age =
      input.people.empty() ? 0 : projection::age_at_year_end(input.people[0], input.start_year);
  const std::int64_t last = static_cast<std::int64_t>(input.start_year) + stop_age - age;
  const auto conversion = [&](RothConversion::Kind kind, double rate) {
    RothConversion c;
    c.kind = kind;
    c.rate = rate;
    c.first_year = cents::year32(first);
    c.last_year = cents::year32(last);
    return c;
  };
  return {
      {std::nullopt, kNoConversions},
      {conversion(RothConversion::Kind::FillBracket, 0.12), "Fill the 12% bracket"},
      {conversion(RothConversion::Kind::FillBracket, 0.22), "Fill the 22% bracket"},
      {conversion(RothConversion::Kind::FillBracket, 0.24), "Fill the 24% bracket"},
      {conversion(RothConversion::Kind::BelowIrmaa, 0), "Stay under the Medicare surcharge"},
  };
}

// Returns one outcome per option, in the order given. The first run that fails ends the call with
// its error, and the outcomes gathered so far are dropped.
tl::expected<std::vector<RothOutcome>, params::ParamError> explore(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed,
    const std::vector<RothOption>& options, compute::Pool& pool) {
  std::vector<RothOutcome> out;
  for (const RothOption& option : options) {
    projection::PlanInput plan = input;
    plan.roth_conversion = option.conversion;
    // The true makes run_inner apply the picked claiming age to every Social Security record.
    const auto run = scenario::run_inner(plan, assumptions, picks, runs, seed, true, pool);
    if (!run) return tl::unexpected(run.error());
    RothOutcome row;
    row.label = option.label;
    // Conversions, taxes and balances come from the constant-return projection, while the success
    // rate comes from the Monte Carlo runs.
    for (const auto& r : run->projection.rows) {
      row.converted_cents = cents::add(row.converted_cents, r.conversion);
      row.lifetime_tax_cents = cents::add(row.lifetime_tax_cents, r.taxes);
    }
    const auto& rows = run->projection.rows;
    row.final_balance_cents = rows.empty() ? 0 : rows.back().end_balance;
    row.legacy_cents = ss::after_tax_legacy(run->projection.summary);
    row.success_rate = run->monte_carlo.success_rate;
    row.depleted_year = run->projection.summary.depleted_year();
    out.push_back(std::move(row));
  }
  return out;
}

tl::expected<TaxPlanSearch, params::ParamError> tax_plan_search(
    const projection::PlanInput& input, const params::Assumptions& assumptions,
    const params::Picks& picks, std::uint64_t runs, std::uint64_t seed, std::int32_t stop_age,
    compute::Pool& pool) {
  // Built once from the caller's input, because the window depends on years, streams and people
  // but not on the withdrawal order.
  const std::vector<RothOption> options = standard_options(input, stop_age);
  TaxPlanSearch out;
  std::vector<TaxPlanRow> rows;
  for (const WithdrawalOrder order : {WithdrawalOrder::Standard, WithdrawalOrder::TraditionalFirst,
                                      WithdrawalOrder::RothFirst, WithdrawalOrder::Blended}) {
    projection::PlanInput plan = input;
    plan.withdrawal_order = order;
    const auto outcomes = explore(plan, assumptions, picks, runs, seed, options, pool);
    if (!outcomes) return tl::unexpected(outcomes.error());
    for (const RothOutcome& o : *outcomes) {
      // At most one row is current: the one with the caller's own order and no conversions.
      rows.push_back({order, o.label, o.lifetime_tax_cents, o.legacy_cents, o.success_rate,
                      order == input.withdrawal_order && o.label == kNoConversions});
    }
  }
  // Counted before the filter, so four orders with five options give 20 however few rows are
  // returned.
  out.tried = rows.size();
  const auto current =
      std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.current; });
  // Without a current row the baseline is 0, and the cutoff below then passes any rate from -0.02
  // up.
  const double baseline = current == rows.end() ? 0.0 : current->success_rate;
  for (const TaxPlanRow& r : rows) {
    // Rows may be up to two points less likely to succeed than the current plan: a baseline of
    // 0.90 keeps 0.89 and drops 0.87. The current row is kept even if its rate is not a number.
    if (r.current || r.success_rate >= baseline - 0.02) out.rows.push_back(r);
  }
  // Lowest lifetime tax comes first, a tie goes to the larger legacy, and full ties stay in the
  // order they were run.
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const TaxPlanRow& a, const TaxPlanRow& b) {
    if (a.lifetime_tax_cents != b.lifetime_tax_cents) {
      return a.lifetime_tax_cents < b.lifetime_tax_cents;
    }
    return a.legacy_cents > b.legacy_cents;
  });
  return out;
}

}  // namespace fin_plan::roth
