// Budget arithmetic: the grain conversion, the status rows and the roll-over.
#include "fin_ledger/budget.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fin_ledger/budget_json.hpp"

namespace {

using namespace fin_ledger::budget;
using fin_core::day::make_day;

Day day(int y, unsigned m, unsigned d) {
  return *make_day(y, m, d);
}

// The weekly figures fit a year of 365.2425 days: 100,000 x 12 x 7 / 365.2425 is 22,998.4, rounded
// to the nearest cent. By the same sum 3 gives 0.69 and becomes 1, while 1 gives 0.23 and becomes
// 0. A result too large for 64 bits is held at the largest value instead of wrapping.
TEST(ConvertMonthly, Grains) {
  struct Case {
    std::int64_t monthly;
    Grain grain;
    std::int64_t want;
  };
  const Case cases[] = {
      {100'000, Grain::Week, 22'998},
      {100'000, Grain::Month, 100'000},
      {100'000, Grain::Quarter, 300'000},
      {100'000, Grain::Year, 1'200'000},
      {3, Grain::Week, 1},
      {1, Grain::Week, 0},
      {0, Grain::Year, 0},
      // Large amounts stay exact in 128 bits and are held within 64 bits.
      {kMaxAmount, Grain::Year, 12 * kMaxAmount},
      {std::numeric_limits<std::int64_t>::max(), Grain::Year,
       std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monthly);
    EXPECT_EQ(convert_monthly(c.monthly, c.grain), c.want);
  }
}

// What remains is the budget minus the spending plus the amount carried in, and rows are sorted by
// it, smallest first. Fun has 10,000 - 0 + 2,500 = 12,500 left and so comes after Zoo with 5,000.
// Spending in a category without a budget, such as Other, gets no row.
TEST(BudgetStatus, Rows) {
  Budgets b;
  b.monthly = {{"Food", 40'000}, {"Rent", 150'000}, {"Fun", 10'000}, {"Zoo", 5'000}};
  b.rollover = {"Fun"};
  const CategoryTotals spent = {{"Food", 45'000}, {"Rent", 150'000}, {"Other", 7'000}};
  const auto rows = status_rows(b, Grain::Month, spent, {{"Fun", 2'500}});
  // Most overspent first.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (BudgetRow{"Food", 40'000, 45'000, -5'000, 0, false}));
  EXPECT_EQ(rows[1], (BudgetRow{"Rent", 150'000, 150'000, 0, 0, false}));
  EXPECT_EQ(rows[2], (BudgetRow{"Zoo", 5'000, 0, 5'000, 0, false}));
  EXPECT_EQ(rows[3], (BudgetRow{"Fun", 10'000, 0, 12'500, 2'500, true}));

  b.monthly["*"] = 200'000;
  b.rollover.insert("*");
  // Only the budgets are converted to the week; the spending is used as passed in. The total's
  // 202,000 is 45,000 + 150,000 + 7,000, and with nothing carried in for "*" its carried amount is
  // 0 although it rolls.
  const auto with_total = status_rows(b, Grain::Week, spent, {});
  ASSERT_EQ(with_total.size(), 5u);
  // The total counts every category, budgeted or not; the week view converts every budget.
  EXPECT_EQ(with_total[0], (BudgetRow{"Total", 45'997, 202'000, 45'997 - 202'000, 0, true}));
}

// The page and the assistants read the row's members in this order.
TEST(BudgetStatus, RowJsonInFieldOrder) {
  // Comparing the dumped text rather than parsed objects is what makes the member order count.
  EXPECT_EQ(to_json(BudgetRow{"Fun", 10'000, 1'000, 11'500, 2'500, true}).dump(),
            R"({"category":"Fun","budgetCents":10000,"spentCents":1000,"remainingCents":11500,)"
            R"("rolloverCents":2500,"rolls":true})");
}

TEST(BudgetStatus, TiesOrderByName) {
  Budgets b;
  b.monthly = {{"B", 100}, {"A", 100}};
  const auto rows = status_rows(b, Grain::Month, {}, {});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].category, "A");
  EXPECT_EQ(rows[1].category, "B");
}

// Spending alone makes no rows. With just the overall budget, uncategorized spending counts too:
// 300 + 200 = 500.
TEST(BudgetStatus, NoBudgetsNoRowsAndOnlyTheOverall) {
  EXPECT_TRUE(status_rows({}, Grain::Month, {{"Food", 5}}, {}).empty());
  Budgets only;
  only.monthly = {{"*", 1'000}};
  const auto rows = status_rows(only, Grain::Month, {{"Food", 300}, {"Uncategorized", 200}}, {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (BudgetRow{"Total", 1'000, 500, 500, 0, false}));
}

// A carried amount can be negative: Food brings 500 from the newest month and -2,000 from the one
// before, -1,500 in all. For "*" a month's spending is the sum of its categories, so the newest
// counts 500 + 3,000 = 3,500.
TEST(Rollover, CarriesTodaysBudgetMinusEachPastMonth) {
  Budgets b;
  b.monthly = {{"Food", 1'000}, {"*", 5'000}};
  b.rollover = {"Food", "*", "Gone"};  // "Gone" has no amount: no entry
  const std::vector<CategoryTotals> past = {
      {{"Food", 500}, {"Rent", 3'000}},  // newest first
      {{"Food", 3'000}},
  };
  const auto carried = rollover_into(b, past);
  EXPECT_EQ(carried, (std::map<std::string, std::int64_t, std::less<>>{
                         {"*", (5'000 - 3'500) + (5'000 - 3'000)},
                         {"Food", (1'000 - 500) + (1'000 - 3'000)}}));
}

TEST(Rollover, TwelveMonthsAtMost) {
  Budgets b;
  b.monthly = {{"Food", 1'000}};
  b.rollover = {"Food"};
  const std::vector<CategoryTotals> fourteen(14, CategoryTotals{{"Food", 500}});
  // Twelve months at 500 left over give 6,000; all fourteen would give 7,000.
  EXPECT_EQ(rollover_into(b, fourteen).at("Food"), 6'000);
}

// Data that starts by the 7th still counts its month as complete; from the 8th on, the next month
// is the first, across the year's end if need be. months_back lists months newest first, starting
// before the given day's own month and stopping at the floor's month or at the count.
TEST(Months, FirstCompleteMonthAndMonthsBack) {
  EXPECT_EQ(first_complete_month(day(2026, 1, 7)), day(2026, 1, 1));
  EXPECT_EQ(first_complete_month(day(2026, 1, 8)), day(2026, 2, 1));
  EXPECT_EQ(first_complete_month(day(2025, 12, 9)), day(2026, 1, 1));

  EXPECT_EQ(months_back(day(2026, 3, 15), day(2025, 12, 1), 12),
            (std::vector<Day>{day(2026, 2, 1), day(2026, 1, 1), day(2025, 12, 1)}));
  EXPECT_EQ(months_back(day(2026, 3, 15), day(2025, 1, 1), 2),
            (std::vector<Day>{day(2026, 2, 1), day(2026, 1, 1)}));
  // A floor within a month lets that month in.
  EXPECT_EQ(months_back(day(2026, 3, 1), day(2026, 2, 20), 12),
            (std::vector<Day>{day(2026, 2, 1)}));
  EXPECT_TRUE(months_back(day(2026, 3, 1), day(2026, 3, 1), 12).empty());
  // Without a floor there are no months at all, rather than the full count.
  EXPECT_TRUE(months_back(day(2026, 3, 1), std::nullopt, 12).empty());
}

}  // namespace
