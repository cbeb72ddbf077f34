// Needs and wants: the keyword guess and the yearly split.
#include "fin_ledger/needs_wants.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::needs_wants;

// Keywords are found anywhere in the name and in either case, not just at word starts, which is
// why "Vegas trip" counts as a need. An empty name holds no keyword and is a want.
TEST(GuessNeed, Cases) {
  const std::pair<const char*, bool> cases[] = {
      {"Home Rent", true},
      {"Groceries", true},
      {"Vegas trip", true},  // "gas"
      {"UTILITIES", true},
      {"Car Payment", true},
      {"Child Care", true},
      {"Dining out", false},
      {"Travel", false},
      {"", false},
      {"ÉLECTRICITÉ", false},  // "électricité" does not
                               // hold "electric"
      {"PHARMACY", true},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(guess_need(name), want);
  }
}

// The total is multiplied by 12 before dividing, and half the month count is added to round. The
// empty months still count in the divisor: 1,000 over three months gives 4,000 a year, not 6,000.
TEST(NeedsWants, YearlyAmountsRoundHalfUp) {
  const std::vector<CategoryTotals> three = {{{"Food", 600}}, {{"Food", 400}}, {}};
  EXPECT_EQ(split(three, {}).rows.at(0).annual, 4'000);  // (12,000 + 1) / 3
  const std::vector<CategoryTotals> two = {{{"Food", 1'001}}, {}};
  EXPECT_EQ(split(two, {}).rows.at(0).annual, 6'006);  // (12,012 + 1) / 2
}

// Over two months, Dining is 30,000 * 12 / 2 = 180,000. The last flag of a row tells a guess from
// a choice, and "Uncategorized" gets no row.
TEST(NeedsWants, ChoicesGuessesAndTotals) {
  const std::vector<CategoryTotals> months = {
      {{"Home Rent", 100'000}, {"Dining", 20'000}, {"Uncategorized", 5'000}, {"Gifts", -300}},
      {{"Home Rent", 100'000}, {"Dining", 10'000}, {"Gifts", 100}},
  };
  const NeedsWants got = split(months, {{"Dining", true}});
  EXPECT_EQ(got.months, 2u);
  ASSERT_EQ(got.rows.size(), 3u);
  EXPECT_EQ(got.rows[0], (NeedRow{"Home Rent", 1'200'000, true, true}));
  EXPECT_EQ(got.rows[1], (NeedRow{"Dining", 180'000, true, false}));
  EXPECT_EQ(got.rows[2], (NeedRow{"Gifts", 600, false, true}));  // the refund month adds nothing
  EXPECT_EQ(got.needs, 1'380'000);
  EXPECT_EQ(got.wants, 600);

  // A choice also overrides a guess that said need.
  const NeedsWants want = split(months, {{"Home Rent", false}});
  EXPECT_EQ(want.rows[0], (NeedRow{"Home Rent", 1'200'000, false, false}));
}

// With no month to divide by, the result is the default value.
TEST(NeedsWants, NoMonths) {
  EXPECT_EQ(split({}, {}), NeedsWants{});
}

}  // namespace
