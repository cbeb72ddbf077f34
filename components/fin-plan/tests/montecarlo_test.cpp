// The Monte Carlo simulation: its summaries (percentile picks, histogram, age bins, the median
// depletion year), its sources (normal, block bootstrap, replay), and that neither repeating a
// call nor changing the number of threads moves a bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "fin_plan/montecarlo.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::montecarlo {
namespace {

using testing::plan_aged;

// Thirty-one years on a taxable pot without gains: some futures run out at 15% volatility.
PlanInput retiree() {
  // Amounts are in cents. A pot of 30,000,000 covers twenty years of spending at 1,500,000, while
  // ages 60 to 90 make 31 rows, so the outcome hangs on the returns drawn.
  PlanInput in = plan_aged(60, 90);
  in.taxable = 30000000;
  in.spending = 1500000;
  return in;
}

// Each value equals its own index, so what percentile returns from this vector is the position it
// picked.
std::vector<std::int64_t> sequence(std::int64_t n) {
  std::vector<std::int64_t> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// The picks fit p × (n − 1) rounded to the nearest position. For n = 100 that is 9.9, 49.5 and
// 89.1, giving 10, 50 and 89; for n = 5 it is 0.4, 2 and 3.6, giving 0, 2 and 4. The result is an
// element of the input, never a value between two.
TEST(MonteCarlo, PercentilePositions) {
  const struct {
    std::int64_t n;
    std::int64_t p10, p50, p90;
  } cases[] = {{100, 10, 50, 89}, {11, 1, 5, 9}, {5, 0, 2, 4}, {4, 0, 2, 3}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const auto v = sequence(c.n);
    EXPECT_EQ(percentile(v, 0.1), c.p10);
    EXPECT_EQ(percentile(v, 0.5), c.p50);
    EXPECT_EQ(percentile(v, 0.9), c.p90);
  }
}

TEST(MonteCarlo, HistogramOfFinals) {
  const auto counts = [](const std::vector<HistogramBin>& bins) {
    std::vector<std::uint64_t> out;
    for (const auto& b : bins) out.push_back(b.count);
    return out;
  };
  // Nothing left anywhere: top is 1, all in the first bar, only the last bar reaches a cent.
  const auto empty = histogram(std::vector<std::int64_t>{0, -5, 0});
  // Negative finals are counted in the first bar with the zeros, so the counts still add up to the
  // number of trials.
  EXPECT_EQ(counts(empty), (std::vector<std::uint64_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(empty[i].to, 0);
  EXPECT_EQ(empty[9].to, 1);
  EXPECT_EQ(counts(histogram(std::vector<std::int64_t>{1})),
            (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(counts(histogram(std::vector<std::int64_t>{9, 0}))[9], 1u);
  const auto wide = histogram(std::vector<std::int64_t>{0, 500, 1000});
  // An amount on an edge belongs to the bar that ends there: 500 is counted in the bar from 400 to
  // 500, not in the next one.
  EXPECT_EQ(counts(wide), (std::vector<std::uint64_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(wide[4].from, 400);
  EXPECT_EQ(wide[4].to, 500);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // The edges must survive the largest amount. A top multiplied by ten in 64 bits would overflow,
  // and one rounded through a double would become 2^63, which no longer fits.
  const auto huge = histogram(std::vector<std::int64_t>{kMax, 0});
  EXPECT_EQ(huge[9].to, kMax);
  EXPECT_EQ(huge[9].count, 1u);
}

TEST(MonteCarlo, AgeBinsCoverEveryAgeBetween) {
  // Ages in a gap get a bin with count 0, so the bins run unbroken from the lowest age to the
  // highest.
  EXPECT_EQ(age_bins(std::vector<std::int32_t>{70, 70, 73}),
            (std::vector<AgeBin>{{70, 2}, {71, 0}, {72, 0}, {73, 1}}));
  EXPECT_TRUE(age_bins({}).empty());
}

TEST(MonteCarlo, SameArgumentsSameResultOnAnyNumberOfThreads) {
  compute::Pool one(1);
  compute::Pool eight(8);
  const PlanInput in = retiree();
  // The arguments after the plan are the number of trials, the seed, the mean return and the
  // volatility. The pool may change only how the work is shared out.
  const MonteCarloResult a = run(in, 300, 20260101, 0.03, 0.15, one);
  const MonteCarloResult b = run(in, 300, 20260101, 0.03, 0.15, eight);
  EXPECT_EQ(a, b);  // every field, every trial's path and balances
  EXPECT_EQ(a, run(in, 300, 20260101, 0.03, 0.15, eight));
  EXPECT_NE(a, run(in, 300, 20260102, 0.03, 0.15, eight));
  // A rate strictly between 0 and 1 means that some trials ran out and some did not. The median
  // taken below needs at least one depleted year to index.
  EXPECT_GT(a.success_rate, 0.0);
  EXPECT_LT(a.success_rate, 1.0);

  // The summaries are those of the trials.
  std::vector<std::int32_t> years;
  for (const Trial& t : a.trials) {
    EXPECT_EQ(t.returns.size(), 31u);
    if (t.depleted_year) years.push_back(*t.depleted_year);
  }
  std::sort(years.begin(), years.end());
  // With an even number of depleted trials the median is the upper of the two middle years: of
  // four sorted years, the one at index 2.
  EXPECT_EQ(a.depleted_year, years[years.size() / 2]);
  EXPECT_EQ(a.bands.size(), 31u);
  EXPECT_EQ(a.bands.front().year, 2026);
  EXPECT_LE(a.bands[20].p10, a.bands[20].p50);
  EXPECT_LE(a.bands[20].p50, a.bands[20].p90);
}

TEST(MonteCarlo, KnownSeedsGiveKnownResults) {
  // Saved plans are compared run to run, so a seed must always draw the same futures.
  const struct {
    // A change in the generator, in the order of draws or in the rounding of balances shows up
    // here, even where repeated runs still agree with each other.
    std::uint64_t seed;
    double first_return;
    double success_rate;
    std::int64_t year10_p10, year10_p50, p90;
  } cases[] = {
      {20260101, 0.096814848391901159, 0.36, 4016145, 20771548, 27739149},
      {1, -0.0052270587833881457, 0.285, 5350422, 16285476, 33550896},
      {0, 0.13499411919402232, 0.345, 5560575, 17386064, 31624791},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const MonteCarloResult r = run(retiree(), 200, c.seed, 0.03, 0.15);
    // The return is compared within a few units in the last place, but the balances below are
    // whole cents and must match exactly. Band 10 is the year 2036, while p90 is taken over the
    // final balances.
    EXPECT_DOUBLE_EQ(r.trials.at(0).returns.at(0), c.first_return);
    EXPECT_DOUBLE_EQ(r.success_rate, c.success_rate);
    EXPECT_EQ(r.bands.at(10).p10, c.year10_p10);
    EXPECT_EQ(r.bands.at(10).p50, c.year10_p50);
    EXPECT_EQ(r.p90, c.p90);
  }
  const std::vector<double> history{0.1, -0.2, 0.05, 0.3};
  // The arguments after the history are the block length, the number of trials and the seed.
  const MonteCarloResult boot = run_bootstrap(retiree(), history, 2, 50, 7);
  EXPECT_EQ(boot.trials.at(3).returns.at(0), -0.2);
  EXPECT_EQ(boot.bands.at(10).p10, 9516441);
  EXPECT_EQ(boot.p50, 10880206);
}

TEST(MonteCarlo, WithoutVolatilityEveryTrialIsTheConstantProjection) {
  const PlanInput in = retiree();
  // A negative or NaN volatility acts as zero, so the draws have no effect and each trial follows
  // the mean.
  for (const double v : {0.0, -0.2, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    const MonteCarloResult r = run(in, 20, 1, 0.03, v);
    const projection::Projection p = projection::project_constant(in, 0.03);
    for (const Trial& t : r.trials) {
      EXPECT_EQ(t.final_balance, p.rows.back().end_balance);
      EXPECT_EQ(t.balances.size(), p.rows.size());
    }
    // Identical trials all succeed or all fail, so no rate between the two ends is possible.
    EXPECT_TRUE(r.success_rate == 0.0 || r.success_rate == 1.0);
    EXPECT_EQ(r.p10, r.p90);
  }
  // An infinite volatility is held to the largest finite one: a result, not a stop.
  const MonteCarloResult wild = run(in, 3, 1, 0.03, std::numeric_limits<double>::infinity());
  EXPECT_EQ(wild.runs, 3u);
  for (const double x : wild.trials[0].returns) EXPECT_GE(x, -0.95);
  // The floor of −0.95 also holds for the mean itself: a year can't lose the whole pot, even
  // without volatility.
  const MonteCarloResult floor = run(in, 3, 1, -1.0, 0.0);
  for (const double x : floor.trials[0].returns) EXPECT_EQ(x, -0.95);
}

// The summaries pick their percentiles without sorting: they must equal the sorted picks, on
// counts whose 10th, 50th and 90th places coincide or not.
TEST(MonteCarlo, BandsAndFinalsAreThePercentilesOfTheSortedBalances) {
  // With one trial all three picks are the same element; with 301 they are the positions 30, 150
  // and 270.
  for (const std::uint64_t runs : {1u, 2u, 3u, 7u, 10u, 301u}) {
    SCOPED_TRACE(runs);
    const MonteCarloResult r = run(retiree(), runs, 5, 0.02, 0.2);
    std::vector<std::int64_t> finals;
    for (const Trial& t : r.trials) finals.push_back(t.final_balance);
    // percentile reads a position and does not sort, so its input must already be in ascending
    // order.
    std::sort(finals.begin(), finals.end());
    EXPECT_EQ(r.p10, percentile(finals, 0.1));
    EXPECT_EQ(r.p50, percentile(finals, 0.5));
    EXPECT_EQ(r.p90, percentile(finals, 0.9));
    // Each year is ranked on its own across the trials, so the p10 line of the bands need not
    // follow one trial.
    for (std::size_t i = 0; i < r.bands.size(); ++i) {
      std::vector<std::int64_t> year;
      for (const Trial& t : r.trials) year.push_back(t.balances[i]);
      std::sort(year.begin(), year.end());
      EXPECT_EQ(r.bands[i].p10, percentile(year, 0.1)) << i;
      EXPECT_EQ(r.bands[i].p50, percentile(year, 0.5)) << i;
      EXPECT_EQ(r.bands[i].p90, percentile(year, 0.9)) << i;
    }
  }
}

TEST(MonteCarlo, OneTrialAndTrialsThatAllRunOut) {
  const PlanInput in = retiree();
  const MonteCarloResult one = run(in, 0, 9, 0.03, 0.15);  // no trials counts as one
  ASSERT_EQ(one.runs, 1u);
  EXPECT_EQ(one.p10, one.trials[0].final_balance);
  EXPECT_EQ(one.p90, one.trials[0].final_balance);
  for (std::size_t i = 0; i < one.bands.size(); ++i) {
    EXPECT_EQ(one.bands[i].p50, one.trials[0].balances[i]);
  }

  PlanInput broke = in;
  // The pot of 1,000,000 is less than one year's spending of 1,500,000, so trials fail at once, at
  // age 60. Their finals are all zero and fall in the first bar.
  broke.taxable = 1000000;
  const MonteCarloResult all = run(broke, 50, 9, 0.0, 0.1);
  EXPECT_EQ(all.success_rate, 0.0);
  EXPECT_EQ(all.histogram[0].count, 50u);
  EXPECT_EQ(all.histogram[9].to, 1);
  ASSERT_FALSE(all.age_bins.empty());
  EXPECT_EQ(all.age_bins.front().age, 60);

  // A horizon below the present age still gives one year, so the summaries have a row to work on.
  const MonteCarloResult short_plan = run(plan_aged(70, 65), 5, 9, 0.0, 0.1);
  EXPECT_EQ(short_plan.trials[0].returns.size(), 1u);
  EXPECT_EQ(short_plan.bands.size(), 1u);
}

TEST(MonteCarlo, BootstrapStitchesBlocksOfHistory) {
  const std::vector<double> history{0.1, 0.2, 0.3, -2.0};
  // Finds the return that follows x in the history. The floor has turned −2.0 into −0.95, so that
  // is undone before the search. The values in the history must differ from one another, or the
  // position found would be ambiguous.
  const auto next = [&](double x) {
    const auto at = static_cast<std::size_t>(
        std::find(history.begin(), history.end(), x == -0.95 ? -2.0 : x) - history.begin());
    // The position wraps round: after −2.0 at index 3 comes 0.1 at index 0.
    const double n = history[(at + 1) % history.size()];
    return std::max(n, -0.95);
  };
  const MonteCarloResult r = run_bootstrap(retiree(), history, 3, 40, 5);
  for (const Trial& t : r.trials) {
    ASSERT_EQ(t.returns.size(), 31u);
    for (std::size_t k = 0; k < t.returns.size(); ++k) {
      // Blocks of three start at k = 0, 3, 6 and so on. Only steps inside a block are predictable;
      // after k % 3 == 2 a new block may start anywhere in the history. The 31 years end with a
      // block cut to one return.
      if (k % 3 != 2 && k + 1 < t.returns.size()) {
        EXPECT_EQ(t.returns[k + 1], next(t.returns[k]));  // a block wraps past the end
      }
      EXPECT_GE(t.returns[k], -0.95);
    }
  }
  EXPECT_EQ(run_bootstrap(retiree(), history, 3, 40, 5), r);
  // A block length of 0 is raised to 1, and one longer than the history is cut to its four
  // entries.
  EXPECT_EQ(run_bootstrap(retiree(), history, 0, 40, 5),
            run_bootstrap(retiree(), history, 1, 40, 5));
  EXPECT_EQ(run_bootstrap(retiree(), history, 99, 40, 5),
            run_bootstrap(retiree(), history, 4, 40, 5));
  // Without a history there is nothing to draw from, and each year returns 0.
  const MonteCarloResult none = run_bootstrap(retiree(), {}, 3, 2, 5);
  for (const double x : none.trials[0].returns) EXPECT_EQ(x, 0.0);
}

TEST(MonteCarlo, ReplayHoldsTheLastReturn) {
  const PlanInput in = retiree();
  const std::vector<double> path{0.05, -0.1};
  // The path has two entries for 31 years: index 0 gives 0.05, and each later year takes −0.1 from
  // index 1.
  EXPECT_EQ(replay(in, path), projection::project(in, [&](std::size_t i) {
              return path[std::min<std::size_t>(i, 1)];
            }));
  EXPECT_EQ(replay(in, {}), projection::project_constant(in, 0.0));
}

}  // namespace
}  // namespace fin_plan::montecarlo
