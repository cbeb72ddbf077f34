// The planning parameters, the picks and resolving them on a plan.
#include <gtest/gtest.h>

#include <string>

#include "fin_plan/params.hpp"
#include "fin_plan/scenario.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::scenario {
namespace {

using params::Parameter;
using params::ParamOption;
using testing::plan_aged;

// Puts the whole result in one string so that a table row can hold either an answer or an error
// message. std::to_string prints doubles with six decimals, so smaller differences do not show.
std::string outcome(const PlanInput& in, const Picks& picks) {
  const auto r = resolve(in, Assumptions::defaults(), picks);
  if (!r) return r.error().text();
  return std::to_string(r->real_return) + " " + std::to_string(r->volatility) + " " +
         std::to_string(r->horizon_age) + " " + std::to_string(r->claim_age) + " " +
         std::to_string(r->spending_change) + " " + std::to_string(r->input.spending);
}

// The plan itself ends at 80, yet the rows show 95 because the default horizon replaces it. From
// 65 to 95 is 30 years, and the changed spending is taken at the halfway point: 10000000 * 0.99^15
// = 8600584.
TEST(Assumptions, PicksResolveOnACopy) {
  PlanInput in = plan_aged(65, 80);
  in.spending = 10000000;
  const struct {
    Picks picks;
    std::string want;
  } cases[] = {
      {{}, "0.040000 0.110000 95 67 0.000000 10000000"},
      {{{"spending_change", "Declines"}}, "0.040000 0.110000 95 67 -0.010000 8600584"},  // 0.99^15
      {{{"real_return", "Optimistic"}, {"horizon_age", "Age 90"}},
       "0.060000 0.110000 90 67 0.000000 10000000"},
      {{{"ss_claim_age", "Age 70"}, {"return_volatility", "Gentle"}},
       "0.040000 0.070000 95 70 0.000000 10000000"},
      {{{"colour", "red"}}, "0.040000 0.110000 95 67 0.000000 10000000"},  // not a parameter
      {{{"real_return", "Wild"}}, "parameter 'real_return' has no option 'Wild'"},
      {{{"spending_change", "Declines"}, {"real_return", "Wild"}},
       "parameter 'real_return' has no option 'Wild'"},  // real return is read first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(outcome(in, c.picks), c.want);
  }
  // Fewer than two years left: the spending moves by half a year's change.
  PlanInput old = plan_aged(94, 95);
  // One year is left from 94 to 95, so half of it gives 10000000 * 0.99^0.5 = 9949874.
  old.spending = 10000000;
  EXPECT_EQ(outcome(old, {{"spending_change", "Declines"}}),
            "0.040000 0.110000 95 67 -0.010000 9949874");
  EXPECT_EQ(in.horizon_age, 80);  // the input is not changed
}

// The last argument of resolve_with decides whether the picked claim age is written over the age
// in each benefit. The glide path's plan return and volatility start at 0 here, so the values
// checked below can only come from the resolved parameters.
TEST(Assumptions, ClaimAgeAndGlidePathFollowThePicks) {
  PlanInput in = plan_aged(60, 90);
  in.social_security = {{0, 100, 62}, {0, 200, 64}};
  in.glide = glide::Glide{{0.8, 0.4, 60, 70}, {0.06, 0.16, 0.02, 0.06, 0.1}, 0, 0};
  const Picks picks{{"ss_claim_age", "Age 70"}, {"real_return", "Cautious"}};
  const auto applied = resolve_with(in, Assumptions::defaults(), picks, true);
  ASSERT_TRUE(applied);
  for (const auto& r : applied->input.social_security) EXPECT_EQ(r.claim_age, 70);
  EXPECT_EQ(applied->input.glide->plan_return, 0.02);
  // Volatility was not picked, so the default 0.11 is filled in beside the picked return.
  EXPECT_EQ(applied->input.glide->plan_volatility, 0.11);
  // With false the benefits keep their own ages of 62 and 64, while claim_age still reports the
  // pick of 70.
  const auto kept = resolve_with(in, Assumptions::defaults(), picks, false);
  EXPECT_EQ(kept->input.social_security, in.social_security);
  EXPECT_EQ(kept->claim_age, 70);
}

TEST(Assumptions, ParametersAndTheirWeights) {
  EXPECT_EQ(Parameter::make("x", {}).error().text(), "parameter 'x' needs at least one option");
  EXPECT_EQ(Assumptions::defaults().get("x").error().text(), "unknown parameter 'x'");
  EXPECT_EQ(Assumptions::defaults().value("x", {}).error().text(), "unknown parameter 'x'");

  // With no weight at all the options share the chance equally, a third each, instead of dividing
  // by zero, and the first counts as likeliest.
  const auto zero = *Parameter::make("z", {{"a", "", 1, 0}, {"b", "", 2, 0}, {"c", "", 3, 0}});
  EXPECT_EQ(zero.likeliest(), 0u);
  for (const double p : zero.probabilities()) EXPECT_DOUBLE_EQ(p, 1.0 / 3);
  // A negative weight counts as 0, so -1, 1 and 3 become 0, 1 and 3 and, divided by their sum of
  // 4, give 0, 0.25 and 0.75.
  const auto floored = *Parameter::make("f", {{"a", "", 1, -1}, {"b", "", 2, 1}, {"c", "", 3, 3}});
  EXPECT_EQ(floored.likeliest(), 2u);
  EXPECT_EQ(floored.probabilities(), (std::vector<double>{0, 0.25, 0.75}));
  // On equal weights the earlier option wins, so the order of options matters.
  const auto tie = *Parameter::make("t", {{"a", "", 1, 0.5}, {"b", "", 2, 0.5}});
  EXPECT_EQ(tie.likeliest(), 0u);

  Assumptions mine = Assumptions::defaults();
  // Inserting a known name replaces that parameter, which is why the count stays at five. With no
  // pick, the value comes from the one option left.
  mine.insert(*Parameter::make("real_return", {{"Mine", "", 0.07, 1}}));
  EXPECT_EQ(mine.parameters().size(), 5u);
  EXPECT_EQ(*mine.value("real_return", {}), 0.07);
  std::vector<std::string> names;
  for (const auto& [name, p] : Assumptions::defaults().parameters()) names.push_back(name);
  // The parameters come out in alphabetical order, not in the order in which resolve reads them.
  EXPECT_EQ(names, (std::vector<std::string>{"horizon_age", "real_return", "return_volatility",
                                             "spending_change", "ss_claim_age"}));
}

// Shows that run is the same as resolving first and then projecting and simulating by hand. The
// picked return 0.06 goes to both, the default volatility 0.11 only to the simulation.
TEST(Assumptions, ScenarioProjectsAtThePickedReturn) {
  PlanInput in = plan_aged(60, 64);
  in.taxable = 10000000;
  in.spending = 500000;
  const auto r = run(in, Assumptions::defaults(), {{"real_return", "Optimistic"}}, 20, 7);
  ASSERT_TRUE(r);
  const auto resolved = resolve(in, Assumptions::defaults(), {{"real_return", "Optimistic"}});
  EXPECT_EQ(r->projection, projection::project_constant(resolved->input, 0.06));
  EXPECT_EQ(r->monte_carlo.runs, 20u);
  // Whole results are compared, so the simulation must repeat exactly when given the same
  // arguments.
  EXPECT_EQ(r->monte_carlo, montecarlo::run(resolved->input, 20, 7, 0.06, 0.11));
  EXPECT_EQ(r->horizon_age, 95);
}

}  // namespace
}  // namespace fin_plan::scenario
