/*
 * Pins down how amounts held as whole cents are read from text, written for display, scaled by a
 * ratio and split by weights. Tables of cases run through small helpers that turn results into
 * strings or plain integers, so values and errors compare alike. The edges of the 64-bit range
 * come up in each part, because the steps between can overflow where the result does not.
 */
#include "fin_core/money.hpp"

#include <gtest/gtest.h>

#include <numeric>

using fin_core::money::Money;

namespace {

// Gives the cents in decimal or the error's text, so one table holds both good and refused
// amounts.
std::string outcome(std::string_view text) {
  const auto r = Money::parse(text);
  return r ? std::to_string(r->cents()) : r.error().text();
}

// Each minus, pair of parentheses and DR flips the sign, so "(-5)" and "-5 DR" are both 500, while
// CR leaves it alone. Parentheses together with DR are refused. Commas are dropped wherever they
// stand: "1,2,3" is 123 dollars, 12300 cents. A single decimal means tens of cents, and a third
// decimal is refused, not rounded.
TEST(MoneyParse, Cases) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"12.34", "1234"},
      {" 12.3 ", "1230"},
      {"-12.34", "-1234"},
      {"(12.34)", "-1234"},
      {"$1,234.56", "123456"},
      {"-$1,234.56", "-123456"},
      {"$ -5", "-500"},
      {"($5)", "-500"},
      {"(-5)", "500"},
      {"--5", "500"},
      {"+5", "500"},
      {"5.", "500"},
      {".5", "50"},
      {"100.00 CR", "10000"},
      {"100.00DR", "-10000"},
      {"-5 DR", "500"},
      {"1,000.5", "100050"},
      {"1.05", "105"},
      {"1,2,3", "12300"},
      {"0", "0"},
      {"-0", "0"},
      {"(0.00)", "0"},
      {"$1,234.56 CR", "123456"},
      {"$1,234.56 DR", "-123456"},
      {"\u00a012.00\u3000", "1200"},  // Unicode white space is trimmed
      {"", "empty amount"},
      {"   ", "empty amount"},
      {" x ", "invalid amount:  x "},  // the caller's text, untrimmed
      {"$", "invalid amount: $"},
      {"()", "invalid amount: ()"},
      {"CR", "invalid amount: CR"},
      {".", "invalid amount: ."},
      {"1.234", "invalid amount: 1.234"},
      {"1.005", "invalid amount: 1.005"},
      {"1.2.3", "invalid amount: 1.2.3"},
      {"1 234", "invalid amount: 1 234"},
      {"- 5", "invalid amount: - 5"},
      {"12.34 Cr", "invalid amount: 12.34 Cr"},
      {"(100.00) DR", "invalid amount: (100.00) DR"},
      {"\u0661\u0662", "invalid amount: \u0661\u0662"},  // Arabic-Indic digits are not ASCII
      {"92233720368547758.07", "9223372036854775807"},
      {"-92233720368547758.07", "-9223372036854775807"},
      {"92233720368547758.08", "amount out of range"},
      {"99999999999999999999", "amount out of range"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome(text), want);
  }
}

// Cents are padded to two digits and the minus goes before the dollar sign. INT64_MIN has no
// positive counterpart in 64 bits, so its digits cannot come from simply negating it.
TEST(MoneyDisplay, Cases) {
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {0, "$0.00"},
      {5, "$0.05"},
      {-5, "-$0.05"},
      {-100, "-$1.00"},
      {99999, "$999.99"},
      {100000, "$1,000.00"},
      {123456, "$1,234.56"},
      {-123456789, "-$1,234,567.89"},
      {INT64_MIN, "-$92,233,720,368,547,758.08"},
      {INT64_MAX, "$92,233,720,368,547,758.07"},
  };
  for (const auto& [cents, want] : cases) {
    SCOPED_TRACE(cents);
    EXPECT_EQ(Money(cents).to_string(), want);
  }
}

// 5 * 3 / -2 is -7.5 and becomes -8; the sign may come from any of the three numbers. INT64_MAX *
// 3 / 4 ends in .25 and so rounds towards zero.
TEST(MoneyRatio, RoundsHalfAwayFromZero) {
  struct Case {
    std::int64_t cents, num, den, want;
  } cases[] = {
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {5, 3, -2, -8},
      {-5, -3, 2, 8},
      {0, 5, -3, 0},
      // The product overflows 64 bits but the result does not.
      {INT64_MAX, 3, 4, 6917529027641081855},
      {INT64_MAX / 2, 2, 1, INT64_MAX - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cents);
    EXPECT_EQ(Money(c.cents).mul_ratio(c.num, c.den).cents(), c.want);
  }
}

// Takes the weights by value so that the tests can pass a braced list, and gives back plain cents
// to compare.
std::vector<std::int64_t> allocate(std::int64_t cents, std::vector<std::uint64_t> w) {
  std::vector<std::int64_t> out;
  for (auto m : Money(cents).allocate(w)) out.push_back(m.cents());
  return out;
}

// Each part gets its share rounded towards zero, then the cents left over go to the largest
// remainders. For 10 by {3, 0, 1} the shares are 7.5, 0 and 2.5: 7, 0 and 2 leave one cent, and of
// the two equal remainders the earlier takes it, giving 8, 0, 2. Negative amounts mirror positive
// ones.
TEST(MoneyAllocate, LargestRemaindersEarlierFirst) {
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(allocate(100, {1, 1, 1}), (V{34, 33, 33}));
  EXPECT_EQ(allocate(-100, {1, 1, 1}), (V{-34, -33, -33}));
  EXPECT_EQ(allocate(10, {3, 0, 1}), (V{8, 0, 2}));
  EXPECT_EQ(allocate(0, {1, 2}), (V{0, 0}));
  EXPECT_EQ(allocate(777, {5}), (V{777}));
  EXPECT_EQ(allocate(1, {1, 1}), (V{1, 0}));
  EXPECT_EQ(allocate(INT64_MIN, {1}), (V{INT64_MIN}));
  // The two weights add up to more than 64 bits hold, and the amount is odd, so the extra cent
  // goes to the first part.
  EXPECT_EQ(allocate(INT64_MAX, {UINT64_MAX, UINT64_MAX}), (V{INT64_MAX / 2 + 1, INT64_MAX / 2}));
}

TEST(MoneyAllocate, PartsAlwaysSumToTheAmount) {
  const std::int64_t amounts[] = {1, -1, 99, -12345, 1000003, INT64_MAX, INT64_MIN + 1};
  const std::vector<std::uint64_t> weights[] = {
      {7, 0, 3}, {1, 1, 1, 1, 1, 1, 1}, {UINT64_MAX, 1}, {0, 5}};
  for (auto a : amounts)
    for (const auto& w : weights) {
      const auto parts = allocate(a, w);
      // Summed in 128 bits so that the check cannot itself overflow, or wrap round to the right
      // total.
      __int128 sum = 0;
      for (auto p : parts) sum += p;
      EXPECT_EQ(sum, a) << a;
      // A weight of zero still has its part, worth nothing, so parts and weights pair up by
      // position.
      ASSERT_EQ(parts.size(), w.size());
    }
}

}  // namespace
