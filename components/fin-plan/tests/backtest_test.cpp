// Market history: the built-in table and its reader, blended real returns, the backtest windows
// and their worst three, the comparison of stock shares and the block bootstrap's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fin_plan/backtest.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/scenario.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::backtest {
namespace {

using testing::plan_aged;

// The message of a refused call; "ok" for an answer.
template <class R>
std::string failure(const R& result) {
  return result ? std::string("ok") : result.error();
}

// Holds $400,000 in taxable savings and spends $20,000 a year. Tests vary the age to set how many
// years the plan must cover.
projection::PlanInput saver(int age) {
  projection::PlanInput in = plan_aged(age, 95);
  in.taxable = 40000000;
  in.spending = 2000000;
  return in;
}

// Pins the first, last and two inner rows exactly. The numbers follow the order of the reader's
// heading: stocks, bills, bonds, inflation.
TEST(History, BuiltInTableHasEveryYear) {
  const auto& h = history();
  ASSERT_EQ(h.size(), 98u);
  EXPECT_EQ(h.front(), (HistoryYear{1928, 0.438112, 0.030800, 0.008355, -0.011561}));
  EXPECT_EQ(h[3], (HistoryYear{1931, -0.438375, 0.023100, -0.025589, -0.093168}));
  EXPECT_EQ(h[80], (HistoryYear{2008, -0.365523, 0.014000, 0.201013, 0.000914}));
  EXPECT_EQ(h.back(), (HistoryYear{2025, 0.177237, 0.042100, 0.077955, 0.027351}));
  // Rules out gaps and duplicates, so a year's index is the year minus 1928. Other tests depend on
  // this when they take history()[3] as 1931.
  for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].year, 1928 + static_cast<int>(i));
}

