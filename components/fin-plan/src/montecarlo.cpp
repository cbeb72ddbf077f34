// montecarlo.cpp: the trial loop, its summaries, and the normal and block-bootstrap sources.
#include "fin_plan/montecarlo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fin_plan::montecarlo {

namespace {

// Runs a plan through many random return paths and summarises how often, and when, the money runs
// out. `run_with` is the core: it draws one path per trial from a single seeded generator,
// projects the trials on the pool, then reduces them to a success rate, a histogram, deciles,
// depletion ages and yearly bands. `run` and `run_bootstrap` differ in the source of returns they
// hand to it. `replay` projects one given path through the same lookup, so a stored trial path
// gives that trial's projection again.
double path_value(std::span<const double> path, std::size_t i) {
  if (path.empty()) return 0.0;
  // A path shorter than the projection repeats its last return: with three returns, year index 3
  // and later use index 2.
  return path[std::min(i, path.size() - 1)];
}

struct Deciles {
  std::int64_t p10 = 0;
  std::int64_t p50 = 0;
  std::int64_t p90 = 0;
};

// `percentile` at 0.1, 0.5 and 0.9 of `values` as if sorted, reordering them: three selections
// cost a fraction of the sort, which every year of every plan paid.
Deciles deciles(std::vector<std::int64_t>& values) {
  if (values.empty()) return {};
  const std::size_t n = values.size();
  const auto at = [n](double q) {
    return std::min(static_cast<std::size_t>(std::llround(static_cast<double>(n - 1) * q)), n - 1);
  };
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(at(0.5));
  std::nth_element(values.begin(), mid, values.end());
  const auto low = values.begin() + static_cast<std::ptrdiff_t>(at(0.1));
  // The first selection leaves nothing larger before `mid`, so the low decile is found by
  // searching that part alone, and the high one by searching what follows. For 10 values the picks
  // are indexes 1, 5 and 8.
  std::nth_element(values.begin(), low, mid);
  const auto high = values.begin() + static_cast<std::ptrdiff_t>(at(0.9));
  if (high > mid) std::nth_element(mid + 1, high, values.end());
  return {*low, *mid, *high};
}

}  // namespace

// `sorted` must be ascending and hold at least one value. The nearest rank is taken without
// interpolation: of 11 values, q = 0.9 gives index 9.
std::int64_t percentile(std::span<const std::int64_t> sorted, double q) {
  const auto at =
      static_cast<std::size_t>(std::llround(static_cast<double>(sorted.size() - 1) * q));
  return sorted[std::min(at, sorted.size() - 1)];
}

std::vector<HistogramBin> histogram(std::span<const std::int64_t> finals) {
  std::int64_t top = 1;
  if (!finals.empty()) {
    top = *std::max_element(finals.begin(), finals.end());
    if (top < 2) top = 1;
  }
  std::vector<HistogramBin> bins(10);
  for (std::size_t i = 0; i < bins.size(); ++i) {
    bins[i].from = static_cast<std::int64_t>(static_cast<__int128>(top) * i / 10);
    bins[i].to = static_cast<std::int64_t>(static_cast<__int128>(top) * (i + 1) / 10);
  }
  for (const std::int64_t f : finals) {
    // Dividing by top + 1 keeps the index below 10 and puts a value on an edge in the lower bar:
    // with top = 100, 10 goes to bar 0, 11 to bar 1 and 100 to bar 9. Negative finals count as 0.
    const __int128 bar =
        static_cast<__int128>(std::max<std::int64_t>(f, 0)) * 10 / (static_cast<__int128>(top) + 1);
    ++bins[static_cast<std::size_t>(std::min<__int128>(bar, 9))].count;
  }
  return bins;
}

std::vector<AgeBin> age_bins(std::span<const std::int32_t> ages) {
  std::vector<AgeBin> bins;
  if (ages.empty()) return bins;
  const auto [low, high] = std::minmax_element(ages.begin(), ages.end());
  bins.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(*high) - *low + 1));
  // Ages without a depletion inside the range still get a bin: {88, 90, 90} gives 88 once, 89 zero
  // times and 90 twice.
  for (std::int64_t age = *low; age <= *high; ++age) {
    bins.push_back({static_cast<std::int32_t>(age),
                    static_cast<std::uint64_t>(std::count(ages.begin(), ages.end(), age))});
  }
  return bins;
}

// Counts both the start year and the year the first person reaches the horizon: age 66 in the
// start year and a horizon of 95 give 30. The result is at least 1, so `years - 1` in `run_with`
// can't wrap.
std::size_t path_years(const PlanInput& plan) {
  if (plan.people.empty()) return 1;
  const std::int64_t age = projection::age_at_year_end(plan.people[0], plan.start_year);
  return static_cast<std::size_t>(
             std::max<std::int64_t>(static_cast<std::int64_t>(plan.horizon_age) - age, 0)) +
         1;
}

