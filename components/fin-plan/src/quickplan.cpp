// quickplan.cpp: the plan result, the short-form quick plan and the engine's front ends.
#include "fin_plan/quickplan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "cents.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/scenario.hpp"
#include "fin_plan/tax/federal/extras.hpp"
#include "json_numbers.hpp"

namespace fin_plan::quickplan {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_core::json::Record;

// Bounds applied by clamp_runs where a run count is about to be used; reading a request doesn't
// enforce them.
constexpr std::uint64_t kFewestRuns = 10;
constexpr std::uint64_t kMostRuns = 5000;
constexpr std::uint64_t kDefaultRuns = 500;
// compare_mixes takes this many shares at most and leaves later ones out without an error.
constexpr std::size_t kMostMixes = 8;

// Self-employed saving limits of 2026.
constexpr std::int64_t kDeferral = 2450000;
// Cents, like the other limits here: 7200000 is $72,000. This caps deferral and employer share
// together, while the catch-up amounts are added on top of it in self_employed_limits.
constexpr std::int64_t kTotalLimit = 7200000;
constexpr std::int64_t kCatchUp = 800000;
constexpr std::int64_t kCatchUp60To63 = 1125000;
// Applied to earnings after the deductible half of self-employment tax has been taken off, not to
// the stream's gross amount.
constexpr double kEmployerShare = 0.2;

// The order matters twice: a request may be a JSON array whose elements follow this sequence, and
// the optional keys must stay last so that a short array can drop them. A new required key belongs
// before `picks`, with kRequiredKeys raised to match.
constexpr std::array<std::string_view, 15> kRequestKeys{"currentYear",
                                                        "age",
                                                        "retireAge",
                                                        "filing",
                                                        "state",
                                                        "salaryCents",
                                                        "contributionCents",
                                                        "spendingCents",
                                                        "cashCents",
                                                        "taxableCents",
                                                        "traditionalCents",
                                                        "rothCents",
                                                        "ssAnnualCents",
                                                        "picks",
                                                        "runs"};
// Counts the leading keys from `currentYear` to `ssAnnualCents`. The remaining two, `picks` and
// `runs`, have fallbacks in read_picks and read_runs.
constexpr std::size_t kRequiredKeys = 13;

// Out-of-range counts are moved to the nearest bound instead of being refused: 3 becomes 10 and
// 9000 becomes 5000.
std::uint64_t clamp_runs(std::uint64_t runs) {
  return std::clamp(runs, kFewestRuns, kMostRuns);
}

// A missing or null `runs` gives the default, but a value of the wrong kind is an error. Size
// isn't judged here: 1000000 is accepted and later cut to 5000 by clamp_runs.
tl::expected<std::uint64_t, std::string> read_runs(const Record& r) {
  const Json* v = r.get("runs");
  if (v == nullptr || v->is_null()) return kDefaultRuns;
  // The unsigned test has to come first, because the JSON library's is_number_integer is also true
  // for unsigned values. What reaches the next branch is stored as signed, such as a parsed -5,
  // and the message quotes it.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    return tl::unexpected(
        fmt::format("invalid value for field `runs`: {}, expected an unsigned 64-bit whole number",
                    v->get<std::int64_t>()));
  }
  // Fractions, text, booleans and containers end up here, so 500.0 is refused although its value
  // is whole.
  return tl::unexpected(
      std::string("invalid type for field `runs`: expected an unsigned 64-bit whole number"));
}

// A missing or null map means no picks, the same as an empty one. A single label that isn't text
// refuses the whole map, so a caller never gets part of it.
tl::expected<params::Picks, std::string> read_picks(const Record& r) {
  params::Picks picks;
  const Json* v = r.get("picks");
  if (v == nullptr || v->is_null()) return picks;
  const auto refused = [] {
    return tl::unexpected(
        std::string("invalid type for field `picks`: expected a map from text to text"));
  };
  if (!v->is_object()) return refused();
  for (const auto& [name, label] : v->items()) {
    if (!label.is_string()) return refused();
    picks.insert_or_assign(name, label.get<std::string>());
  }
  return picks;
}

// NaN needs its own case since std::clamp compares with `<`, which is false for NaN, and would
// hand the NaN straight back. With bounds 0.5 and 0.99, NaN gives 0.5 and 1.5 gives 0.99.
double clamp_share(double share, double low, double high) {
  return std::isnan(share) ? low : std::clamp(share, low, high);
}

