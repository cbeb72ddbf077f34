// The explorers (safe spending, claiming ages, Roth conversions, the tax-plan search), the
// stress paths and the simulated futures with their ranking, groups, money texts and story.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fin_plan/futures.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/scenario.hpp"
#include "fin_plan/stress.hpp"
#include "plan_fixture.hpp"

namespace fin_plan {
namespace {

using projection::PlanInput;
using testing::plan_aged;

// Works for any result type with a bool test and a string error. It gives "ok" on success, so a
// call that should have failed shows up as a plain text difference.
template <class R>
std::string failure(const R& result) {
  return result ? std::string("ok") : result.error();
}

// Two years left (horizon 95), all in cash: no growth, no tax.
PlanInput two_years(std::int64_t cash, std::int64_t spending) {
  // The plan covers ages 94 and 95, two rows in all, so the spending it can bear is simply the
  // cash divided by two. That keeps the expected results easy to work out by hand.
  PlanInput in = plan_aged(94, 95);
  in.cash = cash;
  in.spending = spending;
  return in;
}

// The target is held between 0.5 and 0.99: 0.3 comes back as 0.5 and 1.0 as 0.99. In the first
// row, two years at the ceiling of 200,000,000 take 400,000,000 out of 2,000,000,000, so there is
// nothing higher to search for. The plan's own spending is returned beside the answer, for
// comparison.
TEST(SafeSpend, EdgesOfTheSearch) {
  const struct {
    PlanInput plan;
    double target;
    safespend::SafeSpendResult want;
  } cases[] = {
      // Safe at its ceiling, a tenth of the savings: the ceiling itself.
      {two_years(2000000000, 4000000), 0.9, {0.9, 200000000, 4000000, false, true}},
      // Nothing saved and nothing spent: the ceiling is 10,000,000, which the pension covers.
      {[] {
         // Built in place because the row needs a pension added to the plan. Its 20,000,000 a year
         // for 2026 and 2027 is twice the ceiling, so the plan succeeds without any savings.
         PlanInput in = two_years(0, 0);
         in.streams.push_back(testing::pension(20000000, 2026, 2027));
         return in;
       }(),
       0.3,
       {0.5, 10000000, 0, false, true}},
      // A ceiling under 10,000 cents that fails: no search.
      {two_years(10000, 3000), 1.0, {0.99, 0, 3000, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.spending_cents);
    const auto r = quickplan::safe_spend(c.plan, {}, c.target);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.want);
  }
  // A cost of 90,000,000 against 100,000 of cash fails even with no spending at all. The answer is
  // then 0 and not an error.
  PlanInput costly = two_years(100000, 0);
  costly.one_time_costs.push_back({90000000, 2026});
  EXPECT_EQ(*quickplan::safe_spend(costly, {}, 0.5),
            (safespend::SafeSpendResult{0.5, 0, 0, true, false}));

  // 500,000 is far above a tenth of the 1,000,000 saved, so that tenth cannot be the whole rule
  // for the ceiling. The plan's own 900,000 is too much for two years, and the search has to come
  // down from it.
  const auto found = quickplan::safe_spend(two_years(1000000, 900000), {}, 0.8);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->spending_cents, 500000);  // two years from 1,000,000, in steps of 10,000
  EXPECT_FALSE(found->capped);
  EXPECT_EQ(found->current_cents, 900000);
  // A choice the scenario does not know comes back as an error text, not as a result for the
  // unchanged plan.
  EXPECT_EQ(failure(quickplan::safe_spend(two_years(1, 1), {{"horizon_age", "x"}}, 0.8)),
            "parameter 'horizon_age' has no option 'x'");
}

// The rows run over claiming ages 62 to 70, nine in all, so rows[5] is age 67, where the full
// amounts are paid. Claiming at 62 pays 70% of them and at 70 pays 124%. Both earners' amounts are
// listed in the order they were entered.
TEST(SsExplore, ClaimingAgesAndBreakEvens) {
  PlanInput in = plan_aged(60, 95);
  in.taxable = 50000000;
  in.spending = 3000000;
  EXPECT_EQ(failure(quickplan::ss_explore(in, {})),
            "Add a Social Security amount for someone first.");
  in.social_security = {{0, 1000000, 67}, {0, 500000, 67}};
  const auto e = quickplan::ss_explore(in, {});
  ASSERT_TRUE(e);
  ASSERT_EQ(e->rows.size(), 9u);
  EXPECT_EQ(e->rows.front().claim_age, 62);
  EXPECT_EQ(e->rows.front().annual_cents, (std::vector<std::int64_t>{700000, 350000}));
  EXPECT_EQ(e->rows[5].annual_cents, (std::vector<std::int64_t>{1000000, 500000}));
  EXPECT_EQ(e->rows.back().annual_cents, (std::vector<std::int64_t>{1240000, 620000}));
  // Rebuilds the last row's lifetime figure independently: it sets both claims to 70, resolves the
  // plan, projects it at a constant 4% and adds up the benefits. If ss_explore used another return
  // or other assumptions, the two could part.
  std::int64_t lifetime = 0;
  PlanInput at70 = in;
  for (auto& r : at70.social_security) r.claim_age = 70;
  const auto resolved = scenario::resolve_with(at70, params::Assumptions::defaults(), {}, false);
  for (const auto& row : projection::project_constant(resolved->input, 0.04).rows) {
    lifetime += row.social_security;
  }
  EXPECT_EQ(e->rows.back().lifetime_cents, lifetime);
  ASSERT_EQ(e->break_evens.size(), 3u);
  // Break-even is the age at which both choices have paid the same. For 62 against 67, 700,000 *
  // (age - 62) = 1,000,000 * (age - 67), which gives about 78.7. For 67 against 70 it is (70 *
  // 1,240,000 - 67 * 1,000,000) / 240,000 = 82.5.
  EXPECT_DOUBLE_EQ(*e->break_evens[0].age, (67 * 1000000.0 - 700000.0 * 62) / 300000);
  EXPECT_DOUBLE_EQ(*e->break_evens[1].age, 82.5);
  EXPECT_EQ(e->break_evens[2].earlier, 62);
  EXPECT_EQ(e->break_evens[2].later, 70);

  // An entry that pays 0 still counts as having an amount, so the call is not refused. The gap
  // between the two yearly amounts would be the divisor, so the age is left empty.
  in.social_security = {{0, 0, 67}};  // claiming later pays nothing more
  const auto none = quickplan::ss_explore(in, {});
  for (const auto& b : none->break_evens) EXPECT_EQ(b.age, std::nullopt);
}

// Conversions start the year after the last pay from work, 2031 here, or in 2026 when the plan has
// no such pay. They end in the year the person reaches the stop age: 60 in 2026, so 75 in 2041.
// The first option carries no conversion at all and serves as the baseline.
TEST(Roth, StandardOptionsAndTheirComparison) {
  PlanInput in = plan_aged(60, 95);
  in.streams.push_back(testing::stream(5000000, 2026, 2030));
  const auto options = roth::standard_options(in, 75);
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[0].label, "No conversions");
  EXPECT_EQ(options[0].conversion, std::nullopt);
  EXPECT_EQ(options[2].label, "Fill the 22% bracket");
  EXPECT_EQ(options[2].conversion->rate, 0.22);
  EXPECT_EQ(options[4].label, "Stay under the Medicare surcharge");
  EXPECT_EQ(options[4].conversion->kind, projection::RothConversion::Kind::BelowIrmaa);
  EXPECT_EQ(options[1].conversion->first_year, 2031);
  EXPECT_EQ(options[1].conversion->last_year, 2041);
  EXPECT_EQ(roth::standard_options(plan_aged(60, 95), 75)[1].conversion->first_year, 2026);