MonteCarloResult run_with(const PlanInput& plan, std::uint64_t runs, std::uint64_t seed,
                          const PathSource& source, compute::Pool& pool) {
  runs = std::max<std::uint64_t>(runs, 1);
  const std::size_t years = path_years(plan);
  MonteCarloResult out;
  out.runs = runs;
  out.trials.resize(runs);
  rng::ChaCha8 generator(seed);
  // Paths are drawn here in trial order, before the pool starts, because the generator is shared
  // state: one seed then gives the same paths whatever order the trials run in.
  for (Trial& trial : out.trials) trial.returns = source(generator, years);

  std::vector<std::int32_t> row_years;
  pool.for_each(runs, [&](std::size_t t) {
    Trial& trial = out.trials[t];
    const std::span<const double> path = trial.returns;
    const projection::Projection p = projection::project(
        plan, [&](std::size_t i) { return path_value(path, std::min(i, years - 1)); });
    trial.balances.reserve(p.rows.size());
    for (const auto& row : p.rows) trial.balances.push_back(row.end_balance);
    if (p.summary.ran_out) {
      trial.depleted_year = p.summary.ran_out_year;
      const auto row = std::find_if(p.rows.begin(), p.rows.end(), [&](const auto& r) {
        return r.year == p.summary.ran_out_year;
      });
      if (row != p.rows.end()) trial.depleted_age = row->age;
    }
    trial.final_balance = p.rows.empty() ? 0 : p.rows.back().end_balance;
    // The calendar years don't differ between trials, since `project` pads a depleted run to full
    // length. One trial records them, so no two tasks write this vector.
    if (t == 0) {
      row_years.reserve(p.rows.size());
      for (const auto& row : p.rows) row_years.push_back(row.year);
    }
  });

  std::vector<std::int64_t> finals;
  std::vector<std::int32_t> depleted_years;
  std::vector<std::int32_t> depleted_ages;
  finals.reserve(runs);
  std::uint64_t successes = 0;
  for (const Trial& trial : out.trials) {
    finals.push_back(trial.final_balance);
    if (trial.depleted_year) {
      depleted_years.push_back(*trial.depleted_year);
      if (trial.depleted_age) depleted_ages.push_back(*trial.depleted_age);
    } else {
      ++successes;
    }
  }
  out.success_rate = static_cast<double>(successes) / static_cast<double>(runs);
  out.histogram = histogram(finals);
  const Deciles final_deciles = deciles(finals);
  out.p10 = final_deciles.p10;
  out.p50 = final_deciles.p50;
  out.p90 = final_deciles.p90;
  if (!depleted_years.empty()) {
    std::sort(depleted_years.begin(), depleted_years.end());
    // The upper middle is taken when the count is even: of four sorted years, the third.
    out.depleted_year = depleted_years[depleted_years.size() / 2];
  }
  out.age_bins = age_bins(depleted_ages);

  // A plan that runs on for a surviving partner can have more rows than `years`; the bands stop at
  // the first person's horizon.
  out.bands.resize(std::min(years, row_years.size()));
  pool.for_each(out.bands.size(), [&](std::size_t i) {
    std::vector<std::int64_t> balances;
    balances.reserve(runs);
    for (const Trial& trial : out.trials) {
      if (i < trial.balances.size()) balances.push_back(trial.balances[i]);
    }
    const Deciles d = deciles(balances);
    out.bands[i] = {d.p10, d.p50, d.p90, row_years[i]};
  });
  return out;
}

MonteCarloResult run(const PlanInput& plan, std::uint64_t runs, std::uint64_t seed, double mean,
                     double volatility, compute::Pool& pool) {
  if (std::isnan(volatility) || volatility < 0) volatility = 0;
  // Infinity times a draw of exactly zero would be NaN; the largest finite number gives zero
  // there.
  if (std::isinf(volatility)) volatility = std::numeric_limits<double>::max();
  return run_with(
      plan, runs, seed,
      [mean, volatility](rng::ChaCha8& g, std::size_t years) {
        std::vector<double> path(years);
        // The floor keeps at least 5% of a pot in any year: mean 0.04 and volatility 0.11 with a
        // draw of -10 would give -1.06, which becomes -0.95.
        for (double& r : path) r = std::max(mean + volatility * rng::standard_normal(g), -0.95);
        return path;
      },
      pool);
}

MonteCarloResult run_bootstrap(const PlanInput& plan, std::span<const double> history,
                               std::size_t block, std::uint64_t runs, std::uint64_t seed,
                               compute::Pool& pool) {
  const std::size_t n = history.size();
  const std::size_t length = block == 0 ? 1 : std::min(block, std::max<std::size_t>(n, 1));
  return run_with(
      plan, runs, seed,
      [history, n, length](rng::ChaCha8& g, std::size_t years) {
        if (n == 0) return std::vector<double>(years, 0.0);
        std::vector<double> path;
        path.reserve(years + length);
        while (path.size() < years) {
          const std::uint64_t start = rng::uniform_index(g, n);
          for (std::size_t k = 0; k < length; ++k) {
            // A block that reaches the end of the history wraps to its start: with 5 returns and a
            // length of 3, a start of 4 reads indexes 4, 0 and 1. The last block may overshoot,
            // and the resize cuts it.
            path.push_back(std::max(history[(start + k) % n], -0.95));
          }
        }
        path.resize(years);
        return path;
      },
      pool);
}

projection::Projection replay(const PlanInput& plan, std::span<const double> returns) {
  return projection::project(plan, [returns](std::size_t i) { return path_value(returns, i); });
}

}  // namespace fin_plan::montecarlo
