// The cash forecast over real monthly totals: its history window, averages, the seasonal income
// of a full year, and what this month already holds.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"
#include "fin_app/books/forecast.hpp"
#include "fin_db/accounts.hpp"

namespace fin_app::testing {
namespace {

// "month income spending net balance" per month, joined by "; ".
std::string months(const forecast::Forecast& f) {
  std::string out;
  for (const auto& m : f.months)
    out += (out.empty() ? "" : "; ") + m.month + " " + std::to_string(m.income_cents) + " " +
           std::to_string(m.spending_cents) + " " + std::to_string(m.net_cents) + " " +
           std::to_string(m.balance_cents);
  return out;
}

class ForecastTest : public AppTest {
 protected:
  forecast::Forecast forecast(std::uint32_t n) {
    auto f = fin_app::forecast::forecast(*app, n);
    EXPECT_TRUE(f) << f.error().text();
    return f.value_or(forecast::Forecast{});
  }
  std::int64_t checking_ = 0;
  void SetUp() override {
    AppTest::SetUp();
    checking_ = account("Checking");
  }
};

TEST_F(ForecastTest, RefusesOutOfRangeOrWithoutHistory) {
  EXPECT_EQ(outcome(fin_app::forecast::forecast(*app, 0), months),
            "Choose between 1 and 60 months.");
  EXPECT_EQ(outcome(fin_app::forecast::forecast(*app, 61), months),
            "Choose between 1 and 60 months.");
  const std::string none = "Import at least one full month of statements to see a projection.";
  EXPECT_EQ(outcome(fin_app::forecast::forecast(*app, 1), months), none);
  line(checking_, "2026-03-01", -500, "Cafe");  // this month does not count
  line(checking_, "2024-02-29", -500, "Cafe");  // before the 24 months
  EXPECT_EQ(outcome(fin_app::forecast::forecast(*app, 1), months), none);
  line(checking_, "2024-03-01", -500, "Cafe");
  EXPECT_EQ(forecast(1).history_months, 24u);
}

// The window ends on the first day of the previous month; the store widens it to that whole
// month, so its last day counts.
TEST_F(ForecastTest, HistoryTakesTheWholePreviousMonth) {
  clock->set(day("2026-03-01"));
  line(checking_, "2026-02-01", -40'000, "Grocer");
  line(checking_, "2026-02-28", 100'000, "Employer");
  const auto f = forecast(2);
  EXPECT_EQ(f.history_months, 1u);
  EXPECT_FALSE(f.seasonal_income);
  EXPECT_EQ(f.start_balance_cents, 60'000);
  EXPECT_EQ(months(f), "2026-03 100000 40000 60000 120000; 2026-04 100000 40000 60000 180000");
}

TEST_F(ForecastTest, IncomeFollowsLastYearWithTwelveMonthsOfHistory) {
  line(checking_, "2025-03-10", 100'000, "Employer");
  line(checking_, "2025-04-10", 500'012, "Employer");
  const auto f = forecast(13);
  EXPECT_EQ(f.history_months, 12u);
  EXPECT_TRUE(f.seasonal_income);
  ASSERT_EQ(f.months.size(), 13u);
  // The average is (600012 + 6) / 12 = 50001; a month of the history without income counts as 0.
  EXPECT_EQ(f.months[0].income_cents, 75'001);
  EXPECT_EQ(f.months[1].income_cents, 275'007);
  EXPECT_EQ(f.months[2].income_cents, 25'001);
  EXPECT_EQ(f.months[12].month, "2027-03");
  EXPECT_EQ(f.months[12].income_cents, 50'001);
}

TEST_F(ForecastTest, ElevenMonthsOfHistoryUseTheAverageEveryMonth) {
  line(checking_, "2025-04-10", 100'000, "Employer");
  line(checking_, "2025-05-10", 500'012, "Employer");
  const auto f = forecast(3);
  EXPECT_EQ(f.history_months, 11u);
  EXPECT_FALSE(f.seasonal_income);
  for (const auto& m : f.months) EXPECT_EQ(m.income_cents, 54'547) << m.month;
}

TEST_F(ForecastTest, AveragesRoundHalvesUpAndCountEmptyMonths) {
  line(checking_, "2025-11-05", 1, "Interest");
  line(checking_, "2026-02-05", 1, "Interest");
  line(checking_, "2026-02-06", -6, "Fee");
  // November to February, two of them empty: income 2 / 4 = 0.5 gives 1, spending 6 / 4 = 1.5
  // gives 2.
  const auto f = forecast(1);
  EXPECT_EQ(f.history_months, 4u);
  EXPECT_EQ(months(f), "2026-03 1 2 -1 -5");
}

TEST_F(ForecastTest, ThisMonthTakesOffWhatAlreadyCameAndWent) {
  ASSERT_TRUE(fin_db::accounts::set_opening(db(), fin_db::ledger::AccountId{checking_}, 10'000));
  line(checking_, "2026-02-03", 100'000, "Employer");
  line(checking_, "2026-02-04", -40'000, "Rent");
  line(checking_, "2026-03-05", 150'000, "Employer");
  line(checking_, "2026-03-10", -50'000, "Rent");
  const auto f = forecast(2);
  EXPECT_EQ(f.start_balance_cents, 170'000);
  EXPECT_EQ(months(f), "2026-03 0 0 0 170000; 2026-04 100000 40000 60000 230000");
}

TEST_F(ForecastTest, MonthCountAndJsonForm) {
  line(checking_, "2026-02-10", -70'000, "Rent");
  const auto one = forecast(1);
  EXPECT_EQ(fin_core::json::write(forecast::to_json(one)),
            R"({"startBalanceCents":-70000,"historyMonths":1,"seasonalIncome":false,"months":[)"
            R"({"month":"2026-03","incomeCents":0,"spendingCents":70000,"netCents":-70000,)"
            R"("balanceCents":-140000}]})");
  const auto sixty = forecast(60);
  ASSERT_EQ(sixty.months.size(), 60u);
  EXPECT_EQ(sixty.months.front().month, "2026-03");
  EXPECT_EQ(sixty.months.back().month, "2031-02");
}

}  // namespace
}  // namespace fin_app::testing
