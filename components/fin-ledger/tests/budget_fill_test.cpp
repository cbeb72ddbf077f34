// Budget fill: the suggestion from past months and the checks on the picks.
#include "fin_ledger/budget_fill.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::budget_fill;
using fin_core::day::make_day;

Day month(int y, unsigned m) {
  // The result is dereferenced without a check, so y and m must name a real month.
  return *make_day(y, m, 1);
}

// Spending is averaged over all the months given, not just those where a category appears, and
// rows run from the largest average down. Uncategorized spending gets no row.
TEST(BudgetFill, Suggestion) {
  Budgets current;
  current.monthly = {{"Rent", 150'000}};
  const std::vector<MonthSpending> months = {
      {month(2026, 3), {{"Food", 10'001}, {"Rent", 150'000}, {"Uncategorized", 900}}},
      {month(2026, 2), {{"Rent", 150'000}, {"Gifts", -500}}},  // refunds above spending
      {month(2026, 1), {{"Rent", 150'000}, {"Gifts", 100}}},
  };
  const Fill fill = suggest(months, current);
  EXPECT_EQ(fill.months, 3u);
  EXPECT_EQ(fill.from_month, month(2026, 1));
  EXPECT_EQ(fill.to_month, month(2026, 3));
  ASSERT_EQ(fill.rows.size(), 3u);
  EXPECT_EQ(fill.rows[0], (FillRow{"Rent", 150'000, 150'000, 3, 150'000}));
  // 10,001 over 3 months is 3,334 rounded up, then 3,400 in whole dollars.
  EXPECT_EQ(fill.rows[1], (FillRow{"Food", 3'400, 10'001, 1, std::nullopt}));
  // February's net refund counts as 0 instead of offsetting January: 100 over 3 months rounds up
  // to 34, then to 100 in whole dollars.
  EXPECT_EQ(fill.rows[2], (FillRow{"Gifts", 100, 0, 1, std::nullopt}));
  EXPECT_EQ(fill.total_average, 153'500);
}

TEST(BudgetFill, NoMonthsNoRows) {
  const Fill fill = suggest({}, {});
  EXPECT_EQ(fill, Fill{});
}

TEST(BudgetFill, EqualAveragesOrderByName) {
  const std::vector<MonthSpending> months = {{month(2026, 1), {{"B", 100}, {"A", 100}}}};
  const Fill fill = suggest(months, {});
  ASSERT_EQ(fill.rows.size(), 2u);
  EXPECT_EQ(fill.rows[0].category, "A");
}

// Negative amounts are looked for in the whole list first, so the -1 in second place outranks the
// blank name before it. Names are trimmed before they are tested, which is why " * " is refused as
// the overall budget's name. Zero, the maximum itself and a repeated category pass.
TEST(BudgetFill, Picks) {
  struct Case {
    const char* name;
    std::vector<Pick> picks;
    std::optional<std::string> want;
  };
  const std::vector<Pick> many(kMaxPicks + 1, Pick{"Food", 1});
  const Case cases[] = {
      {"fine", {{"Food", 0}, {"Rent", fin_ledger::budget::kMaxAmount}}, std::nullopt},
      {"negative first, whatever else is wrong",
       {{" ", 5}, {"Food", -1}},
       "a budget can't be negative"},
      {"blank", {{"Food", 5}, {"  ", 5}}, "choose a category for each budget"},
      {"overall", {{" * ", 5}}, "choose a category for each budget"},
      {"too large", {{"Food", fin_ledger::budget::kMaxAmount + 1}}, "That amount is too large."},
      {"a thousand", std::vector<Pick>(kMaxPicks, Pick{"Food", 1}), std::nullopt},
      {"too many", many, "Too many budgets at once."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_picks(c.picks), c.want);
  }
}

TEST(BudgetFill, TotalLeavesTheOverallOut) {
  Budgets b;
  b.monthly = {{"Food", 30'000}, {"Rent", 150'000}, {"*", 1}};
  EXPECT_EQ(total_of(b), 180'000);
  EXPECT_EQ(total_of({}), 0);
}

}  // namespace
