// The budget plan and its grid: month texts, periods, recurring shares and the cells' sources.
#include "fin_ledger/budget_plan.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::budget_plan;
using fin_core::day::make_day;
using fin_ledger::budget_groups::BudgetKind;

Day month(int y, unsigned m) {
  return *make_day(y, m, 1);
}
Day day(int y, unsigned m, unsigned d) {
  return *make_day(y, m, d);
}

// The text is trimmed and split at the first hyphen, then each side is read as a number that may
// carry a plus sign and leading zeros. A second hyphen therefore spoils the month part, and a
// leading one leaves the year empty.
TEST(ParseMonth, Cases) {
  const std::pair<const char*, std::optional<Day>> cases[] = {
      {"2026-05", month(2026, 5)},
      {"2026-5", month(2026, 5)},
      {"  2026-05\t", month(2026, 5)},
      {"+2026-+5", month(2026, 5)},
      {"0001-12", month(1, 12)},
      {"2026-0000000000000000000000000012", month(2026, 12)},
      {"2026/05", std::nullopt},
      {"2026-13", std::nullopt},
      {"2026-00", std::nullopt},
      {"2026-05-01", std::nullopt},
      {"May 2026", std::nullopt},
      {"-2026-05", std::nullopt},  // split at the first hyphen
      {"2026-", std::nullopt},
      {"10000-01", std::nullopt},
      {"99999999999999999999-01", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_month(text), want);
  }
}

// The accepted texts are four characters long with the sign counted, so "+202" is the year 202
// while "26" is refused. The result is January 1 of that year.
TEST(ParseYear, Cases) {
  const std::pair<const char*, std::optional<Day>> cases[] = {
      {"2026", month(2026, 1)}, {"+202", month(202, 1)}, {"-999", month(-999, 1)},
      {"20x6", std::nullopt},   {"+-12", std::nullopt},  {"26", std::nullopt},
      {"é202", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_year(text), want);
  }
}

// The start may be any day. Month periods begin with its month and run on across the year's end;
// year periods begin with January of its year, even from a start in May.
TEST(GridPeriods, MonthsAndYears) {
  const auto months = periods(day(2025, 11, 17), GridGrain::Month, 3);
  ASSERT_EQ(months.size(), 3u);
  EXPECT_EQ(months[0], (Period{"2025-11", {month(2025, 11)}}));
  EXPECT_EQ(months[2], (Period{"2026-01", {month(2026, 1)}}));
  const auto years = periods(day(2026, 5, 17), GridGrain::Year, 2);
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0].label, "2026");
  EXPECT_EQ(years[1].label, "2027");
  EXPECT_EQ(years[1].months.front(), month(2027, 1));
  EXPECT_EQ(years[1].months.back(), month(2027, 12));
  EXPECT_EQ(current_index(months, day(2025, 12, 31)), 1);
  // February 1 is the first day after the last period, and a day outside the list gives -1.
  EXPECT_EQ(current_index(months, day(2026, 2, 1)), -1);
  EXPECT_EQ(current_index(years, day(2027, 3, 3)), 1);
}

