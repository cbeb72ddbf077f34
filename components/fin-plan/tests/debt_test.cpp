// Debt payoff: the month loop under both orders of attack, its stops, and the paid-off list.
#include "fin_plan/debt.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace fin_plan::debt {
namespace {

std::string outcome(const std::vector<Debt>& debts, std::int64_t extra, bool smallest_first) {
  const auto got = payoff(debts, extra, smallest_first);
  return got ? fin_core::json::write(to_json(*got)) : got.error().text();
}

TEST(DebtPayoff, Cases) {
  const std::vector<Debt> three{
      {"card", 300000, 2400, 10000}, {"Car", 1200000, 600, 30000}, {"loan", 500000, 2400, 15000}};
  // A small low-rate balance beside a large high-rate one: the two orders differ.
  const std::vector<Debt> two{{"store", 100000, 1200, 2500}, {"card", 800000, 2400, 20000}};
  const struct {
    std::vector<Debt> debts;
    std::int64_t extra;
    bool smallest_first;
    const char* want;
  } cases[] = {
      {{},
       0,
       false,
       R"({"feasible":true,"months":0,"totalInterestCents":0,"totalPaidCents":0,"order":[]})"},
      // 1,800 basis points on 1,000,000: 15,000 of interest in the first month.
      {{{"Card", 1000000, 1800, 1015000}},
       0,
       false,
       R"({"feasible":true,"months":1,"totalInterestCents":15000,"totalPaidCents":1015000,"order":[{"name":"Card","month":1}]})"},
      {two, 20000, false,
       R"({"feasible":true,"months":28,"totalInterestCents":253141,"totalPaidCents":1153141,"order":[{"name":"card","month":26},{"name":"store","month":28}]})"},
      {two, 20000, true,
       R"({"feasible":true,"months":28,"totalInterestCents":277532,"totalPaidCents":1177532,"order":[{"name":"store","month":5},{"name":"card","month":28}]})"},
      {two, 0, false,
       R"({"feasible":true,"months":77,"totalInterestCents":830870,"totalPaidCents":1730870,"order":[{"name":"store","month":52},{"name":"card","month":77}]})"},
      // Paid-off debts' minimums roll over to the next target.
      {three, 20000, false,
       R"({"feasible":true,"months":31,"totalInterestCents":318053,"totalPaidCents":2318053,"order":[{"name":"card","month":12},{"name":"loan","month":23},{"name":"Car","month":31}]})"},
      // Equal rates under highest rate first: the smaller balance is the target.
      {{{"A", 100000, 1200, 0}, {"B", 50000, 1200, 0}},
       10000,
       false,
       R"({"feasible":true,"months":17,"totalInterestCents":13341,"totalPaidCents":163341,"order":[{"name":"B","month":6},{"name":"A","month":17}]})"},
      // A budget below the interest never pays off: 600 months.
      {{{"Big", 1000000, 1800, 10000}},
       0,
       false,
       R"({"feasible":false,"months":600,"totalInterestCents":2532080733,"totalPaidCents":6000000,"order":[]})"},
      // A debt owing nothing is paid in month 0, ahead of the rest.
      {{{"zero", 0, 500, 100}, {"one", 100, 0, 100}},
       0,
       false,
       R"({"feasible":true,"months":1,"totalInterestCents":0,"totalPaidCents":100,"order":[{"name":"zero","month":0},{"name":"one","month":1}]})"},
      // Paid off in the same month: by name, byte by byte ("Car" before "card").
      {{{"card", 120000, 0, 10000}, {"Car", 120000, 0, 10000}},
       0,
       false,
       R"({"feasible":true,"months":12,"totalInterestCents":0,"totalPaidCents":240000,"order":[{"name":"Car","month":12},{"name":"card","month":12}]})"},
      // Past 1,000,000,000,000 cents the run stops at once, before any payment.
      {{{"Runaway", 1'000'000'000'000, 1200, 1}, {"small", 5, 0, 5}},
       0,
       false,
       R"({"feasible":false,"months":1,"totalInterestCents":10000000000,"totalPaidCents":0,"order":[]})"},
      {{{"ok", 1, 0, 0}}, -1, false, "The extra payment can't be negative."},
      {{{"ok", 1, 0, 0}, {"Visa", 1, -1, 0}, {"Amex", -1, 0, 0}},
       0,
       false,
       "Visa has a negative balance, rate or minimum payment."},
      {{{"Amex", 1, 0, -1}}, 0, true, "Amex has a negative balance, rate or minimum payment."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(outcome(c.debts, c.extra, c.smallest_first), c.want);
  }
}

TEST(DebtPayoff, AmountsAtTheLimitsNeitherWrapNorHang) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Minimums that add up past 64 bits; a balance whose interest saturates.
  const std::vector<Debt> debts{{"a", 10, 0, kMax}, {"b", 20, 0, kMax}, {"c", kMax, kMax, 0}};
  const auto got = payoff(debts, kMax, false);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->feasible);
  EXPECT_EQ(got->months, 1u);
  EXPECT_EQ(got->total_interest_cents, kMax);
  EXPECT_EQ(got->total_paid_cents, 0);
}

}  // namespace
}  // namespace fin_plan::debt
