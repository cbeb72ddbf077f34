// The cost schedules a household's plan is built from: changing yearly amounts, replacements,
// health and care costs, a home with its mortgage and sale, the glide path
// and the children's costs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fin_plan/family.hpp"
#include "fin_plan/glide.hpp"
#include "fin_plan/healthcare.hpp"
#include "fin_plan/housing.hpp"
#include "fin_plan/recurring.hpp"
#include "fin_plan/schedule.hpp"
#include "plan_fixture.hpp"

namespace fin_plan {
namespace {

using projection::OneTimeCost;
using tax::federal::FilingStatus;
using testing::born;

// Drops the years and keeps the amounts in year order; both ends count, so 2026 to 2030 gives
// five.
std::vector<std::int64_t> amounts_of(const schedule::Schedule& s, int first, int last) {
  std::vector<std::int64_t> out;
  for (const auto& [year, amount] : s.amounts(first, last)) out.push_back(amount);
  return out;
}

TEST(Costs, SchedulesGrowChangeAndStopAtTheirLimit) {
  using schedule::AmountChange;
  using schedule::Schedule;
  // A schedule holds its limit, changes, first amount and growth. The limit is a ceiling for a
  // rising amount (99225 would grow to 104186, held to 100000) and a floor for a falling one (50
  // would halve to 25, held to 30). A change sets the amount, then raises it: 2000 plus 10% is
  // 2200. A new growth rate set in 2027 first shows in 2028, as 1100.
  const struct {
    Schedule schedule;
    std::vector<std::int64_t> want;
  } cases[] = {
      {{100000, {}, 90000, 0.05}, {90000, 94500, 99225, 100000, 100000}},
      {{30, {}, 100, -0.5}, {100, 50, 30, 30, 30}},
      {{std::nullopt, {{2000, 0.1, std::nullopt, 2027}}, 1000, 0}, {1000, 2200, 2200, 2200, 2200}},
      {{std::nullopt, {{std::nullopt, std::nullopt, 0.1, 2027}}, 1000, 0},
       {1000, 1000, 1100, 1210, 1331}},
      // Sorted by year; a year's changes in their order.
      {{std::nullopt,
        {{500, std::nullopt, std::nullopt, 2028},
         {100, std::nullopt, std::nullopt, 2027},
         {std::nullopt, 1.0, std::nullopt, 2028}},
        10,
        0},
       {10, 100, 1000, 1000, 1000}},
      {{std::nullopt, {}, -500, 0.1}, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The second amount labels the row because the first is 1000 in two of them.
    SCOPED_TRACE(c.want[1]);
    EXPECT_EQ(amounts_of(c.schedule, 2026, 2030), c.want);
  }
  EXPECT_TRUE(schedule::Schedule{}.amounts(2030, 2026).empty());
  const std::vector<std::pair<std::int32_t, std::int64_t>> years{
      {2026, 5}, {2027, 5}, {2028, 7}, {2030, 7}};
  // A run needs equal amounts in consecutive years: 2028 and 2030 both hold 7, but the gap at 2029
  // keeps them apart.
  EXPECT_EQ(schedule::runs(years),
            (std::vector<schedule::Run>{{2026, 2027, 5}, {2028, 2028, 7}, {2030, 2030, 7}}));
}

TEST(Costs, ReplacementsOnTheirCycle) {
  using recurring::Occurrence;
  using recurring::Replacement;
  // The cycle counts from the last field, 2010, in steps of 20 years, and years before the range
  // are left out. Growth counts from the range's first year: 2030 costs 2000000 * 1.01^4 =
  // 2081208.
  const Replacement roof{"Roof", false, 0, 2000000, 0.01, 20, 2010};
  EXPECT_EQ(roof.occurrences(2026, 2060),
            (std::vector<Occurrence>{{"Roof", 2081208, 2030}, {"Roof", 2539469, 2050}}));
  // With the flag set, 2040 ends the cycle, so the replacement due in 2041 is left out although
  // the range runs to 2070.
  const Replacement car{"Car", true, 2040, 100, 0, 5, 2031};
  EXPECT_EQ(car.occurrences(2026, 2070),
            (std::vector<Occurrence>{{"Car", 100, 2031}, {"Car", 100, 2036}}));
  // Growth of -50% leaves 6.25 after four years and about 0.2 after nine. The cost that rounds to
  // 0 is still listed, while a replacement that is free from the start, below, gives no entries.
  const Replacement late{"Late", false, 0, 100, -0.5, 5, 2020};
  EXPECT_EQ(late.occurrences(2026, 2035),
            (std::vector<Occurrence>{{"Late", 6, 2030}, {"Late", 0, 2035}}));
  // A cycle of zero years must give nothing, since stepping by zero would never leave the first
  // year.
  EXPECT_TRUE((Replacement{"Never", false, 0, 100, 0, 0, 2026}.occurrences(2026, 2030).empty()));
  EXPECT_TRUE((Replacement{"Free", false, 0, 0, 0, 2, 2026}.occurrences(2026, 2030).empty()));
  // The merged list is ordered by year, and items due in the same year keep their input order:
  // Car, Bike in 2031, then both in 2036.
  const auto both = recurring::schedule({car, {"Bike", false, 0, 7, 0, 5, 2031}}, 2026, 2036);
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[0].name, "Car");
  EXPECT_EQ(both[1].name, "Bike");
  EXPECT_EQ(both[2].year, 2036);
}

TEST(Costs, HealthCostsByAgeWithExpectedCare) {
  healthcare::HealthPlan h;
  h.before_65 = 500000;
  h.from_65 = 800000;
  h.growth = 0.1;
  h.care = true;
  h.care_person = 0;
  h.care_cost = 10000000;
  h.care_chance = 0.5;
  h.care_start_age = 66;
  h.care_years = 1;
  const std::vector<fin_core::person::Person> people{born(1961), born(1966), born(2010, true)};
  // The last argument is the first person's final age, 67, reached in 2028. In 2026 the two adults
  // are 65 and 60: 800000 + 500000. In 2027 that grows to 1430000, and half of the care cost,
  // grown by the same 10%, adds 5500000. Care lasts one year, so 2028 is 1300000 * 1.21. The
  // person born in 2010 adds nothing.
  EXPECT_EQ(healthcare::yearly_costs(h, people, 2026, 67),
            (std::vector<OneTimeCost>{{1300000, 2026}, {6930000, 2027}, {1573000, 2028}}));
  h.care_chance = 7;  // held to 1
  // Growth restarts from the given first year, so 2027 is now ungrown: 1300000 plus the full
  // 10000000 of care.
  EXPECT_EQ(healthcare::yearly_costs(h, people, 2027, 66),
            (std::vector<OneTimeCost>{{11300000, 2027}}));
  EXPECT_TRUE(healthcare::yearly_costs(h, {}, 2026, 67).empty());
}

TEST(Costs, HomeMortgageAndSale) {
  housing::HomePlan paid_off_later;
  paid_off_later.mortgage_balance = 20000000;
  paid_off_later.mortgage_rate = 0.06;
  paid_off_later.mortgage_years = 10;
  // Entries are changes to spending, so a payment that ends is a negative cost. All three years
  // carry the same amount: it is put in today's money once, at the payoff year.
  const auto stop = housing::yearly_costs(paid_off_later, FilingStatus::Single, 2026, 2038);
  // The payment (222,041 a month) stops after ten years, in today's money.
  EXPECT_EQ(stop, (std::vector<OneTimeCost>{{-2081497, 2036}, {-2081497, 2037}, {-2081497, 2038}}));

  housing::HomePlan sold;
  sold.has_sale = true;
  sold.sell_year = 2029;
  sold.value = 50000000;
  sold.basis = 30000000;
  sold.selling_cost = 0.06;
  sold.replacement_cost = 20000000;
  sold.rent_after = 2400000;
  // Selling costs take 3000000 of the 50000000, and the replacement home takes 20000000, which
  // leaves 27000000 as a negative cost. The gain of 17000000 is under the single filer's exclusion
  // of $250,000, so no tax comes off. Rent starts the year after the sale, and the sale comes last
  // in the list, out of year order.
  EXPECT_EQ(housing::yearly_costs(sold, FilingStatus::Single, 2026, 2032),
            (std::vector<OneTimeCost>{
                {2400000, 2030}, {2400000, 2031}, {2400000, 2032}, {-27000000, 2029}}));
  EXPECT_TRUE(housing::yearly_costs({}, FilingStatus::Single, 2026, 2030).empty());

  // At a zero rate the usual payment formula is 0/0, so the balance must fall in equal parts:
  // 10000 a month, half gone after five years.
  EXPECT_EQ(housing::balance_after(1200000, 10, 5, 0.0), 600000);
  EXPECT_EQ(housing::balance_after(1200000, 10, 10, 0.06), 0);
  // The offset exceeds the balance, so no interest accrues, but the payment is still the one set
  // at 6%, about 13322. Ninety payments leave roughly 1000, which takes a 91st month.
  EXPECT_EQ(housing::offset_payoff(1200000, 10, 2000000, 0.06), (housing::Payoff{91, 0}));
  EXPECT_EQ(housing::offset_payoff(1200000, 10, 0, 0.0), (housing::Payoff{120, 0}));
  EXPECT_EQ(housing::offset_payoff(0, 10, 0, 0.06), (housing::Payoff{0, 0}));
  // A payment rounded down to the cent leaves the rounding, grown over the term, to the last
  // payment: a 25-year loan at 30% still ends in its 300th month.
  for (const double rate : {0.30, 0.25, 0.0725}) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(housing::offset_payoff(30000000, 25, 0, rate).months, 300);
    // The payment stays the same, so the interest saved by the offset goes to principal and the
    // loan must end early.
    EXPECT_LT(housing::offset_payoff(30000000, 25, 1000000, rate).months, 300);
  }
}

TEST(Costs, GlidePathShareScaleAndTimeline) {
  const glide::GlidePath falling{0.8, 0.4, 50, 70};
  const struct {
    int age;
    double share;
  } shares[] = {{45, 0.8}, {50, 0.8}, {60, 0.6}, {70, 0.4}, {75, 0.4}};
  for (const auto& s : shares) EXPECT_NEAR(falling.share_at(s.age), s.share, 1e-12) << s.age;
  // Equal ages make a step at 70; blending over a span of zero years would divide by zero.
  const glide::GlidePath flat_from{1.3, 0.2, 70, 70};  // no blending, 1.3 held to 1
  EXPECT_EQ(flat_from.share_at(69), 1.0);
  EXPECT_EQ(flat_from.share_at(70), 0.2);

  const glide::AssetClasses classes{0.06, 0.16, 0.02, 0.06, 0.1};
  const glide::Glide sixty{{0.6, 0.6, 50, 70}, classes, 0.04, 0.11};
  // The scale compares the mix's volatility with that of a 60/40 mix, so a constant 60% share
  // gives 1.
  EXPECT_DOUBLE_EQ(sixty.scale(55), 1.0);
  const auto years = glide::timeline(glide::Glide{falling, classes, 0.04, 0.11}, 2026, 50, 70);
  // Both end ages count, so 50 to 70 is 21 years and index 10 is age 60.
  ASSERT_EQ(years.size(), 21u);
  EXPECT_EQ(years[10].year, 2036);
  EXPECT_EQ(years[10].age, 60);
  EXPECT_DOUBLE_EQ(years[10].expected_return, 0.04);  // a 60/40 mix gives the plan's return
  EXPECT_DOUBLE_EQ(years[10].volatility, 0.11);
  EXPECT_GT(years[0].volatility, 0.11);
  // A last age before the first still gives the starting year.
  EXPECT_EQ(glide::timeline(sixty, 2026, 60, 50).size(), 1u);
  // With no volatility in either class the ratio would be 0/0; the scale falls back to 1.
  const glide::Glide calm{falling, {0.06, 0, 0.02, 0, 0}, 0.04, 0.11};
  EXPECT_EQ(calm.scale(50), 1.0);

  // The check refuses a share above 1, although share_at on its own holds it to 1.
  EXPECT_EQ((glide::GlidePath{1.2, 0.4, 50, 70}.check()),
            "Stock shares should be between 0 and 100 percent.");
  EXPECT_EQ((glide::GlidePath{0.8, 0.4, 70, 50}.check()),
            "The glide path should end at or after the age it starts falling.");
  EXPECT_EQ((glide::GlidePath{0.8, 0.4, 50, 121}.check()),
            "Glide path ages should be between 0 and 120.");
  EXPECT_EQ(falling.check(), std::nullopt);
}

TEST(Costs, ChildrenCostLessTheCredit) {
  const std::vector<family::Child> child{{1200000, 3000000, 2020, 18, 4}};
  const std::vector<projection::IncomeStream> pay{testing::stream(10000000, 2000, 2100)};
  // The credit is 220000 a year through age 16. Yearly care of 1200000 runs through age 12, giving
  // 980000 net; from 13 to 16 the credit alone remains, as a negative cost. At 17 there is
  // neither, so 2037 has no entry, and college covers the four years from 18.
  const auto costs = family::yearly_costs(child, FilingStatus::Single, 2020, 2045, pay);
  std::vector<OneTimeCost> want;
  for (int y = 2020; y <= 2032; ++y) want.push_back({980000, y});
  for (int y = 2033; y <= 2036; ++y) want.push_back({-220000, y});
  for (int y = 2038; y <= 2041; ++y) want.push_back({3000000, y});
  EXPECT_EQ(costs, want);
  EXPECT_TRUE(family::yearly_costs({}, FilingStatus::Single, 2020, 2045, pay).empty());
  EXPECT_TRUE(family::yearly_costs(child, FilingStatus::Single, 2030, 2029, pay).empty());
}

}  // namespace
}  // namespace fin_plan
