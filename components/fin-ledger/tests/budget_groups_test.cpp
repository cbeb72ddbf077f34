// Budget kinds: the guess from monthly spending, the group texts and the groups.
#include "fin_ledger/budget_groups.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::budget_groups;

// Fewer than half the months active means non-monthly. Fixed needs at least three months, all
// active, with a spread no wider than 200 or a tenth of the mean, whichever is larger; the rest is
// flexible. In {-50, 100, 100} the spread of 150 is within the floor, so it is the inactive month
// that rules out fixed.
TEST(GuessKind, Cases) {
  struct Case {
    std::vector<std::int64_t> months;
    BudgetKind want;
  };
  const Case cases[] = {
      {{0, 0, 12'000, 0, 0, 0}, BudgetKind::NonMonthly},  // 1 active month of 6
      {{0, 5'000, 6'000, 5'500}, BudgetKind::Flexible},   // an empty month
      {{1'000, 1'150, 1'000}, BudgetKind::Fixed},         // spread within the 200 floor
      {{1'000, 1'250, 1'000}, BudgetKind::Flexible},
      {{10'000, 15'000, 12'500}, BudgetKind::Flexible},  // spread above a tenth of the mean
      {{10'000, 10'500, 10'000}, BudgetKind::Fixed},     // 500 within 1,016
      {{500, 500}, BudgetKind::Flexible},                // under three months
      {{}, BudgetKind::Flexible},
      {{0, 0, 100, 100}, BudgetKind::Flexible},  // exactly half active
      {{0, 0, 0}, BudgetKind::NonMonthly},
      {{-50, 100, 100}, BudgetKind::Flexible},  // a month of refunds is not active
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.months));
    EXPECT_EQ(guess_kind(c.months), c.want);
  }
}

// Matching is exact and case-sensitive, with three spellings taken for the non-monthly kind. The
// text that kind_text writes is one that kind_of reads back; the label is a separate form.
TEST(BudgetKinds, Texts) {
  const std::pair<const char*, std::optional<BudgetKind>> cases[] = {
      {"fixed", BudgetKind::Fixed},
      {"flexible", BudgetKind::Flexible},
      {"nonMonthly", BudgetKind::NonMonthly},
      {"nonmonthly", BudgetKind::NonMonthly},
      {"non_monthly", BudgetKind::NonMonthly},
      {"Fixed", std::nullopt},
      {"non-monthly", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(kind_of(text), want);
  }
  EXPECT_EQ(kind_text(BudgetKind::NonMonthly), "nonMonthly");
  EXPECT_EQ(kind_label(BudgetKind::NonMonthly), "Non-monthly");
}

TEST(BudgetGroups, GroupsByKind) {
  Budgets b;
  b.monthly = {
      {"*", 99'999}, {"Rent", 150'000}, {"Gifts", 5'000}, {"Food", 40'000}, {"Gym", 3'000}};
  const std::vector<CategoryTotals> history = {
      {{"Rent", 150'000}, {"Food", 30'000}},
      {{"Rent", 150'000}, {"Food", 45'000}},
      {{"Rent", 150'000}, {"Food", 41'000}, {"Gifts", 9'000}},
  };
  const CategoryTotals month = {{"Rent", 150'000}, {"Food", 12'000}, {"Other", 1}};
  const CategoryTotals year = {{"Rent", 450'000}, {"Food", 99'000}};
  // Without this choice Gym would be guessed from three empty months, which gives non-monthly. A
  // chosen kind wins, and the row's third member is then false.
  const ChosenKinds chosen = {{"Gym", BudgetKind::Fixed}};
  // The last value is the number of months the year's budget covers: Gym's 3,000 times 3 is the
  // 9,000 in its row.
  const auto groups = group(b, chosen, {history, month, year, 3});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].kind, BudgetKind::Fixed);
  ASSERT_EQ(groups[0].rows.size(), 2u);
  EXPECT_EQ(groups[0].rows[0],
            (GroupRow{"Gym", BudgetKind::Fixed, false, 3'000, 0, 3'000, 9'000, 0}));
  EXPECT_EQ(groups[0].rows[1],
            (GroupRow{"Rent", BudgetKind::Fixed, true, 150'000, 150'000, 0, 450'000, 450'000}));
  EXPECT_EQ(groups[0].budget, 153'000);
  EXPECT_EQ(groups[0].spent, 150'000);
  EXPECT_EQ(groups[0].remaining, 3'000);
  EXPECT_EQ(groups[1].kind, BudgetKind::Flexible);
  // Food's months of 30,000, 45,000 and 41,000 spread by 15,000, far above a tenth of their mean.
  EXPECT_EQ(groups[1].rows.at(0).category, "Food");
  EXPECT_EQ(groups[2].kind, BudgetKind::NonMonthly);
  // Gifts is missing from two of the three past months; a missing category counts as 0, so one
  // active month of three makes it non-monthly.
  EXPECT_EQ(groups[2].rows.at(0).category, "Gifts");
}

TEST(BudgetGroups, KindsWithoutRowsHaveNoGroup) {
  Budgets b;
  b.monthly = {{"*", 5}};
  EXPECT_TRUE(group(b, {}, {{}, {}, {}, 1}).empty());
}

}  // namespace