// Weekly and two-weekly amounts are spread evenly, as 52 and 26 payments over 12 months: 1,000 a
// week gives 4,333 and 300,000 every two weeks gives 650,000. Quarterly and yearly charges fall
// whole into months that lie a multiple of 3 or 12 months from the last one seen, in either
// direction. An unknown cadence gives 0.
TEST(RecurringShare, Cadences) {
  struct Case {
    const char* cadence;
    Day last_seen;
    std::int64_t typical;
    Day in;
    bool income;
    std::int64_t want;
  };
  const Case cases[] = {
      {"monthly", day(2026, 1, 5), -12'345, month(2026, 7), false, 12'345},
      {"weekly", day(2026, 1, 5), -1'000, month(2026, 7), false, 4'333},
      {"every two weeks", day(2026, 1, 5), 300'000, month(2026, 7), true, 650'000},
      {"every two weeks", day(2026, 1, 5), 3, month(2026, 7), true, 7},  // 6.5 rounds away
      {"twice a month", day(2026, 1, 30), 325'000, month(2026, 7), true, 650'000},
      {"quarterly", day(2026, 2, 20), -9'000, month(2026, 5), false, 9'000},
      {"quarterly", day(2026, 2, 20), -9'000, month(2026, 6), false, 0},
      {"quarterly", day(2026, 2, 20), -9'000, month(2025, 11), false, 9'000},  // before it too
      {"yearly", day(2025, 3, 1), -50'000, month(2027, 3), false, 50'000},
      {"yearly", day(2025, 3, 1), -50'000, month(2027, 4), false, 0},
      {"monthly", day(2026, 1, 5), -100, month(2026, 7), true, 0},  // the other direction
      {"monthly", day(2026, 1, 5), 0, month(2026, 7), false, 0},
      {"daily", day(2026, 1, 5), -100, month(2026, 7), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cadence) + " " + fin_core::day::format_month(c.in));
    // The fourth member, the yearly amount in the grid tests below, is 0 here, so the share has to
    // come from the cadence and the typical amount.
    const Charge charge{c.cadence, c.last_seen, c.typical, 0, "X"};
    EXPECT_EQ(recurring_in_month(std::span(&charge, 1), c.in, c.income), c.want);
  }
}

// Owns the inputs of one grid, so that a test fills in what it needs and leaves the rest empty.
struct Grid {
  std::vector<Period> periods;
  std::map<Day, MonthTotals> actual;
  Budgets budgets;
  BudgetPlan plan;
  std::vector<Charge> charges;
  fin_ledger::budget_groups::ChosenKinds kinds;
  std::vector<CategoryTotals> history;

  std::vector<GridRow> rows() const {
    // The values are matched by position, so their order must follow the type that grid_rows
    // takes.
    return grid_rows({periods, actual, budgets, plan, charges, kinds, history});
  }
};

// Returns a reference into rows, so the caller has to keep the vector alive. The first match wins:
// a category with both an income and a spending row gives the income row, as income comes first. A
// missing row throws, which fails the test with the name.
const GridRow& row_of(const std::vector<GridRow>& rows, std::string_view name) {
  for (const auto& r : rows)
    if (r.category == name) return r;
  throw std::runtime_error("no row " + std::string(name));
}

// A month's own amount in the plan comes before the monthly budget. A category with neither takes
// its recurring charge, as Phone does. Cells hold the actual amount, the planned amount and the
// source of the plan.
TEST(BudgetGrid, SourcesOfEachMonth) {
  Grid g;
  g.periods = periods(month(2026, 1), GridGrain::Month, 3);
  g.budgets.monthly = {{"Food", 40'000}, {"*", 1}};
  g.plan.months = {{"Food", {{"2026-02", 0}}}, {"Trip", {{"2026-03", 90'000}}}};
  g.charges = {{"monthly", day(2025, 12, 9), -1'500, -18'000, "Phone"}};
  // Months without an entry here show an actual amount of 0.
  g.actual[month(2026, 1)].spent = {{"Food", 38'000}, {"Phone", 1'500}};
  const auto rows = g.rows();

  const GridRow& food = row_of(rows, "Food");
  EXPECT_EQ(food.cells[0], (GridCell{38'000, 40'000, "budget"}));
  EXPECT_EQ(food.cells[1], (GridCell{0, 0, "set"}));  // a planned 0 does not fall back
  EXPECT_TRUE(food.budgeted);
  const GridRow& phone = row_of(rows, "Phone");
  EXPECT_EQ(phone.cells[2], (GridCell{0, 1'500, "recurring"}));
  // The due day is the day of the month on which the charge was last seen, December 9.
  EXPECT_EQ(phone.due_day, 9u);
  const GridRow& trip = row_of(rows, "Trip");
  // The empty source tells a month without any plan from one planned at 0, whose source is "set".
  EXPECT_EQ(trip.cells[0], (GridCell{0, 0, ""}));
  EXPECT_EQ(trip.cells[2], (GridCell{0, 90'000, "set"}));
  // The overall budget is no row.
  for (const auto& r : rows) EXPECT_NE(r.category, "*");
}

TEST(BudgetGrid, YearCellsSumTheirMonths) {
  Grid g;
  g.periods = periods(month(2025, 1), GridGrain::Year, 2);
  g.budgets.monthly = {{"Rent", 50'000}};
  g.plan.months = {{"Rent", {{"2026-06", 0}}}};
  // A month whose refunds pass its spending lowers the year before the floor at 0.
  g.actual[month(2025, 2)].spent = {{"Gifts", 1'000}};
  g.actual[month(2025, 3)].spent = {{"Gifts", -1'500}};
  const auto rows = g.rows();
  const GridRow& rent = row_of(rows, "Rent");
  EXPECT_EQ(rent.cells[0], (GridCell{0, 600'000, "budget"}));
  // June is set to 0 and the other eleven months use the budget: 11 times 50,000 is 550,000, and
  // two different sources in one year read as "mixed".
  EXPECT_EQ(rent.cells[1], (GridCell{0, 550'000, "mixed"}));
  // The sum is 1,000 - 1,500 = -500, shown as 0. Flooring each month first would give 1,000.
  EXPECT_EQ(row_of(rows, "Gifts").cells[0].actual, 0);
}

TEST(BudgetGrid, RecurringOnlyInTheMonthsOfItsCadence) {
  Grid g;
  g.periods = periods(month(2026, 1), GridGrain::Month, 12);
  g.charges = {{"quarterly", day(2025, 11, 3), -20'000, -80'000, "Water"},
               {"weekly", day(2026, 1, 2), -1'000, -52'000, "Lunch"}};
  const auto rows = g.rows();
  const GridRow& water = row_of(rows, "Water");
  for (std::size_t m = 0; m < 12; ++m) {
    SCOPED_TRACE(m);
    // m counts from 0, so m + 1 is the calendar month. The charge was last seen in November, and
    // steps of three months from there land on months that leave 2 when divided by 3.
    const bool due = (m + 1) % 3 == 2;  // February, May, August, November
    EXPECT_EQ(water.cells[m], (GridCell{0, due ? 20'000 : 0, due ? "recurring" : ""}));
    EXPECT_EQ(row_of(rows, "Lunch").cells[m].planned, 4'333);
  }
  EXPECT_EQ(water.due_day, std::nullopt);  // only monthly charges give a due day
}

TEST(BudgetGrid, IncomeRowsAndOrder) {
  Grid g;
  g.periods = periods(month(2026, 1), GridGrain::Month, 1);
  g.plan.income = {{"Salary", 500'000}};
  g.charges = {{"monthly", day(2025, 12, 28), 500'000, 6'000'000, "Salary"},
               {"monthly", day(2025, 12, 3), -150'000, -1'800'000, "Rent"},
               {"monthly", day(2025, 12, 20), -2'000, -24'000, "Gym"},
               {"monthly", day(2025, 12, 21), -9'000, -24'000, "Gym"},  // a tie: the first wins
               {"monthly", day(2025, 12, 15), 1'000, 12'000, "Interest"}};
  g.actual[month(2026, 1)].income = {{"Gifts", 7'000}};
  g.actual[month(2026, 1)].spent = {{"Gifts", 300}, {"Books", 100}};
  g.budgets.monthly = {{"Interest", 100}};
  // Only Rent has a chosen kind. The history is empty, and a guess from no months is flexible,
  // which places the other spending rows.
  g.kinds = {{"Rent", BudgetKind::Fixed}};
  const auto rows = g.rows();
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.category + ":" + r.group);
  // Each group by due day, then name; "Gifts", spent and received, shows only as income, while
  // "Interest" has a budget and shows twice.
  EXPECT_EQ(order, (std::vector<std::string>{"Interest:income", "Salary:income", "Gifts:income",
                                             "Rent:fixed", "Interest:flexible", "Gym:flexible",
                                             "Books:flexible"}));
  // The planned income and the recurring charge are both 500,000; the source shows that the
  // planned income is the one used.
  EXPECT_EQ(rows[1].cells[0], (GridCell{0, 500'000, "budget"}));
  // The 300 spent on Gifts is not taken off the 7,000 received.
  EXPECT_EQ(rows[2].cells[0], (GridCell{7'000, 0, ""}));
  // Both Gym charges come to 24,000 a year, so the tie leaves the 20th from the first one rather
  // than the 21st.
  EXPECT_EQ(row_of(rows, "Gym").due_day, 20u);
}

// Insurance is the same in all three months, so it is fixed. Gifts is active in one month of
// three, under half, so it is non-monthly.
TEST(BudgetGrid, GroupGuessedFromHistory) {
  Grid g;
  g.periods = periods(month(2026, 4), GridGrain::Month, 1);
  g.budgets.monthly = {{"Insurance", 10'000}, {"Gifts", 10'000}};
  g.history = {
      {{"Insurance", 10'000}}, {{"Insurance", 10'000}}, {{"Insurance", 10'000}, {"Gifts", 1}}};
  const auto rows = g.rows();
  EXPECT_EQ(row_of(rows, "Insurance").group, "fixed");
  EXPECT_EQ(row_of(rows, "Gifts").group, "nonMonthly");
}

// An amount is written to every month in the span, and nullopt removes those months. Removing a
// category's last month drops the category as well.
TEST(BudgetPlanEdits, MonthsAndIncome) {
  BudgetPlan plan;
  const std::vector<Day> two = {month(2026, 1), month(2026, 2)};
  set_months(plan, "Food", two, 5'000);
  EXPECT_EQ(plan.months.at("Food").size(), 2u);
  set_months(plan, "Food", std::span(two).first(1), std::nullopt);
  EXPECT_EQ(plan.months.at("Food").count("2026-02"), 1u);
  set_months(plan, "Food", std::span(two).last(1), std::nullopt);
  EXPECT_FALSE(plan.months.contains("Food"));
  set_months(plan, "Gone", {}, std::nullopt);  // no months: nothing left behind
  EXPECT_TRUE(plan.months.empty());
  set_income(plan, "Salary", 100);
  // An income of 0 removes the entry, whereas a month planned at 0 is a plan of its own in the
  // grid.
  set_income(plan, "Salary", 0);
  EXPECT_TRUE(plan.income.empty());
}

}  // namespace
