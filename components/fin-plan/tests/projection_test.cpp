// The yearly projection on plans of one to three rows: where a surplus goes, running out, the
// spending rules, a death before the start, costs paid from a named pot, the traditional pot's
// owners, and amounts at the 64-bit limits.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "fin_plan/projection.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::projection {
namespace {

using testing::born;
using testing::pension;
using testing::plan_aged;
using testing::stream;

Projection flat(const PlanInput& in) {
  return project_constant(in, 0.0);
}

Projection along(const PlanInput& in, std::vector<double> path) {
  return project(in, [&](std::size_t i) { return path.at(i); });
}

TEST(Projection, LengthFromTheHorizon) {
  const struct {
    int age;
    int horizon;
    std::size_t rows;
  } cases[] = {{65, 60, 1}, {65, 65, 1}, {65, 66, 2}, {40, 95, 56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.horizon);
    const Projection p = flat(plan_aged(c.age, c.horizon));
    ASSERT_EQ(p.rows.size(), c.rows);
    EXPECT_EQ(p.rows.front().year, 2026);
    EXPECT_EQ(p.rows.front().age, c.age);
    EXPECT_EQ(p.rows.back().year, 2026 + static_cast<int>(c.rows) - 1);
  }
  EXPECT_TRUE(flat(PlanInput{}).rows.empty());
}

TEST(Projection, IncomeAboveSpendingGrowsTheTaxablePot) {
  PlanInput in = plan_aged(65, 65);
  in.taxable = 5000000;
  in.spending = 400000;
  in.streams.push_back(pension(1000000, 2026, 2026));  // below the standard deduction: no tax
  const auto p = project_constant(in, 0.05);
  ASSERT_EQ(p.rows.size(), 1u);
  const YearRow& r = p.rows[0];
  EXPECT_EQ(r.withdrawals, 0);
  EXPECT_EQ(r.taxes, 0);
  EXPECT_EQ(r.earned, 0);         // a pension is not pay for work
  EXPECT_EQ(r.taxable, 5880000);  // (5,000,000 + 600,000) × 1.05
  EXPECT_EQ(r.end_balance, 5880000);
  EXPECT_FALSE(p.summary.ran_out);
}

TEST(Projection, ShortfallEndsThePlanAndLaterRowsKeepOnlyYearAgeAndSpending) {
  PlanInput in = plan_aged(65, 67);
  in.cash = 1000000;
  in.spending = 600000;
  const Projection p = flat(in);
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.rows[0].withdrawals, 600000);
  EXPECT_EQ(p.rows[0].cash, 400000);
  EXPECT_EQ(p.rows[1].withdrawals, 400000);
  EXPECT_EQ(p.rows[1].end_balance, 0);
  EXPECT_TRUE(p.summary.ran_out);
  EXPECT_EQ(p.summary.ran_out_year, p.rows[1].year);
  YearRow empty;
  empty.year = 2028;
  empty.age = 67;
  empty.spending = 600000;
  EXPECT_EQ(p.rows[2], empty);

  // A gap of 100 cents still counts as met.
  in.cash = 1799900;
  EXPECT_FALSE(flat(in).summary.ran_out);
  in.cash = 1799899;
  EXPECT_TRUE(flat(in).summary.ran_out);
}

TEST(Projection, AWorkingYearShortOfItsContributionsDrawsOnThem) {
  // Pay of 100,000 with half of it contributed, 40,000 spent and 1,000 in cash: the pay does
  // not cover the year, and the shortfall comes out of the traditional pot the contribution
  // went into.
  PlanInput in = plan_aged(60, 62);
  in.cash = 100000;
  in.spending = 4000000;
  projection::IncomeStream pay = stream(10000000, 2026, 2062);
  pay.contribution = 5000000;
  pay.employer_match = 200000;
  in.streams.push_back(pay);
  const Projection p = flat(in);
  EXPECT_FALSE(p.summary.ran_out);
  ASSERT_EQ(p.rows.size(), 3u);
  const YearRow& first = p.rows[0];
  EXPECT_EQ(first.cash, 0);
  EXPECT_GT(first.withdrawals, 100000);
  EXPECT_EQ(first.traditional, 5000000 + 200000 - (first.withdrawals - 100000));
  EXPECT_EQ(p.rows[1].earned, 10000000);
  EXPECT_GT(p.rows[2].traditional, first.traditional);

  // With nothing put by, a year the pay cannot meet still runs out.
  in.streams[0].contribution = 0;
  in.streams[0].employer_match = 0;
  in.spending = 12000000;
  EXPECT_TRUE(flat(in).summary.ran_out);
}