// Shared by roth_explore and tax_plan_search so both accept the same ages: 45 is treated as 50 and
// 100 as 90.
std::int32_t clamp_until_age(std::int32_t age) {
  return std::clamp(age, 50, 90);
}

}  // namespace

// Accepts an object or a positional array and reads fields in key order, stopping at the first
// failure, so a request with several bad fields reports the earliest. Only the form is checked
// here; whether ages and amounts make sense is left to plan_of and the engine's refusal.
tl::expected<QuickPlanRequest, std::string> request_from_json(const Json& value) {
  if (!value.is_object() && !value.is_array()) {
    return tl::unexpected(fin_core::json::invalid_type(value, "struct QuickPlanRequest"));
  }
  // Arrays of 13, 14 or 15 elements pass; 12 or 16 are refused. The test is limited to arrays
  // because an object's size says nothing about which keys it has.
  if (value.is_array() && (value.size() < kRequiredKeys || value.size() > kRequestKeys.size())) {
    return tl::unexpected(
        fmt::format("invalid length {}, expected struct QuickPlanRequest with {} elements",
                    value.size(), kRequestKeys.size()));
  }
  auto record =
      Record::from(value, std::vector<std::string_view>(kRequestKeys.begin(), kRequestKeys.end()));
  if (!record) return tl::unexpected(record.error());
  const Record& r = *record;
  QuickPlanRequest q;
  // Writes the target only after a successful read, so a failed key leaves the field as it was and
  // the error goes up to the caller.
  const auto i32 = [&](std::string_view key, std::int32_t& out) -> tl::expected<void, std::string> {
    auto v = read_i32(r, key);
    if (!v) return tl::unexpected(v.error());
    out = *v;
    return {};
  };
  if (auto ok = i32("currentYear", q.current_year); !ok) return tl::unexpected(ok.error());
  if (auto ok = i32("age", q.age); !ok) return tl::unexpected(ok.error());
  if (auto ok = i32("retireAge", q.retire_age); !ok) return tl::unexpected(ok.error());
  auto filing_value = r.value("filing");
  if (!filing_value) return tl::unexpected(filing_value.error());
  auto filing = tax::federal::filing_from_json(*filing_value);
  if (!filing) return tl::unexpected(filing.error());
  q.filing = *filing;
  auto state = r.str("state");
  if (!state) return tl::unexpected(state.error());
  q.state = std::move(*state);
  // Pairs each key with the address of its field in `q`, so `q` must stay in place until the loop
  // ends. Table order is also the order in which errors are found; keep it in step with
  // kRequestKeys.
  const std::pair<std::string_view, std::int64_t*> money[] = {
      {"salaryCents", &q.salary_cents},     {"contributionCents", &q.contribution_cents},
      {"spendingCents", &q.spending_cents}, {"cashCents", &q.cash_cents},
      {"taxableCents", &q.taxable_cents},   {"traditionalCents", &q.traditional_cents},
      {"rothCents", &q.roth_cents},         {"ssAnnualCents", &q.ss_annual_cents},
  };
  for (const auto& [key, out] : money) {
    auto v = r.i64(key);
    if (!v) return tl::unexpected(v.error());
    *out = *v;
  }
  auto picks = read_picks(r);
  if (!picks) return tl::unexpected(picks.error());
  q.picks = std::move(*picks);
  auto runs = read_runs(r);
  if (!runs) return tl::unexpected(runs.error());
  q.runs = *runs;
  return q;
}

// OrderedJson keeps insertion order, so the order of these assignments is the order of keys in the
// output.
OrderedJson to_json(const YearPoint& p) {
  OrderedJson out = OrderedJson::object();
  out["year"] = p.year;
  out["age"] = p.age;
  out["balanceCents"] = p.balance_cents;
  out["spendingCents"] = p.spending_cents;
  out["taxesCents"] = p.taxes_cents;
  out["p10Cents"] = p.p10_cents;
  out["p50Cents"] = p.p50_cents;
  out["p90Cents"] = p.p90_cents;
  out["agiCents"] = p.agi_cents;
  out["incomeTaxCents"] = p.income_tax_cents;
  // JSON has no NaN or infinity, so a rate that isn't finite goes out as null.
  out["marginalRate"] = finite_or_null(p.marginal_rate);
  out["earnedCents"] = p.earned_cents;
  out["socialSecurityCents"] = p.social_security_cents;
  out["withdrawalsCents"] = p.withdrawals_cents;
  out["rmdCents"] = p.rmd_cents;
  out["medicareCents"] = p.medicare_cents;
  return out;
}