  // The options above needed just ages and pay. The comparison runs the plan, so it needs a
  // traditional balance to convert and spending to meet.
  in.traditional = 80000000;
  in.taxable = 20000000;
  in.spending = 4000000;
  // Held to 50, the stop comes before the first conversion year: nothing converts.
  const auto early = quickplan::roth_explore(in, {}, 40);
  ASSERT_TRUE(early);
  EXPECT_EQ(*early, *quickplan::roth_explore(in, {}, 50));
  for (const auto& row : *early) EXPECT_EQ(row.converted_cents, 0);
  const auto rows = quickplan::roth_explore(in, {}, 75);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 5u);
  EXPECT_EQ((*rows)[4].label, "Stay under the Medicare surcharge");
  EXPECT_EQ((*rows)[0].converted_cents, 0);
  // Rows come back in the order of the options, so this compares two of the bracket fills: the
  // later one must convert more.
  EXPECT_GT((*rows)[3].converted_cents, (*rows)[1].converted_cents);
}

// The plan's own combination, blended withdrawals with no conversions, must stay in the list
// exactly once, whatever its rank. The other rows stay if their success rate is at most 0.02 below
// it, so a low tax cannot win by making the plan much less likely to last.
TEST(TaxPlanSearch, KeepsRowsNearThePlansOwnAndRanksByTax) {
  PlanInput in = plan_aged(62, 95);
  in.traditional = 60000000;
  in.taxable = 30000000;
  in.spending = 5000000;
  in.withdrawal_order = projection::WithdrawalOrder::Blended;
  const auto s = quickplan::tax_plan_search(in, {}, 75);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tried, 20u);
  const auto current =
      std::find_if(s->rows.begin(), s->rows.end(), [](const auto& r) { return r.current; });
  // Guards the reads through the iterator below, here and inside the loop.
  ASSERT_NE(current, s->rows.end());
  EXPECT_EQ(current->withdrawal_order, projection::WithdrawalOrder::Blended);
  EXPECT_EQ(current->conversion, "No conversions");
  EXPECT_EQ(std::count_if(s->rows.begin(), s->rows.end(), [](const auto& r) { return r.current; }),
            1);
  // Checking neighbours is enough to prove the whole order: lower lifetime tax first and, where
  // the tax is equal, the larger legacy first.
  for (std::size_t i = 0; i < s->rows.size(); ++i) {
    EXPECT_TRUE(s->rows[i].current || s->rows[i].success_rate >= current->success_rate - 0.02);
    if (i == 0) continue;
    const auto& a = s->rows[i - 1];
    const auto& b = s->rows[i];
    EXPECT_TRUE(a.lifetime_tax_cents < b.lifetime_tax_cents ||
                (a.lifetime_tax_cents == b.lifetime_tax_cents && a.legacy_cents >= b.legacy_cents));
  }
}