TEST(Projection, TheWithdrawalOrderDecidesWhichPotPaysFirst) {
  // A retiree with 1,000,000 in each pot spends 300,000: the pots the order names first pay.
  const struct {
    WithdrawalOrder order;
    bool taxable, traditional, roth;  // drawn from
  } cases[] = {
      {WithdrawalOrder::Standard, true, false, false},
      {WithdrawalOrder::TraditionalFirst, false, true, false},
      {WithdrawalOrder::RothFirst, false, false, true},
      {WithdrawalOrder::Blended, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(order_text(c.order));
    PlanInput in = plan_aged(70, 70);
    in.taxable = in.traditional = in.roth = 1000000;
    in.spending = 300000;
    in.withdrawal_order = c.order;
    const YearRow r = flat(in).rows.at(0);
    EXPECT_EQ(r.taxable < 1000000, c.taxable);
    EXPECT_EQ(r.traditional < 1000000, c.traditional);
    EXPECT_EQ(r.roth < 1000000, c.roth);
    EXPECT_EQ(r.end_balance, 3000000 - r.withdrawals);
  }
}

TEST(Projection, GuardrailsCutAfterACrashButNotBelowTheFloor) {
  const struct {
    double second_year;
    std::int64_t floor;
    std::int64_t third_spending;
  } cases[] = {
      {-0.5, 300000, 360000},  // w rose above 1.2 w0: cut 10%
      {-0.5, 380000, 380000},  // the floor is below the spending: not below it
      {-0.5, 500000, 400000},  // the floor is above: not below the current spending
      {1.0, 300000, 440000},   // w fell below 0.8 w0: raise 10%
      {0.0, 300000, 400000},   // within the band
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor);
    PlanInput in = plan_aged(65, 67);
    in.taxable = 10000000;  // no gain in it: no tax
    in.spending = 400000;
    in.spending_rule = {SpendingRule::Kind::Guardrails, 0, c.floor, 0.2, 0.1};
    const Projection p = along(in, {0.0, c.second_year, 0.0});
    EXPECT_EQ(p.rows[1].spending, 400000);
    EXPECT_EQ(p.rows[2].spending, c.third_spending);
  }
}

TEST(Projection, SpendingRulesOnTheSavings) {
  PlanInput in = plan_aged(65, 67);
  in.taxable = 1200000;
  in.spending = 1;
  in.spending_rule = {SpendingRule::Kind::Vpw, 0.0, 0, 0, 0};  // rate 0: T / (rows − i + 1)
  Projection p = flat(in);
  EXPECT_EQ(p.rows[0].spending, 300000);
  EXPECT_EQ(p.rows[1].spending, 300000);  // 900,000 / 3
  EXPECT_EQ(p.rows[2].spending, 300000);

  in.spending_rule = {SpendingRule::Kind::Percent, 0.04, 60000, 0, 0};
  p = flat(in);
  EXPECT_EQ(p.rows[0].spending, 60000);  // 4% is 48,000: the floor holds

  // Earned income keeps the spending as given.
  in.streams.push_back(stream(100, 2026, 2026));
  p = flat(in);
  EXPECT_EQ(p.rows[0].spending, 1);
}

TEST(Projection, DeathBeforeTheStartAppliesInTheFirstYear) {
  PlanInput in = plan_aged(70, 71);
  in.people.push_back(born(1958));
  in.filing = FilingStatus::MarriedJoint;
  in.taxable = 5000000;
  in.taxable_gain_share = 0.4;
  in.spending = 1000000;
  SurvivorPlan s;
  s.person = 1;
  s.death_year = 2020;
  in.survivor = s;
  const Projection p = flat(in);
  EXPECT_EQ(p.rows[0].spending, 700000);
  EXPECT_EQ(p.rows[0].taxable_gain_share, 0.2);
  EXPECT_EQ(p.rows[1].spending, 700000);  // once only
}

TEST(Projection, PaidFromTakesNoMoreThanItsPot) {
  PlanInput in = plan_aged(65, 65);
  in.cash = 1000000;
  in.roth = 200000;
  in.one_time_costs.push_back({500000, 2026});
  in.paid_from.push_back({500000, 2026, Pot::Roth});
  in.paid_from.push_back({0, 2026, Pot::Cash});  // nothing
  const YearRow r = flat(in).rows[0];
  EXPECT_EQ(r.spending, 500000);
  EXPECT_EQ(r.withdrawals, 500000);
  EXPECT_EQ(r.roth, 0);
  EXPECT_EQ(r.cash, 700000);

  // More paid from a pot than the year needs: the rest goes to the taxable pot.
  in.one_time_costs.clear();
  in.roth = 800000;
  in.paid_from = {{500000, 2026, Pot::Roth}};
  const YearRow more = flat(in).rows[0];
  EXPECT_EQ(more.roth, 300000);
  EXPECT_EQ(more.taxable, 500000);
  EXPECT_EQ(more.cash, 1000000);
}

