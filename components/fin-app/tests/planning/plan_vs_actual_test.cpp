// Plan versus actual on a real store: the start day and where it came from, the settings'
// checks, the path through the years, and the latest reading's status.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/planning/plan_vs_actual.hpp"
#include "fin_app/planning/progress.hpp"

namespace {

using fin_app::testing::AppTest;
using fin_app::testing::day;
namespace pva = fin_app::plan_vs_actual;
namespace pg = fin_app::progress;

class PlanVsActualTest : public AppTest {
 protected:
  // A failed reply is recorded as a test failure and replaced by an empty one, so the test runs on
  // instead of dereferencing an error.
  pva::PlanVsActual reply() {
    auto r = pva::plan_vs_actual(*app);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : pva::PlanVsActual{};
  }
  // Gives "ok" or the refusal's text, so accepted and refused settings can be compared in one
  // table.
  std::string save(std::optional<std::string> start, std::optional<double> inflation) {
    return fin_app::testing::outcome(pva::save_settings(*app, {std::move(start), inflation}));
  }
};

TEST(PlanVsActualPath, BetweenYearEndsAndBeyond) {
  // The third list feeds the high line. With inflation at 0, the first checks see the balances as
  // given.
  pva::Path p{{2'000, 3'000},   {1'000, 1'500}, {4'000, 6'000}, {60, 61}, 1'000, 0,
              day("2024-01-01")};
  EXPECT_EQ(p.on(day("2023-06-01")).plan, 1'000);  // before the start: the start
  EXPECT_EQ(p.on(day("2024-01-01")).low, 1'000);
  // Half a year (182.625 days) on: halfway to the first year end.
  const auto half = p.on(day("2024-07-02"));
  // 2024-01-01 to 2024-07-02 is 183 days, so the plan has gone 0.501 of the way from 1,000 to
  // 2,000, about 1,501. The tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(static_cast<double>(half.plan), 1'000 + 1'000 * (183 / 365.25), 1);
  EXPECT_EQ(p.on(day("2040-01-01")).plan, 3'000);  // past the last year: the last balance
  p.inflation = 0.10;
  const auto later = p.on(day("2040-01-01"));
  // The span is 5,844 days, exactly 16 years of 365.25. The balance stays at its last year end,
  // but inflation keeps growing over the whole span: 6,000 * 1.1^16 is about 27,570.
  const double t = (day("2040-01-01") - day("2024-01-01")).count() / 365.25;
  EXPECT_NEAR(static_cast<double>(later.high), 6'000 * std::pow(1.1, t), 1);
  // With no year ends the path falls back to the start balance, and it comes back as 1,000 even
  // though inflation is still 10%.
  p.plan.clear();
  EXPECT_EQ(p.on(day("2030-01-01")).plan, 1'000);
}

TEST_F(PlanVsActualTest, SettingsAreCheckedAndStoredAsTyped) {
  struct Case {
    std::optional<std::string> start;
    std::optional<double> inflation;
    std::string said;
  };
  // Both inflation limits are inclusive. NaN needs its own row because comparisons with it are
  // false, so a plain "below or above" test would let it through. The clock stands at 2026-03-15,
  // so that day passes and the next is refused.
  const Case cases[] = {
      {std::nullopt, 0.2, "ok"},
      {std::nullopt, -0.05, "ok"},
      {std::nullopt, 0.2000001, "Inflation: pick a yearly rate between -5% and 20%."},
      {std::nullopt, std::nan(""), "Inflation: pick a yearly rate between -5% and 20%."},
      {"2026-03-16", std::nullopt, "Start date: pick a day that has already happened."},
      {"2026-01-01x", std::nullopt,
       "Start date: use a date like 2025-01-01 (got \"2026-01-01x\")."},
      {"2026-03-15", std::nullopt, "ok"},
      {" 2026-01-01 ", 0.0, "ok"},
  };
  // The rows share one store, so the last accepted row is what the checks below find.
  for (const Case& c : cases)
    EXPECT_EQ(save(c.start, c.inflation), c.said) << c.start.value_or("-");
  // The spaces are stored as typed, and the date is trimmed when the reply is made.
  EXPECT_EQ(setting(pva::kSetting), R"({"start":" 2026-01-01 ","inflation":0.0})");
  const auto r = reply();
  EXPECT_EQ(r.start, "2026-01-01");
  EXPECT_EQ(r.start_source, "chosen");  // no lines: a chosen start stays
  EXPECT_TRUE(r.months.empty());
  EXPECT_EQ(r.inflation, 0.0);
}

TEST_F(PlanVsActualTest, WhereTheStartComesFrom) {
  auto r = reply();
  EXPECT_EQ(r.start, "2026-03-15");
  EXPECT_EQ(r.start_source, "today");
  EXPECT_TRUE(r.example);
  EXPECT_EQ(r.start_savings_cents, 90'000'000);  // the plan's own pots
  EXPECT_EQ(r.status, "no data");
  EXPECT_TRUE(r.within_range);
  EXPECT_EQ(r.ahead_cents, 0);

  const auto checking = account("Checking");
  line(checking, "2011-02-01", 100, "Long ago");
  r = reply();
  // The line is fifteen years old, but the default start goes back ten years at most.
  EXPECT_EQ(r.default_start, "2016-03-15");
  EXPECT_EQ(r.start_source, "statements");
  EXPECT_EQ(r.months.size(), 120u);  // the last 120 months only

  set(pg::kBaselineSetting, R"({"started":"2026-03-10","startSavingsCents":1,"years":[]})");
  r = reply();
  // The recorded baseline wins over the older statement line.
  EXPECT_EQ(r.default_start, "2026-03-10");
  EXPECT_EQ(r.start, "2026-03-10");
  EXPECT_EQ(r.start_source, "tracking");
}

TEST_F(PlanVsActualTest, TheLatestReading) {
  // Savings in the books from the start month: the plan starts from them.
  const auto savings = account("Savings", "savings");
  ASSERT_EQ(
      fin_app::testing::outcome(fin_app::accounts::set_opening_balance(*app, savings, 5'000'000)),
      "ok");
  line(savings, "2025-01-05", 10, "Interest");
  ASSERT_EQ(save("2025-01-01", 0.0), "ok");
  auto r = reply();
  ASSERT_FALSE(r.months.empty());
  // The opening balance of 5,000,000 plus the interest line of 10.
  EXPECT_EQ(r.start_savings_cents, 5'000'010);
  EXPECT_EQ(r.months.front().plan_cents, r.months.front().actual_cents);
  EXPECT_EQ(r.months.front().end, "2025-01-31");
  EXPECT_LE(r.months.back().low_cents, r.months.back().plan_cents);
  EXPECT_GE(r.months.back().high_cents, r.months.back().plan_cents);
  EXPECT_NE(r.status, "no data");

  // A check-in after the last month's end, even a future one, is the reading.
  ASSERT_TRUE(pg::add_journal_entry(*app, "2026-06-01", 0, "nothing left"));
  ASSERT_TRUE(pg::add_journal_entry(*app, "2024-06-01", 1, "before the start"));
  r = reply();
  // Of the two entries, the one dated before the start is dropped.
  ASSERT_EQ(r.check_ins.size(), 1u);
  EXPECT_EQ(r.check_ins[0].note, "nothing left");
  // The check-in's balance is 0, so the gap is the whole planned amount below plan and the share
  // is exactly -1.
  EXPECT_EQ(r.ahead_cents, -r.check_ins[0].plan_cents);
  EXPECT_EQ(r.status, "behind");
  EXPECT_DOUBLE_EQ(r.ahead_share, -1.0);
  EXPECT_FALSE(r.within_range);

  // Starting today: nothing to compare yet.
  ASSERT_TRUE(pg::remove_journal_entry(*app, "2026-06-01"));
  ASSERT_EQ(save("2026-03-15", std::nullopt), "ok");
  r = reply();
  EXPECT_EQ(r.start, "2026-03-15");
  EXPECT_EQ(r.status, "no data");
  EXPECT_EQ(r.ahead_cents, 0);
  EXPECT_TRUE(r.within_range);
}

TEST_F(PlanVsActualTest, YearlyPointsFromALeapDay) {
  // The clock moves first, because a start day still to come is refused.
  clock->set(day("2028-03-01"));
  ASSERT_EQ(save("2028-02-29", std::nullopt), "ok");
  const auto r = reply();
  ASSERT_GE(r.ahead_path.size(), 2u);
  // 2029 has no 29 February, so the point falls on the 28th. The fourth point is back on the 29th,
  // so the days are counted from the start and not from the point before.
  EXPECT_EQ(r.ahead_path[0].date, "2029-02-28");
  EXPECT_EQ(r.ahead_path[3].date, "2032-02-29");
}

}  // namespace