// Bad lines are dropped without an error and reading goes on. The three kept rows also show what
// is accepted: Windows line ends, a leading plus sign, extra fields, exponents and a last line
// without a line end.
TEST(History, ReaderSkipsWhatIsNotAYear) {
  const auto years = read_history(
      "# comment\r\n"
      "year,sp500,tbill,tbond,inflation\n"
      "1990,0.1,0.2,0.3,0.4\r\n"
      "+1991,-0.1,+0.2,0.3,0.4,extra\n"
      "\n"
      "1992,0.1,0.2,0.3\n"             // four fields
      "1993,0.1,x,0.3,0.4\n"           // not a number
      "99999999999,0.1,0.2,0.3,0.4\n"  // beyond 32 bits
      "19 94,0.1,0.2,0.3,0.4\n"
      "1995,1e-2,0.2,0.3,0.4");
  ASSERT_EQ(years.size(), 3u);
  EXPECT_EQ(years[0], (HistoryYear{1990, 0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(years[1], (HistoryYear{1991, -0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(years[2].year, 1995);
  EXPECT_EQ(years[2].stock, 0.01);
}

TEST(History, BlendedRealReturns) {
  const HistoryYear y1931 = history()[3];
  EXPECT_NEAR(blended_return(y1931, 1.0), -0.3807, 1e-4);
  // Inflation is divided out, not subtracted: 0.561625 / 0.906832 - 1 is about -0.3807. The
  // comparison is exact, so a change in the order of arithmetic in blended_return can fail it.
  EXPECT_EQ(blended_return(y1931, 1.0), (1 - 0.438375) / (1 - 0.093168) - 1);
  // Shares above 1 or below 0 are held to those ends, so there is no borrowing to buy stocks.
  EXPECT_EQ(blended_return(y1931, 1.5), blended_return(y1931, 1.0));
  EXPECT_EQ(blended_return(y1931, -0.2), blended_return(y1931, 0.0));
  // A share of 0 is all bonds. They lost 2.6% in 1931, but prices fell 9.3%, so the real return is
  // about +7.5%.
  EXPECT_EQ(blended_return(y1931, 0.0), (-0.025589 + 1) / (-0.093168 + 1) - 1);
}

// Ages 66 to 95 are both counted, which makes 30 years. The 98 years of history then hold 98 - 30
// + 1 = 69 windows, the last running from 1996 to 2025.
TEST(Backtest, WindowsAsLongAsThePlan) {
  const auto thirty = quickplan::backtest(saver(66), {}, 1.5);
  ASSERT_TRUE(thirty);
  EXPECT_EQ(thirty->years, 30u);
  ASSERT_EQ(thirty->windows.size(), 69u);
  EXPECT_EQ(thirty->windows.front().start_year, 1928);
  EXPECT_EQ(thirty->windows.back().start_year, 1996);
  EXPECT_EQ(thirty->first_year, 1928);
  EXPECT_EQ(thirty->last_year, 2025);
  // The share is reported as it was given, although the returns are worked out with it held to 1,
  // as the growth check below shows.
  EXPECT_EQ(thirty->stock_share, 1.5);
  EXPECT_EQ(thirty->worst, worst_windows(thirty->windows));
  EXPECT_EQ(thirty->worst.size(), 3u);
  const BacktestWindow& first = thirty->windows.front();
  double growth = 1;
  for (std::size_t i = 0; i < 30; ++i) growth *= 1 + blended_return(history()[i], 1.0);
  // The yearly figure is the geometric mean of the window's real returns: the 30 growth factors
  // are multiplied and the 30th root taken.
  EXPECT_EQ(first.annualised_return, std::pow(growth, 1.0 / 30) - 1);

  const params::Picks longest{{"horizon_age", "Age 100"}};
  // From 3 to 100 is 98 years, exactly the length of the history, so a single window fits.
  // Starting one year younger needs 99 and is refused.
  const auto one = run(saver(3), longest, 0.6);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->windows.size(), 1u);
  EXPECT_EQ(one->windows[0].start_year, 1928);
  EXPECT_EQ(failure(run(saver(2), longest, 0.6)),
            "The plan runs 99 years but history only covers 98.");

  projection::PlanInput far = saver(66);
  far.start_year = 40000;
  far.people[0].birth = *fin_core::day::make_day(30000, 1, 1);
  EXPECT_EQ(failure(run(far, {}, 0.6)), "bad start year");
  // An error from resolving the picks comes back with its text unchanged.
  EXPECT_EQ(failure(run(saver(66), {{"real_return", "Wild"}}, 0.6)),
            "parameter 'real_return' has no option 'Wild'");
  EXPECT_EQ(failure(run(projection::PlanInput{}, {}, 0.6)), "Add a person to the plan first.");
}

TEST(Backtest, WorstWindowsFailedFirstThenLowestFinalThenEarliest) {
  const std::vector<BacktestWindow> windows{{1950, true, 100, std::nullopt, 0},
                                            {1951, false, 0, 1960, 0},
                                            {1952, true, 50, std::nullopt, 0},
                                            {1953, false, 0, 1958, 0},
                                            {1954, true, 50, std::nullopt, 0}};
  // The two failed windows come first. Both end with 0, so the earlier start wins, and the 1960
  // and 1958 in their fourth field play no part. The last place goes to a final of 50, where 1952
  // beats 1954 on its start year.
  EXPECT_EQ(worst_windows(windows), (std::vector<std::int32_t>{1951, 1953, 1952}));
  // With fewer than three windows the list is simply shorter.
  EXPECT_EQ(worst_windows({windows[0]}), (std::vector<std::int32_t>{1950}));
}

// Nine shares go in and eight rows come out, so the ninth is dropped without an error. Rows keep
// the order of the shares, which makes row 3 the 0.3 mix, and it must agree with a single backtest
// at that share.
TEST(Backtest, CompareMixesTakesEightShares) {
  const std::vector<double> shares{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  const auto rows = quickplan::compare_mixes(saver(66), {}, shares);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 8u);
  const auto single = quickplan::backtest(saver(66), {}, 0.3);
  const MixRow& r = (*rows)[3];
  EXPECT_EQ(r.stock_share, 0.3);
  EXPECT_EQ(r.success_rate, single->success_rate);
  EXPECT_EQ(r.worst_year, single->worst.front());
  std::vector<std::int64_t> finals;
  for (const auto& w : single->windows) finals.push_back(w.final_cents);
  std::sort(finals.begin(), finals.end());
  // There are 69 windows, so index 34 of the sorted finals is the true middle.
  EXPECT_EQ(r.median_final_cents, finals[finals.size() / 2]);
  EXPECT_GE(r.worst_final_cents, 0);
  EXPECT_EQ(failure(quickplan::compare_mixes(saver(2), {{"horizon_age", "Age 100"}}, shares)),
            "The plan runs 99 years but history only covers 98.");
}

// A block is held between 1 year and the 98 years of history, and the runs between 10 and 5000.
// Values outside are moved to the nearest end, not refused, and the result reports the numbers
// used.
TEST(Backtest, BootstrapBounds) {
  const struct {
    std::uint64_t block;
    std::uint64_t runs;
    std::uint64_t block_used;
    std::uint64_t runs_used;
  } cases[] = {{0, 3, 1, 10}, {200, 20, 98, 20}, {5, 100000, 5, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const auto b = quickplan::bootstrap(saver(66), {}, c.block, c.runs, 1.5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->block_years, c.block_used);
    EXPECT_EQ(b->runs, c.runs_used);
    EXPECT_EQ(b->stock_share, 1.5);
  }
  const auto real = blended_returns(history(), 1.0);
  const auto resolved = scenario::resolve(saver(66), params::Assumptions::defaults(), {});
  // The same number, 20260101, must be behind quickplan::bootstrap for the results to agree, so
  // changing it there breaks this test.
  const auto mc = montecarlo::run_bootstrap(resolved->input, real, 5, 20, 20260101);
  const auto b = quickplan::bootstrap(saver(66), {}, 5, 20, 1.0);
  EXPECT_EQ(b->success_rate, mc.success_rate);
  EXPECT_EQ(b->p50_cents, mc.p50);
}

}  // namespace
}  // namespace fin_plan::backtest