// The pay from work ends in 2035, so retirement is 2036, although the pension runs on to 2060. The
// "low" path is two points under the plan's own return: 2.0% for a base of 4.0%, and 4.0% when the
// optimistic choice raises the base to 6.0%.
TEST(Stress, PathsAroundRetirement) {
  PlanInput in = plan_aged(56, 95);
  in.taxable = 80000000;
  in.spending = 5000000;
  in.streams.push_back(testing::stream(9000000, 2026, 2035));
  in.streams.push_back(testing::pension(100, 2026, 2060));  // no pay for work: not counted
  const auto r = stress::run(in, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->retire_year, 2036);
  EXPECT_EQ(r->base_return, 0.04);
  std::vector<std::string> keys;
  for (const auto& row : r->rows) keys.push_back(row.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"steady", "crash", "two_bad", "lost_decade", "low"}));
  EXPECT_EQ(r->rows[0].what, "4.0% a year after inflation, every year");
  EXPECT_EQ(r->rows[4].what, "2.0% a year after inflation, every year");
  EXPECT_EQ(r->rows[1].name, "A crash the year you retire");
  const auto resolved = scenario::resolve(in, params::Assumptions::defaults(), {});
  // The plan starts in 2026, so index 10 is 2036, the retirement year. That year alone returns
  // -30% and the others keep the base 4%. Projecting it by hand shows that the crash row puts the
  // loss in the right year.
  const auto crash =
      projection::project(resolved->input, [](std::size_t i) { return i == 10 ? -0.30 : 0.04; });
  EXPECT_EQ(r->rows[1].final_cents, crash.rows.back().end_balance);
  EXPECT_LT(r->rows[1].final_cents, r->rows[0].final_cents);

  PlanInput retired = plan_aged(70, 95);
  retired.taxable = 10000000;
  const auto now = stress::run(retired, {{"real_return", "Optimistic"}});
  // With no pay from work in the plan, retirement counts as having begun in the first year.
  EXPECT_EQ(now->retire_year, 2026);
  EXPECT_EQ(now->rows[0].what, "6.0% a year after inflation, every year");
  EXPECT_EQ(now->rows[4].what, "4.0% a year after inflation, every year");
}

