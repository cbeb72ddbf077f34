// futures.cpp: the simulated futures, their ranking, groups, detail and story.
#include "fin_plan/futures.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "cents.hpp"
#include "fin_plan/scenario.hpp"
#include "json_numbers.hpp"

namespace fin_plan::futures {

namespace {

using fin_core::json::OrderedJson;

// Runs a Monte Carlo simulation of a plan and presents it in two ways: a ranked, grouped view of
// all the futures, and a year-by-year account of one future with a plain-language story. Both
// start from simulate, which checks the plan, resolves its assumptions and runs the trials, and
// both rank trials with order and describe them with summary. Trial numbers shown to the user
// start at 1, while group members and the best, median and worst markers are positions in the
// ranked list, counted from 0.
constexpr std::uint64_t kFewestRuns = 100;
constexpr std::uint64_t kMostRuns = 2000;
// Shared by early_mean and the story's wording, so the quoted number of years and the average stay
// in step.
constexpr std::size_t kEarlyYears = 10;

// An unset value still gets its key in the output, holding a default-constructed JSON value
// instead of a number.
OrderedJson optional_int(const std::optional<std::int32_t>& v) {
  return v ? OrderedJson(*v) : OrderedJson();
}

double mean(std::span<const double> values) {
  if (values.empty()) return 0.0;
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The min keeps first() within the span, so a trial shorter than ten years is averaged over all
// its years.
double early_mean(std::span<const double> returns) {
  return mean(returns.first(std::min(kEarlyYears, returns.size())));
}

// Position 0 maps to 0 and the last position to 100; position 1 of 5 gives 25. With a single
// future count - 1 would be zero, so it is placed in the middle.
double percentile_at(std::size_t position, std::size_t count) {
  if (count < 2) return 50.0;
  return static_cast<double>(position) * 100 / static_cast<double>(count - 1);
}

// Lower edge of bar i when 0 to top is cut into ten, rounded down: top 105 gives 0, 10, 21 and so
// on up to 105. The product is taken in 128 bits because top * i could overflow 64.
std::int64_t bar_edge(std::int64_t top, std::int64_t i) {
  return static_cast<std::int64_t>(static_cast<__int128>(top) * i / 10);
}

}  // namespace

OrderedJson to_json(const FutureSummary& s) {
  OrderedJson out = OrderedJson::object();
  out["trial"] = s.trial;
  out["percentile"] = finite_or_null(s.percentile);
  out["finalCents"] = s.final_cents;
  out["depletedYear"] = optional_int(s.depleted_year);
  out["depletedAge"] = optional_int(s.depleted_age);
  out["balances"] = s.balances;
  out["averageReturn"] = finite_or_null(s.average_return);
  out["earlyReturn"] = finite_or_null(s.early_return);
  out["worstReturn"] = finite_or_null(s.worst_return);
  out["worstYear"] = s.worst_year;
  return out;
}

OrderedJson to_json(const FutureGroup& g) {
  OrderedJson out = OrderedJson::object();
  out["label"] = g.label;
  out["ranOut"] = g.ran_out;
  out["fromCents"] = g.from_cents;
  out["toCents"] = g.to_cents;
  out["members"] = g.members;
  return out;
}

OrderedJson to_json(const FutureYear& y) {
  OrderedJson out = OrderedJson::object();
  out["year"] = y.year;
  out["age"] = y.age;
  out["marketReturn"] = finite_or_null(y.market_return);
  out["startCents"] = y.start_cents;
  out["incomeCents"] = y.income_cents;
  out["spendingCents"] = y.spending_cents;
  out["taxesCents"] = y.taxes_cents;
  out["withdrawalsCents"] = y.withdrawals_cents;
  out["endCents"] = y.end_cents;
  out["short"] = y.short_of_money;
  return out;
}

OrderedJson to_json(const FutureDetail& d) {
  OrderedJson out = OrderedJson::object();
  out["summary"] = to_json(d.summary);
  OrderedJson rows = OrderedJson::array();
  for (const FutureYear& y : d.rows) rows.push_back(to_json(y));
  out["rows"] = std::move(rows);
  out["story"] = d.story;
  return out;
}

// Fills an object the caller already owns, so these members can sit beside others in a larger JSON
// object.
void write_members(const FuturesView& v, OrderedJson& out) {
  out["runs"] = v.runs;
  out["seed"] = v.seed;
  out["successRate"] = finite_or_null(v.success_rate);
  out["realReturn"] = finite_or_null(v.real_return);
  out["volatility"] = finite_or_null(v.volatility);
  out["horizonAge"] = v.horizon_age;
  out["startYear"] = v.start_year;
  out["startAge"] = v.start_age;
  OrderedJson groups = OrderedJson::array();
  for (const FutureGroup& g : v.groups) groups.push_back(to_json(g));
  out["groups"] = std::move(groups);
  OrderedJson futures = OrderedJson::array();
  for (const FutureSummary& s : v.futures) futures.push_back(to_json(s));
  out["futures"] = std::move(futures);
  out["best"] = v.best;
  out["median"] = v.median;
  out["worst"] = v.worst;
  OrderedJson ages = OrderedJson::array();
  for (const auto& bin : v.depletion_ages) {
    OrderedJson one = OrderedJson::object();
    one["age"] = bin.age;
    one["count"] = bin.count;
    ages.push_back(std::move(one));
  }
  out["depletionAges"] = std::move(ages);
  out["medianDepletionAge"] = optional_int(v.median_depletion_age);
  out["typicalEarlyReturn"] = finite_or_null(v.typical_early_return);
}

OrderedJson to_json(const FuturesView& v) {
  OrderedJson out = OrderedJson::object();
  write_members(v, out);
  return out;
}

// Takes cents and picks the unit by absolute size, with the sign put before the dollar mark:
// 123,456,789 becomes $1.2M and -260,000 becomes -$3K.
std::string short_money(std::int64_t amount) {
  const double dollars = static_cast<double>(amount) / 100;
  const double size = std::fabs(dollars);
  const char* sign = dollars < 0 ? "-" : "";
  if (size >= 1000000) return fmt::format("{}${:.1f}M", sign, size / 1000000);
  if (size >= 1000) return fmt::format("{}${:.0f}K", sign, size / 1000);
  return fmt::format("{}${:.0f}", sign, size);
}

std::string percent_text(double fraction) {
  return fmt::format("{:.1f}%", fraction * 100);
}

// Both explore and detail run this afresh, so a trial number from one means the same future in the
// other only if input, picks, runs and seed are the same.
tl::expected<Simulation, std::string> simulate(const projection::PlanInput& input,
                                               const params::Picks& picks, std::uint64_t runs,
                                               std::uint64_t seed, compute::Pool& pool) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  auto resolved = scenario::resolve_with(input, params::Assumptions::defaults(), picks, true);
  if (!resolved) return tl::unexpected(resolved.error().text());
  Simulation out;
  // Requests outside the limits are adjusted, not refused: 50 becomes 100 and 5000 becomes 2000.
  // The run reads resolved->input, so it has to come before the move below.
  out.monte_carlo = montecarlo::run(resolved->input, std::clamp(runs, kFewestRuns, kMostRuns), seed,
                                    resolved->real_return, resolved->volatility, pool);
  out.input = std::move(resolved->input);
  out.real_return = resolved->real_return;
  out.volatility = resolved->volatility;
  out.horizon_age = resolved->horizon_age;
  return out;
}

// Returns trial indexes from worst to best. Trials that ran out come first, earliest year first;
// those that lasted come after, by final balance. Running out in 2050 ranks below running out in
// 2060, which ranks below lasting with nothing left.
std::vector<std::size_t> order(const montecarlo::MonteCarloResult& result) {
  std::vector<std::size_t> out(result.trials.size());
  std::iota(out.begin(), out.end(), std::size_t{0});
  const auto key = [&](std::size_t t) {
    const montecarlo::Trial& trial = result.trials[t];
    const std::int64_t year =
        trial.depleted_year ? *trial.depleted_year : std::numeric_limits<std::int64_t>::max();
    // The index comes last so that no two keys are equal; std::sort is not stable, and ties would
    // otherwise have no fixed order.
    return std::tuple(year, trial.final_balance, t);
  };
  std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return out;
}

// The percentile is passed in because a single trial cannot know its rank. number is the trial's
// one-based number and is stored unchanged.
FutureSummary summary(const montecarlo::Trial& trial, std::uint64_t number, std::int32_t start_year,
                      double percentile) {
  FutureSummary s;
  s.trial = number;
  s.percentile = percentile;
  s.final_cents = trial.final_balance;
  s.depleted_year = trial.depleted_year;
  s.depleted_age = trial.depleted_age;
  s.balances = trial.balances;
  s.average_return = mean(trial.returns);
  s.early_return = early_mean(trial.returns);
  if (!trial.returns.empty()) {
    std::size_t worst = 0;
    for (std::size_t i = 1; i < trial.returns.size(); ++i) {
      // Total order: -0.0 below 0.0, and the first of equal ones kept.
      if (std::strong_order(trial.returns[i], trial.returns[worst]) < 0) worst = i;
    }
    s.worst_return = trial.returns[worst];
    // Return 0 belongs to the start year, so a worst index of 3 in a plan starting in 2026 gives
    // 2029.
    s.worst_year =
        cents::year32(static_cast<std::int64_t>(start_year) + static_cast<std::int64_t>(worst));
  } else {
    s.worst_year = start_year;
  }
  return s;
}

tl::expected<FuturesView, std::string> explore(const projection::PlanInput& input,
                                               const params::Picks& picks, std::uint64_t runs,
                                               std::uint64_t seed, compute::Pool& pool) {
  const auto sim = simulate(input, picks, runs, seed, pool);
  if (!sim) return tl::unexpected(sim.error());
  const montecarlo::MonteCarloResult& mc = sim->monte_carlo;
  const std::size_t n = mc.trials.size();
  const std::vector<std::size_t> ranked = order(mc);

  FuturesView v;
  v.futures.reserve(n);
  for (std::size_t p = 0; p < n; ++p) {
    // p is the rank and ranked[p] the trial's index, so the number shown is ranked[p] + 1. Later
    // code relies on v.futures being sorted from worst to best.
    v.futures.push_back(
        summary(mc.trials[ranked[p]], ranked[p] + 1, sim->input.start_year, percentile_at(p, n)));
  }

  FutureGroup ran_out{"Ran out of money", true, 0, 0, {}};
  std::int64_t largest = std::numeric_limits<std::int64_t>::min();
  bool any_lasted = false;
  for (std::size_t p = 0; p < n; ++p) {
    if (v.futures[p].depleted_year) {
      // Members are positions in v.futures, not trial numbers.
      ran_out.members.push_back(p);
    } else {
      any_lasted = true;
      largest = std::max(largest, v.futures[p].final_cents);
    }
  }
  if (!ran_out.members.empty()) v.groups.push_back(ran_out);
  if (any_lasted) {
    // Keeps the scale at least 1 cent wide, even when the largest surviving balance is zero or
    // negative.
    const std::int64_t top = largest < 2 ? 1 : largest;
    std::vector<FutureGroup> bands(10);
    for (std::size_t k = 0; k < bands.size(); ++k) {
      const auto i = static_cast<std::int64_t>(k);
      bands[k].from_cents = bar_edge(top, i);
      bands[k].to_cents = bar_edge(top, i + 1);
      bands[k].label = short_money(bands[k].from_cents) + " to " + short_money(bands[k].to_cents);
    }
    for (std::size_t p = 0; p < n; ++p) {
      if (v.futures[p].depleted_year) continue;
      // Dividing by top + 1 keeps the largest balance in the last bar: with top 105, a balance of
      // 105 gives 1050 / 106 = 9, and 10 gives 100 / 106 = 0. Negative balances count as 0 and
      // land in the first bar.
      const __int128 bar =
          static_cast<__int128>(std::max<std::int64_t>(v.futures[p].final_cents, 0)) * 10 /
          (static_cast<__int128>(top) + 1);
      bands[static_cast<std::size_t>(std::min<__int128>(bar, 9))].members.push_back(p);
    }
    // All ten bands are added, empty ones too, after the group that ran out. The list therefore
    // has 10 entries when no future ran out and 11 when some did and some lasted.
    v.groups.insert(v.groups.end(), bands.begin(), bands.end());
  }

  // The number of trials actually run, which may differ from the number asked for because simulate
  // clamps it.
  v.runs = n;
  v.seed = seed;
  v.success_rate = mc.success_rate;
  v.real_return = sim->real_return;
  v.volatility = sim->volatility;
  v.horizon_age = sim->horizon_age;
  v.start_year = sim->input.start_year;
  v.start_age = sim->input.people.empty()
                    ? 0
                    : projection::age_at_year_end(sim->input.people[0], sim->input.start_year);
  // Positions in the sorted v.futures: with 100 futures these are 99, 50 and 0.
  v.best = n - 1;
  v.median = n / 2;
  v.worst = 0;
  v.depletion_ages = mc.age_bins;
  std::vector<std::int32_t> ages;
  for (const FutureSummary& s : v.futures) {
    if (s.depleted_year && s.depleted_age) ages.push_back(*s.depleted_age);
  }
  if (!ages.empty()) {
    std::sort(ages.begin(), ages.end());
    // Covers only futures that ran out and have an age. With an even count it takes the upper of
    // the two middle values: 70, 74, 80, 85 gives 80.
    v.median_depletion_age = ages[ages.size() / 2];
  }
  double early = 0;
  for (const FutureSummary& s : v.futures) early += s.early_return;
  v.typical_early_return = n == 0 ? 0.0 : early / static_cast<double>(n);
  return v;
}

// Simulates all the trials again even though one is wanted, because its percentile and the typical
// early return depend on the others.
tl::expected<FutureDetail, std::string> detail(const projection::PlanInput& input,
                                               const params::Picks& picks, std::uint64_t runs,
                                               std::uint64_t seed, std::uint64_t number,
                                               compute::Pool& pool) {
  const auto sim = simulate(input, picks, runs, seed, pool);
  if (!sim) return tl::unexpected(sim.error());
  const montecarlo::MonteCarloResult& mc = sim->monte_carlo;
  const std::size_t n = mc.trials.size();
  // Zero must be refused here, since number - 1 below is unsigned and would wrap.
  if (number == 0 || number > n) {
    return tl::unexpected(fmt::format("There is no simulated future number {}.", number));
  }
  const std::size_t index = number - 1;
  const std::vector<std::size_t> ranked = order(mc);
  // The position in the ranking gives the same percentile that explore shows. The search always
  // finds the index, because ranked holds each trial index once.
  const std::size_t position =
      static_cast<std::size_t>(std::find(ranked.begin(), ranked.end(), index) - ranked.begin());
  const montecarlo::Trial& trial = mc.trials[index];
  const projection::PlanInput& plan = sim->input;

  FutureDetail d;
  d.summary = summary(trial, number, plan.start_year, percentile_at(position, n));
  // Runs the plan again on this trial's recorded returns to get income, taxes and withdrawals for
  // each year, which the summary does not carry.
  const projection::Projection replayed = montecarlo::replay(plan, trial.returns);
  // The first year opens with the four account balances added together; after that each year opens
  // with the previous year's end balance.
  std::int64_t start =
      cents::add(cents::add(plan.cash, plan.taxable), cents::add(plan.traditional, plan.roth));
  for (std::size_t i = 0; i < replayed.rows.size(); ++i) {
    const projection::YearRow& r = replayed.rows[i];
    FutureYear y;
    y.year = r.year;
    y.age = r.age;
    // A row with no recorded return shows 0.
    y.market_return = i < trial.returns.size() ? trial.returns[i] : 0.0;
    y.start_cents = start;
    y.income_cents = cents::add(r.earned, r.social_security);
    y.spending_cents = r.spending;
    y.taxes_cents = r.taxes;
    y.withdrawals_cents = r.withdrawals;
    y.end_cents = r.end_balance;
    // Marks the year the money ran out and every later row, not just the first.
    y.short_of_money = replayed.summary.ran_out && r.year >= replayed.summary.ran_out_year;
    d.rows.push_back(y);
    start = r.end_balance;
  }

  // The story.
  double typical = 0;
  // The same average that explore reports as typical_early_return: the mean over trials of each
  // trial's early mean.
  for (const montecarlo::Trial& t : mc.trials) typical += early_mean(t.returns);
  typical /= static_cast<double>(n);
  const FutureSummary& s = d.summary;
  if (s.depleted_year) {
    d.story.push_back(
        s.depleted_age
            ? fmt::format("Savings ran out in {}, at age {}. From then on spending could not be "
                          "fully covered.",
                          *s.depleted_year, *s.depleted_age)
            : fmt::format("Savings ran out in {}.", *s.depleted_year));
  } else {
    d.story.push_back(
        fmt::format("The money lasted the whole plan, ending with {} in today's "
                    "dollars.",
                    short_money(s.final_cents)));
  }
  const std::size_t early_years = std::min<std::size_t>(d.rows.size(), kEarlyYears);
  // Both sides are yearly returns as fractions. An early return of 0.01 against a typical 0.05
  // gives -0.04, which counts as bad luck; a gap smaller than 0.02 either way adds no sentence.
  const double luck = s.early_return - typical;
  if (luck <= -0.02) {
    d.story.push_back(fmt::format(
        "Bad luck early: the first {} years returned {} a year after inflation, against {} in a "
        "typical future. Losses while withdrawing are hard to win back (sequence-of-returns risk).",
        early_years, percent_text(s.early_return), percent_text(typical)));
  } else if (luck >= 0.02) {
    d.story.push_back(fmt::format(
        "Good luck early: the first {} years returned {} a year after inflation, against {} in a "
        "typical future.",
        early_years, percent_text(s.early_return), percent_text(typical)));
  }
  // Looks the row up by year to get the age; if no row has that year, the sentence is left out.
  const auto worst_row = std::find_if(d.rows.begin(), d.rows.end(),
                                      [&](const FutureYear& y) { return y.year == s.worst_year; });
  if (worst_row != d.rows.end()) {
    d.story.push_back(fmt::format("The worst year was {} (age {}), when the market returned {}.",
                                  worst_row->year, worst_row->age, percent_text(s.worst_return)));
  }
  const double assumed = sim->real_return;
  const char* against = "";
  // Only a gap of at least half a percentage point is called above or below average; otherwise
  // against stays empty and the sentence ends after the assumed return.
  if (assumed - s.average_return >= 0.005) {
    against = ", so this future was below average";
  } else if (s.average_return - assumed >= 0.005) {
    against = ", so this future was above average";
  }
  d.story.push_back(
      fmt::format("Across the whole plan, returns averaged {} a year after inflation; the plan "
                  "assumes {}{}.",
                  percent_text(s.average_return), percent_text(assumed), against));
  if (s.depleted_year) {
    const FutureYear* heaviest = nullptr;
    // Finds the year with the largest withdrawals before the money ran out, the later one on a
    // tie. The pointer into d.rows stays valid because no rows are added after this.
    for (const FutureYear& y : d.rows) {
      if (y.short_of_money) continue;
      if (heaviest == nullptr || y.withdrawals_cents >= heaviest->withdrawals_cents) heaviest = &y;
    }
    // A start balance of zero would break the division, and a year without withdrawals has nothing
    // to tell.
    if (heaviest != nullptr && heaviest->start_cents > 0 && heaviest->withdrawals_cents > 0) {
      const double rate = static_cast<double>(heaviest->withdrawals_cents) /
                          static_cast<double>(heaviest->start_cents);
      // The sentence needs more than 5%, though its text compares with 4%. Withdrawals of
      // 6,000,000 from 100,000,000 give 6.0% and are mentioned.
      if (rate > 0.05) {
        d.story.push_back(fmt::format(
            "In {} withdrawals were {} of savings, well above the 4% often thought sustainable.",
            heaviest->year, percent_text(rate)));
      }
    }
    d.story.push_back(fmt::format(
        "Spending less (the plan uses {} a year), working longer or saving more would make "
        "futures like this one less likely.",
        short_money(plan.spending)));
  }
  return d;
}

}  // namespace fin_plan::futures
