// The savings suggestion: the order of the destinations, their caps, and the take step.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app_fixture.hpp"
#include "fin_app/planning/allocate.hpp"

namespace fin_app::testing {
namespace {

using allocate::Allocation;
using allocate::HouseholdFacts;

// "name cents" per step, joined by "; ".
std::string steps(const Allocation& a) {
  // Names, order and amounts all go into this one string, so a single comparison covers them. The
  // reasons are left out and have their own tests below.
  std::string out;
  for (const auto& s : a.steps)
    out += (out.empty() ? "" : "; ") + s.name + " " + std::to_string(s.cents);
  return out;
}

// Each row gives the people, the yearly workplace contributions, the yearly spending and the cash,
// with amounts in cents. In the first row half of 6,000,000 less 1,000,000 of cash is 2,000,000
// for emergencies. Two people then have 2 × 2,450,000 of workplace room and 2 × 750,000 of IRA
// room, and the remaining 1,600,000 is taxable.
TEST(Allocate, FillsTheDestinationsInOrder) {
  const struct {
    HouseholdFacts household;
    std::int64_t savings;
    std::string_view want;
  } cases[] = {
      {{2, 0, 6'000'000, 1'000'000},
       10'000'000,
       "Emergency cash 2000000; Workplace retirement plan 4900000; IRA 1500000; Taxable account "
       "1600000"},
      // No people counts as one; workplace contributions use up the plan's room.
      {{0, 2'000'000, 0, 0},
       5'000'000,
       "Workplace retirement plan 450000; IRA 750000; Taxable account 3800000"},
      // Cash above six months of spending: no emergency step.
      {{1, 0, 1'200'000, 700'000}, 100, "Workplace retirement plan 100"},
      {{1, 3'000'000, 1'200'000, 100'000}, 1'000'000, "Emergency cash 500000; IRA 500000"},
      {{1, 0, 1'200'000, 0}, 0, ""},
      // Figures at the ends of the range neither overflow nor give a negative cap.
      {{std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
       std::numeric_limits<std::int64_t>::max(),
       "Emergency cash 9223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    const Allocation a = allocate::suggest(c.savings, c.household);
    // The savings come back as given, even when they are zero and no step follows.
    EXPECT_EQ(a.yearly_savings_cents, c.savings);
    EXPECT_EQ(steps(a), c.want);
  }
}

// A step is added only when both the money left and the target are above zero, and it takes the
// smaller of the two: 100 against 150 takes 100, while 100 against 40 takes 40 and leaves 60.
TEST(Allocate, TakeStep) {
  const struct {
    std::int64_t left, target;
    std::int64_t left_after;
    std::size_t steps;
  } cases[] = {
      {100, 0, 100, 0}, {100, -5, 100, 0}, {0, 50, 0, 0}, {100, 150, 0, 1}, {100, 40, 60, 1},
  };
  for (const auto& c : cases) {
    // take lowers its first argument in place, so it gets a copy and the row keeps the starting
    // amount for the checks.
    std::int64_t left = c.left;
    std::vector<allocate::AllocationStep> list;
    allocate::take(left, list, "Bucket", c.target, "why");
    EXPECT_EQ(left, c.left_after) << c.left << " " << c.target;
    ASSERT_EQ(list.size(), c.steps);
    if (!list.empty()) {
      // The step's amount must equal the drop in what is left, so no cent is lost or counted
      // twice.
      EXPECT_EQ(list[0], (allocate::AllocationStep{"Bucket", c.left - c.left_after, "why"}));
    }
  }
}

using SuggestAllocationTest = AppTest;

TEST_F(SuggestAllocationTest, AnswersTheAllocationOfThePlanHousehold) {
  EXPECT_EQ(outcome(fin_app::allocate::suggest_allocation(*app, -1), steps),
            "Savings can't be negative.");
  // Half of the spending is 4,500,000, so cash lacks 1,500,000. The workplace plan has 2,450,000 −
  // 2,350,000 = 100,000 of room and the IRA takes 750,000, which leaves 950,000 of the 3,300,000.
  const auto a = fin_app::allocate::suggest_allocation(*app, 3'300'000);
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(
      fin_core::json::write(allocate::to_json(*a)),
      // The example household: 3,000,000 cents of cash against 9,000,000 of spending, and
      // 2,350,000 already going to the workplace plan.
      R"({"yearlySavingsCents":3300000,"steps":[)"
      R"({"name":"Emergency cash","cents":1500000,"why":"Cash covers 6 months of spending )"
      R"(first, so a bad month never forces a sale."},)"
      R"({"name":"Workplace retirement plan","cents":100000,"why":"Tax-advantaged room, and any )"
      R"(employer match is only earned by contributing here."},)"
      R"({"name":"IRA","cents":750000,"why":"More tax-advantaged room once the workplace plan is full."},)"
      R"({"name":"Taxable account","cents":950000,"why":"Whatever is left, with no limits and full access."}]})");
  // Zero is accepted, unlike a negative figure, and gives an empty list of steps.
  const auto none = fin_app::allocate::suggest_allocation(*app, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(fin_core::json::write(allocate::to_json(*none)),
            R"({"yearlySavingsCents":0,"steps":[]})");
}

TEST(Allocate, EmergencyReasonNamesTheMonths) {
  // The emergency target is 600,000, so the single cent goes there and no second step can appear.
  const Allocation a = allocate::suggest(1, {1, 0, 1'200'000, 0});
  ASSERT_EQ(a.steps.size(), 1u);
  EXPECT_EQ(a.steps[0].why,
            "Cash covers 6 months of spending first, so a bad month never forces a sale.");
}

}  // namespace
}  // namespace fin_app::testing