OrderedJson to_json(const HistogramBin& b) {
  OrderedJson out = OrderedJson::object();
  out["fromCents"] = b.from_cents;
  out["toCents"] = b.to_cents;
  out["count"] = b.count;
  return out;
}

OrderedJson to_json(const SelfEmployedLimit& l) {
  OrderedJson out = OrderedJson::object();
  out["label"] = l.label;
  out["netEarningsCents"] = l.net_earnings_cents;
  out["solo401kCents"] = l.solo401k_cents;
  out["sepIraCents"] = l.sep_ira_cents;
  out["savingCents"] = l.saving_cents;
  return out;
}

// Builds the whole reply from the smaller to_json overloads. Keys are present even when there is
// no value, so a reader can tell null from a missing field.
OrderedJson to_json(const QuickPlanResult& r) {
  // The unqualified to_json call is resolved for each item type, which lets one lambda serve
  // years, bins, milestones, alerts and limits. An empty vector becomes an empty array, not null.
  const auto list = [](const auto& items) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : items) out.push_back(to_json(item));
    return out;
  };
  OrderedJson out = OrderedJson::object();
  out["successRate"] = finite_or_null(r.success_rate);
  // A default-built OrderedJson is null, which here means the projection reports no depletion
  // year.
  out["depletedYear"] = r.depleted_year ? OrderedJson(*r.depleted_year) : OrderedJson();
  out["p10Cents"] = r.p10_cents;
  out["p50Cents"] = r.p50_cents;
  out["p90Cents"] = r.p90_cents;
  out["years"] = list(r.years);
  out["histogram"] = list(r.histogram);
  out["runs"] = r.runs;
  out["seed"] = r.seed;
  out["realReturn"] = finite_or_null(r.real_return);
  out["volatility"] = finite_or_null(r.volatility);
  out["horizonAge"] = r.horizon_age;
  out["ssClaimAge"] = r.ss_claim_age;
  out["milestones"] = list(r.milestones);
  out["legacy"] = estate::to_json(r.legacy);
  out["alerts"] = list(r.alerts);
  out["selfEmployedLimits"] = list(r.self_employed_limits);
  return out;
}

// Joins the fixed projection with the simulated bands by index, not by year, so both spans must
// start at the same year and advance together.
std::vector<YearPoint> year_points(std::span<const projection::YearRow> rows,
                                   std::span<const montecarlo::Band> bands) {
  std::vector<YearPoint> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const projection::YearRow& row = rows[i];
    YearPoint p;
    p.year = row.year;
    p.age = row.age;
    p.balance_cents = row.end_balance;
    p.spending_cents = row.spending;
    p.taxes_cents = row.taxes;
    // When there are fewer bands than rows, the leftover rows use their own end balance for all
    // three percentiles, so a chart shows a zero-width band there. With 30 rows and 28 bands this
    // affects the last two.
    if (i < bands.size()) {
      p.p10_cents = bands[i].p10;
      p.p50_cents = bands[i].p50;
      p.p90_cents = bands[i].p90;
    } else {
      p.p10_cents = p.p50_cents = p.p90_cents = row.end_balance;
    }
    p.agi_cents = row.agi;
    p.income_tax_cents = row.income_tax;
    p.marginal_rate = row.marginal_rate;
    p.earned_cents = row.earned;
    p.social_security_cents = row.social_security;
    p.withdrawals_cents = row.withdrawals;
    p.rmd_cents = row.rmd;
    p.medicare_cents = row.medicare;
    out.push_back(p);
  }
  return out;
}