// Amounts are in cents. Exact halves go to the even digit: $2.50 becomes $2 and $3.50 becomes $4,
// $950,500 becomes $950K and $951,500 becomes $952K, and $1.25M becomes $1.2M. A minus sign goes
// before the dollar sign.
TEST(Futures, ShortMoneyAndPercentTexts) {
  const std::pair<std::int64_t, const char*> money[] = {
      {123456789, "$1.2M"}, {45000000, "$450K"}, {-99900, "-$999"},
      {250, "$2"},          {350, "$4"},         {125000000, "$1.2M"},
      {95050000, "$950K"},  {95150000, "$952K"}, {0, "$0"},
      {24000000, "$240K"},
  };
  for (const auto& [amount, text] : money) EXPECT_EQ(futures::short_money(amount), text) << amount;
  EXPECT_EQ(futures::percent_text(0.0423), "4.2%");
  EXPECT_EQ(futures::percent_text(-0.3), "-30.0%");
}

// An empty depletion year means that the money lasted.
montecarlo::Trial trial(std::optional<std::int32_t> depleted, std::int64_t final) {
  montecarlo::Trial t;
  t.depleted_year = depleted;
  t.final_balance = final;
  return t;
}

// The order runs from worst to best. Futures that ran out come first, the earliest year leading
// (2051, then 2060), followed by the others by final balance. Equal balances keep their trial
// order, so 0 comes before 2.
TEST(Futures, RankingAndGroups) {
  montecarlo::MonteCarloResult r;
  r.trials = {trial(std::nullopt, 500), trial(2060, 0), trial(std::nullopt, 500), trial(2051, 0),
              trial(std::nullopt, 100)};
  EXPECT_EQ(futures::order(r), (std::vector<std::size_t>{3, 1, 4, 0, 2}));

  montecarlo::Trial eight;
  eight.returns = {0.1, -0.2, 0.3, 0.0, -0.2, 0.1, 0.1, 0.1};
  // With eight returns the early stretch takes in the whole run, which is why its average equals
  // the overall one. Years count from 2026, so the second return belongs to 2027.
  const auto s = futures::summary(eight, 3, 2026, 40);
  EXPECT_EQ(s.early_return, s.average_return);
  EXPECT_EQ(s.worst_return, -0.2);
  EXPECT_EQ(s.worst_year, 2027);  // the first of the equal lowest

  // 100 futures from a plan that sometimes runs out.
  PlanInput in = plan_aged(60, 95);
  in.taxable = 60000000;
  in.spending = 3000000;
  // Asking for 50 runs gives 100, the least allowed; further down, 5,000 is cut to 2,000. The seed
  // is fixed, so the groups come out the same on each run of the test.
  const auto v = futures::explore(in, {}, 50, 7);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->runs, 100u);
  // These are positions in the sorted list, not trial numbers. Percentiles spread from 0 for the
  // first to 100 for the last, so position 50 of 100 is 50 * 100 / 99, about 50.5.
  EXPECT_EQ(v->best, 99u);
  EXPECT_EQ(v->median, 50u);
  EXPECT_EQ(v->worst, 0u);
  EXPECT_DOUBLE_EQ(v->futures[50].percentile, 50 * 100.0 / 99);
  EXPECT_EQ(v->start_age, 60);
  // One group for the futures that ran out plus ten balance bands. The group sizes must add up to
  // the number of runs, so that no future is dropped or counted twice. The bands start at 0 and
  // end at the largest final balance.
  ASSERT_EQ(v->groups.size(), 11u);
  EXPECT_EQ(v->groups[0].label, "Ran out of money");
  std::size_t members = 0;
  for (const auto& g : v->groups) members += g.members.size();
  EXPECT_EQ(members, 100u);
  EXPECT_EQ(v->groups[1].from_cents, 0);
  EXPECT_EQ(v->groups[10].to_cents, v->futures.back().final_cents);

  PlanInput rich = in;
  rich.taxable = 2000000000;
  // When no future runs out the first group is left out, and when all of them do the bands are.
  // With $10,000 saved against $30,000 of yearly spending, the money is gone in the first year, at
  // age 60.
  const auto none_out = futures::explore(rich, {}, 100, 7);
  ASSERT_EQ(none_out->groups.size(), 10u);
  EXPECT_EQ(none_out->median_depletion_age, std::nullopt);
  PlanInput poor = in;
  poor.taxable = 1000000;
  const auto all_out = futures::explore(poor, {}, 100, 7);
  ASSERT_EQ(all_out->groups.size(), 1u);
  EXPECT_EQ(all_out->median_depletion_age, 60);
  EXPECT_EQ(futures::explore(poor, {}, 5000, 7)->runs, 2000u);
}