TEST(Projection, TraditionalSharesDecideWhoseDistributionItIs) {
  // Person 0 is 80 (divisor 20.2), person 1 is 90 (12.2); 10,000,000 in the pot.
  const struct {
    std::vector<double> shares;
    std::int64_t rmd;
  } cases[] = {
      {{}, 495050},
      {{0, 0}, 495050},
      {{-1, -1}, 495050},
      {{0, 1, 5}, 819672},
      {{3}, 495050},
      {{1, 1}, 657361},
      {{std::numeric_limits<double>::quiet_NaN(), 1}, 819672},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shares.size());
    PlanInput in = plan_aged(80, 80);
    in.people.push_back(born(1936));
    in.filing = FilingStatus::MarriedJoint;
    in.traditional = 10000000;
    in.traditional_shares = c.shares;
    EXPECT_EQ(flat(in).rows[0].rmd, c.rmd);
  }
}

TEST(Projection, StreamOwnerPastTheEndIsTheLastPerson) {
  // Wages above the Social Security wage base: the base counts once per earner.
  const auto payroll = [](std::size_t a, std::size_t b) {
    PlanInput in = plan_aged(40, 40);
    in.people.push_back(born(1986));
    in.filing = FilingStatus::MarriedJoint;
    in.streams = {stream(20000000, 2026, 2026, a), stream(20000000, 2026, 2026, b)};
    in.cash = 100000000;
    return flat(in).rows[0].taxes - flat(in).rows[0].income_tax;
  };
  EXPECT_EQ(payroll(1, 9), payroll(1, 1));
  EXPECT_NE(payroll(0, 9), payroll(0, 0));
}

// The state's record is looked up once per state, not per year: after a move the year's tax is
// the new state's. Pay above spending keeps every year's tax a function of the pay alone.
TEST(Projection, MoveChangesTheStateOfTheTaxFromItsYear) {
  PlanInput in = plan_aged(40, 50);
  in.streams = {stream(9000000, 2026, 2040)};
  in.spending = 4000000;
  in.state = "ny";
  PlanInput moved = in;
  moved.move_to = std::make_pair(std::string("CA"), 2030);
  PlanInput there = in;
  there.state = "CA";
  const Projection stayed = flat(in);
  const Projection moving = flat(moved);
  const Projection settled = flat(there);
  ASSERT_EQ(moving.rows.size(), stayed.rows.size());
  EXPECT_NE(stayed.rows.back().taxes, settled.rows.back().taxes);
  for (std::size_t i = 0; i < moving.rows.size(); ++i) {
    SCOPED_TRACE(moving.rows[i].year);
    const Projection& expected = moving.rows[i].year < 2030 ? stayed : settled;
    EXPECT_EQ(moving.rows[i].taxes, expected.rows[i].taxes);
  }
}

TEST(Projection, LargestAmountsSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (const std::int64_t amount : {kMax, kMin}) {
    SCOPED_TRACE(amount);
    PlanInput in = plan_aged(40, 95);
    in.cash = in.taxable = in.traditional = in.roth = amount;
    in.spending = amount;
    in.giving = amount;
    in.streams.push_back(stream(amount, 2026, 2050));
    in.streams.back().contribution = amount;
    in.streams.back().employer_match = amount;
    in.streams.back().hsa = amount;
    in.streams.push_back(stream(amount, 2026, 2090));
    in.streams.back().self_employed = true;
    in.social_security.push_back({0, amount, 62});
    in.one_time_costs = {{amount, 2030}, {amount, 2030}};
    in.paid_from = {{amount, 2031, Pot::Traditional}, {amount, 2031, Pot::Taxable}};
    in.roth_conversion = RothConversion{RothConversion::Kind::BelowIrmaa, 0, 0, 2026, 2090};
    in.spending_rule = {SpendingRule::Kind::Guardrails, 0, amount, 0.2, 0.1};
    in.medicare = true;
    const Projection p = project_constant(in, 0.9);
    EXPECT_FALSE(p.rows.empty());
  }
}

}  // namespace
}  // namespace fin_plan::projection