// Gives one entry for each self-employed stream active in the plan's start year, in stream order.
// Streams are weighed one at a time, without regard to the owner's other income.
std::vector<SelfEmployedLimit> self_employed_limits(const projection::PlanInput& input,
                                                    const tax::federal::FederalTaxYear& year) {
  std::vector<SelfEmployedLimit> out;
  for (const projection::IncomeStream& s : input.streams) {
    // Both ends of the stream's range count as active, so a stream running from 2026 to 2026 is
    // included when the plan starts in 2026.
    if (!s.self_employed || input.start_year < s.first_year || input.start_year > s.last_year) {
      continue;
    }
    // The age reached during the start year, whatever the birthday. A stream whose owner index
    // matches no person falls back to 40, which is below the catch-up ages, so it gets the plain
    // limits.
    const std::int64_t age = s.owner < input.people.size()
                                 ? static_cast<std::int64_t>(input.start_year) -
                                       fin_core::day::year_of(input.people[s.owner].birth)
                                 : 40;
    const std::int64_t half = tax::federal::extras::self_employment_tax_in_household(
                                  year, input.filing, cents::for_tax(s.amount), 0, 0)
                                  .deductible_half;
    // The floor at zero keeps a loss or a tiny amount from producing a negative limit further
    // down.
    const std::int64_t earnings = std::max<std::int64_t>(cents::sub(s.amount, half), 0);
    // The higher amount covers ages 60 to 63 only: 59 gets 800000, 61 gets 1125000 and 64 goes
    // back to 800000. The narrower range has to be tested first, as those ages also satisfy the
    // test for 50.
    const std::int64_t catch_up = age >= 60 && age <= 63 ? kCatchUp60To63
                                  : age >= 50            ? kCatchUp
                                                         : 0;
    const std::int64_t employer = cents::round(kEmployerShare * static_cast<double>(earnings));
    SelfEmployedLimit l;
    l.label = s.name;
    l.net_earnings_cents = s.amount;
    // The smallest of three ceilings wins: the earnings themselves, the total limit, and employer
    // share plus deferral, the last two raised by the catch-up. With earnings of 10000000 the
    // employer share is 2000000, so at 45 the result is min(10000000, 7200000, 4450000) = 4450000,
    // and at 61 it is min(10000000, 8325000, 5575000) = 5575000.
    l.solo401k_cents =
        std::min({earnings, catch_up + kTotalLimit, cents::add(employer, catch_up + kDeferral)});
    // Employer money alone counts here, so neither deferral nor catch-up applies. Earnings of
    // 10000000 allow 2000000, and the total limit takes over once earnings pass 36000000.
    l.sep_ira_cents = std::min(employer, kTotalLimit);
    l.saving_cents = s.contribution;
    out.push_back(std::move(l));
  }
  return out;
}

// The full path for a plan: refuse bad input, run the projection and simulation through
// scenario::run_inner, then derive the extras from both. The figures mix two sources: rows and
// depletion year come from the single projection, while success rate, percentiles, bands and
// histogram come from the simulated runs.
tl::expected<QuickPlanResult, std::string> run_plan(const projection::PlanInput& input,
                                                    const params::Picks& picks, std::uint64_t runs,
                                                    compute::Pool& pool) {
  // Runs before any simulation work, so a refused plan costs nothing on the pool. The other
  // pool-based front ends below begin the same way.
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  const std::uint64_t clamped = clamp_runs(runs);
  // The seed is a constant, so repeated calls with the same plan draw from the same starting
  // point. It is also returned in the result.
  auto scenario = scenario::run_inner(input, params::Assumptions::defaults(), picks, clamped, kSeed,
                                      true, pool);
  if (!scenario) return tl::unexpected(scenario.error().text());
  const projection::Projection& projected = scenario->projection;
  const projection::ProjectionSummary& end = projected.summary;
  const montecarlo::MonteCarloResult& mc = scenario->monte_carlo;

  QuickPlanResult out;
  // Milestones and legacy have to be filled before the alerts, because alerts::find reads the
  // milestone list and the estate tax from `out`. Moving these lines down would give it empty
  // values.
  out.milestones = milestones::find(input, projected, scenario->real_return);
  out.legacy = estate::legacy(input.filing, end.cash, end.taxable, end.traditional, end.roth);
  out.alerts = alerts::find({end.depleted_year(), out.milestones, mc.success_rate,
                             out.legacy.estate_tax_cents, input.start_year});
  out.years = year_points(projected.rows, mc.bands);
  for (const auto& bin : mc.histogram) out.histogram.push_back({bin.from, bin.to, bin.count});
  out.self_employed_limits = self_employed_limits(input, tax::federal::FederalTaxYear::y2026());
  out.success_rate = mc.success_rate;
  out.depleted_year = end.depleted_year();
  out.p10_cents = mc.p10;
  out.p50_cents = mc.p50;
  out.p90_cents = mc.p90;
  out.runs = mc.runs;
  out.seed = kSeed;
  out.real_return = scenario->real_return;
  out.volatility = scenario->volatility;
  out.horizon_age = scenario->horizon_age;
  out.ss_claim_age = scenario->claim_age;
  return out;
}