// The tenth band starts at 9 * 24,000,000 = 216,000,000, shown as $2.2M. The largest balance
// divided by the band width is 10, one past the last index, so the top band has to include its
// upper end. Bands without members are kept, which is why there are still ten.
TEST(Futures, BandLabelsFromTheLargestLastingBalance) {
  // A future at 240,000,000 and one at 0 that lasted: bands of 24,000,000.
  PlanInput in = plan_aged(94, 95);
  in.cash = 240000000;
  const auto v = futures::explore(in, {}, 100, 1);
  ASSERT_EQ(v->groups.size(), 10u);
  EXPECT_EQ(v->groups[0].label, "$0 to $240K");
  EXPECT_EQ(v->groups[9].label, "$2.2M to $2.4M");
  EXPECT_EQ(v->groups[9].members.size(), 100u);  // 240,000,000 itself lands in the top band
}

// The run count and the seed must be the same in explore and detail, since a trial number means
// something just within that one set of futures. Numbers start at 1, so both 0 and 101 are refused
// for 100 runs.
TEST(Futures, DetailTellsTheSameTrial) {
  PlanInput in = plan_aged(60, 95);
  in.taxable = 60000000;
  in.spending = 3000000;
  const auto v = futures::explore(in, {}, 100, 11);
  for (const std::uint64_t bad : {std::uint64_t{0}, std::uint64_t{101}}) {
    EXPECT_EQ(failure(futures::detail(in, {}, 100, 11, bad)),
              "There is no simulated future number " + std::to_string(bad) + ".");
  }
  // The worst future ran out; the best lasted.
  const auto worst = futures::detail(in, {}, 100, 11, v->futures.front().trial);
  ASSERT_TRUE(worst);
  EXPECT_EQ(worst->summary, v->futures.front());
  // Ages 60 to 95 with both ends counted make 36 rows. A row must start with the balance the one
  // before it ended with, or the table would not read as one story.
  EXPECT_EQ(worst->rows.size(), 36u);
  EXPECT_EQ(worst->rows[0].start_cents, 60000000);
  EXPECT_EQ(worst->rows[1].start_cents, worst->rows[0].end_cents);
  EXPECT_TRUE(worst->rows.back().short_of_money);
  // Asking rfind to look at position 0 alone and getting 0 back means that the text begins with
  // this phrase. The rest of the sentence is left unchecked.
  EXPECT_EQ(worst->story.front().rfind("Savings ran out in ", 0), 0u);
  EXPECT_EQ(worst->story.back(),
            "Spending less (the plan uses $30K a year), working longer or saving more would make "
            "futures like this one less likely.");
  const auto best = futures::detail(in, {}, 100, 11, v->futures.back().trial);
  EXPECT_EQ(best->summary.percentile, 100);
  // The amount goes through short_money, so the sentence follows that function's rounding and
  // needs no figure written out here.
  EXPECT_EQ(best->story.front(), "The money lasted the whole plan, ending with " +
                                     futures::short_money(best->summary.final_cents) +
                                     " in today's dollars.");
  EXPECT_EQ(best->story.back().rfind("Across the whole plan, returns averaged ", 0), 0u);
  EXPECT_FALSE(best->rows.back().short_of_money);
}

}  // namespace
}  // namespace fin_plan