// Turns the short form into a full one-person plan, filling what the request doesn't ask for with
// fixed values: a mid-June birthday, a gain share of 0.3 and a horizon age of 95. Picks and runs
// aren't part of the plan; run passes them on separately.
tl::expected<projection::PlanInput, std::string> plan_of(const QuickPlanRequest& req) {
  // Equal ages are allowed and describe someone already retired. The check also guarantees that
  // the salary's last year below is never earlier than the year before it starts.
  if (req.retire_age < req.age) {
    return tl::unexpected(std::string("Retirement age must be at or after your current age."));
  }
  // Widened to 64 bits because two 32-bit values can overflow when subtracted, for example a year
  // near the minimum less a positive age. The range test then protects the cast to int.
  const std::int64_t birth_year = static_cast<std::int64_t>(req.current_year) - req.age;
  const auto birth =
      birth_year < std::numeric_limits<int>::min() || birth_year > std::numeric_limits<int>::max()
          ? std::nullopt
          : fin_core::day::make_day(static_cast<int>(birth_year), 6, 15);
  // Covers both a birth year that doesn't fit an int and one make_day won't turn into a date.
  if (!birth) return tl::unexpected(std::string("bad age"));
  projection::PlanInput plan;
  plan.people.push_back({"you", "You", *birth, false});
  plan.filing = req.filing;
  plan.state = req.state;
  // Converts ASCII letters alone, independent of locale, so "ca" becomes "CA" and other characters
  // stay as they are.
  for (char& c : plan.state) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Without a working year there is no stream: with equal ages the last year would fall before the
  // first, such as 2025 against 2026. A zero or negative salary is also left out, and its
  // contribution with it.
  if (req.salary_cents >= 1 && req.retire_age > req.age) {
    projection::IncomeStream salary;
    salary.name = "Salary";
    salary.owner = 0;
    salary.amount = req.salary_cents;
    // Saving can't exceed pay, so a contribution of 3000000 on a salary of 2000000 is cut to
    // 2000000.
    salary.contribution = std::min(req.contribution_cents, req.salary_cents);
    salary.first_year = req.current_year;
    // The range is inclusive, hence the minus one. At 40 in 2026 and retiring at 65, work runs
    // through 2026 + 65 - 40 - 1 = 2050, and 2051 is the first year without salary. The sum is
    // done in 64 bits before year32 narrows it.
    salary.last_year =
        cents::year32(static_cast<std::int64_t>(req.current_year) + req.retire_age - req.age - 1);
    plan.streams.push_back(std::move(salary));
  }
  // With no amount the list stays empty, which ss_explore treats as an error and not as a benefit
  // of zero.
  if (req.ss_annual_cents >= 1) plan.social_security.push_back({0, req.ss_annual_cents, 67});
  plan.cash = req.cash_cents;
  plan.taxable = req.taxable_cents;
  plan.taxable_gain_share = 0.3;
  plan.traditional = req.traditional_cents;
  plan.roth = req.roth_cents;
  plan.spending = req.spending_cents;
  plan.start_year = req.current_year;
  plan.horizon_age = 95;
  return plan;
}

// The short form joins the normal path here: plan_of supplies the plan, and run_plan does its own
// refusal check and clamping, so neither is repeated.
tl::expected<QuickPlanResult, std::string> run(const QuickPlanRequest& req, compute::Pool& pool) {
  auto plan = plan_of(req);
  if (!plan) return tl::unexpected(plan.error());
  return run_plan(*plan, req.picks, req.runs, pool);
}

// Adds the worst windows to the engine's result, and compare_mixes depends on that list being
// filled. The parameter checks are left to backtest::run. Inside this function `backtest::` still
// names the namespace, since lookup before `::` ignores functions.
tl::expected<backtest::BacktestResult, std::string> backtest(const projection::PlanInput& input,
                                                             const params::Picks& picks,
                                                             double stock_share) {
  auto result = backtest::run(input, picks, stock_share);
  if (result) result->worst = backtest::worst_windows(result->windows);
  return result;
}

// Backtests the same plan once for each stock share and keeps one summary row for each, in the
// order given. The first failure drops the rows already built, so a caller gets a full comparison
// or an error. No shares gives an empty list.
tl::expected<std::vector<backtest::MixRow>, std::string> compare_mixes(
    const projection::PlanInput& input, const params::Picks& picks,
    std::span<const double> shares) {
  std::vector<backtest::MixRow> out;
  for (const double share : shares.first(std::min(shares.size(), kMostMixes))) {
    const auto result = backtest(input, picks, share);
    if (!result) return tl::unexpected(result.error());
    // Guards the front() call and the median index below, which would both be undefined on empty
    // vectors.
    if (result->windows.empty() || result->worst.empty()) {
      return tl::unexpected(std::string("No history windows to compare."));
    }
    backtest::MixRow row;
    row.stock_share = share;
    row.success_rate = result->success_rate;
    row.worst_year = result->worst.front();
    std::vector<std::int64_t> finals;
    for (const auto& w : result->windows) {
      finals.push_back(w.final_cents);
      // Finds the worst window again by its start year to get its final balance. A shortfall is
      // shown as zero; the median below has no such floor.
      if (w.start_year == row.worst_year)
        row.worst_final_cents = std::max<std::int64_t>(w.final_cents, 0);
    }
    std::sort(finals.begin(), finals.end());
    // For an even count this takes the upper of the two middle values, not their mean: with four
    // windows it is index 2, the third smallest. The sort above is what makes the index a median.
    row.median_final_cents = finals[finals.size() / 2];
    out.push_back(row);
  }
  return out;
}

// Resamples blocks of past returns instead of drawing from a model. The plan is resolved with the
// picks first and the simulation gets that resolved input, not the caller's.
tl::expected<backtest::BootstrapResult, std::string> bootstrap(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t block_years,
    std::uint64_t runs, double stock_share, compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  const auto resolved = scenario::resolve_with(input, params::Assumptions::defaults(), picks, true);
  if (!resolved) return tl::unexpected(resolved.error().text());
  const auto& history = backtest::history();
  const std::vector<double> real = backtest::blended_returns(history, stock_share);
  const std::uint64_t clamped = clamp_runs(runs);
  // A block of 0 is raised to 1, and a longer one is cut to the length of the history, so a block
  // can't ask for more years than exist.
  const std::uint64_t block =
      block_years == 0 ? 1 : std::min<std::uint64_t>(block_years, history.size());
  const montecarlo::MonteCarloResult mc = montecarlo::run_bootstrap(
      resolved->input, real, static_cast<std::size_t>(block), clamped, kSeed, pool);
  // Reports the clamped run count and block length, so the caller sees what was used and not what
  // was asked for.
  return backtest::BootstrapResult{mc.success_rate, mc.p10, mc.p50,     mc.p90,
                                   clamped,         block,  stock_share};
}

// Uses a fixed 300 runs, so clamp_runs plays no part. The target is kept between 0.5 and 0.99,
// which means a request for certainty is answered at 99%.
tl::expected<safespend::SafeSpendResult, std::string> safe_spend(const projection::PlanInput& input,
                                                                 const params::Picks& picks,
                                                                 double target,
                                                                 compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  auto result = safespend::safe_spend(input, params::Assumptions::defaults(), picks, 300, kSeed,
                                      clamp_share(target, 0.5, 0.99), pool);
  if (!result) return tl::unexpected(result.error().text());
  return *result;
}

tl::expected<ss::SsExplore, std::string> ss_explore(const projection::PlanInput& input,
                                                    const params::Picks& picks,
                                                    compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  // Checked after the general refusal, so a plan that is wrong in other ways reports that first.
  if (input.social_security.empty()) {
    return tl::unexpected(std::string("Add a Social Security amount for someone first."));
  }
  auto result = ss::explore(input, params::Assumptions::defaults(), picks, 200, kSeed, pool);
  if (!result) return tl::unexpected(result.error().text());
  // `*result` is an lvalue, so without the move its contents would be copied into the returned
  // value.
  return std::move(*result);
}

// Tries the options that roth::standard_options builds for this plan up to the clamped age, giving
// each call the same run count and seed.
tl::expected<std::vector<roth::RothOutcome>, std::string> roth_explore(
    const projection::PlanInput& input, const params::Picks& picks, std::int32_t until_age,
    compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  auto result = roth::explore(input, params::Assumptions::defaults(), picks, 200, kSeed,
                              roth::standard_options(input, clamp_until_age(until_age)), pool);
  if (!result) return tl::unexpected(result.error().text());
  return std::move(*result);
}

// Takes the same age limit as roth_explore but uses 100 runs where that one uses 200, so figures
// from the two needn't match exactly.
tl::expected<roth::TaxPlanSearch, std::string> tax_plan_search(const projection::PlanInput& input,
                                                               const params::Picks& picks,
                                                               std::int32_t until_age,
                                                               compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  auto result = roth::tax_plan_search(input, params::Assumptions::defaults(), picks, 100, kSeed,
                                      clamp_until_age(until_age), pool);
  if (!result) return tl::unexpected(result.error().text());
  return std::move(*result);
}

}  // namespace fin_plan::quickplan
