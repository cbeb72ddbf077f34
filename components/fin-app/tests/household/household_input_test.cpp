// The planning engine's input built from a household, with today 2026-06-15.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "fin_app/household/household.hpp"

namespace fin_app::household {
namespace {

namespace pj = fin_plan::projection;

// This is also Ana's birthday, so the ages below are taken on the very day she turns 40.
const Day kToday = *fin_core::day::parse_day("2026-06-15");

// One person born 1986-06-15 (40 today), retiring at 60: last working year 2045, end 2081.
Household base() {
  // The smallest household the tests start from. The spaces in the name and the lower-case state
  // are there so that the input can be seen to tidy both. She reaches 60 in 2046, which makes 2045
  // the last working year, and 95 in 2081.
  Household h;
  h.people.push_back(PersonRow{"ab1", " Ana ", "1986-06-15", 60, 0, std::nullopt});
  h.filing = "single";
  h.state = "tx";
  h.spendingCents = 5000000;
  return h;
}

// The person is left at its default, the first one, so a test that wants the stream to be Ben's
// sets person to 1 itself.
StreamRow stream(std::string label, std::int64_t cents, std::optional<std::string> kind = {}) {
  StreamRow s;
  s.label = std::move(label);
  s.annualCents = cents;
  s.kind = std::move(kind);
  return s;
}

// On failure the error text is recorded and an empty input returned, so the test goes on and its
// own checks fail too.
pj::PlanInput input_of(const Household& h) {
  auto in = h.plan_input(kToday);
  EXPECT_TRUE(in) << in.error();
  return in ? *in : pj::PlanInput{};
}

TEST(HouseholdInput, PeopleStreamsAndTheRest) {
  Household h = base();
  h.people[0].ssAnnualCents = 3000000;
  h.people.push_back(PersonRow{"cd2", "Ben", "1988-01-01", 62, 0, std::nullopt});
  StreamRow pay = stream("Pay", 1000000);
  pay.contributionCents = 2000000;  // more than the pay: held to it
  pay.hsaCents = 10;
  pay.employerMatchCents = 5;
  pay.selfEmployed = true;
  // Four rows go in and three streams come out, because the one with an amount of 0 is dropped.
  // The kind " Pension " is accepted with its spaces and capital.
  h.streams = {pay, stream("Pension", 300000, " Pension "), stream("Gift", 100, "other"),
               stream("Nothing", 0)};
  h.streams[1].person = 1;
  // 10000 basis points are the whole, so the first person holds all the pre-tax money and Ben gets
  // 0.0.
  h.traditionalFirstBp = 10000;
  // Moving to the state they already live in is no move, whatever the case of the letters, so
  // move_to stays empty.
  h.moveTo = MoveRow{2030, "Tx"};
  h.hold = HoldRow{50, std::nullopt, 60};
  h.givingCents = -5;
  const pj::PlanInput in = input_of(h);

  ASSERT_EQ(in.people.size(), 2u);
  // The engine gets an id made from the person's position, not the stored ab1.
  EXPECT_EQ(in.people[0].id, "p0");
  EXPECT_EQ(in.people[0].name, "Ana");
  // Ben's benefit is 0, so he has no entry. Ana's row does not give the 67; the input fills it in.
  EXPECT_EQ(in.social_security, (std::vector<pj::SocialSecurity>{{0, 3000000, 67}}));
  ASSERT_EQ(in.streams.size(), 3u);
  EXPECT_EQ(in.streams[0].first_year, 2026);
  EXPECT_EQ(in.streams[0].last_year, 2045);
  // The contribution was 2000000 against pay of 1000000, and the amount is cut to the pay without
  // refusing the household.
  EXPECT_EQ(in.streams[0].contribution, 1000000);
  EXPECT_EQ(in.streams[0].hsa, 10);
  EXPECT_EQ(in.streams[0].employer_match, 5);
  EXPECT_TRUE(in.streams[0].self_employed);
  // Ben (38 in 2026, retiring at 62): a pension from his last working year.
  EXPECT_EQ(in.streams[1].first_year, 2049);
  // A stream without an end runs to 2126, a hundred years after the start year, not to the end of
  // the person's working life as pay does.
  EXPECT_EQ(in.streams[1].last_year, 2126);
  EXPECT_TRUE(in.streams[1].pension && in.streams[1].not_earned);
  EXPECT_EQ(in.streams[1].contribution, 0);
  EXPECT_EQ(in.streams[2].first_year, 2026);
  EXPECT_EQ(in.streams[2].last_year, 2126);
  EXPECT_EQ(in.traditional_shares, (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(in.move_to, std::nullopt);
  EXPECT_EQ(in.draw_start_ages.taxable, 50);
  EXPECT_EQ(in.draw_start_ages.roth, 60);
  EXPECT_EQ(in.state, "TX");
  EXPECT_EQ(in.giving, 0);
  EXPECT_EQ(in.start_year, 2026);
  // The test sets nothing for this, so 0.3 is the share used when the household gives none.
  EXPECT_DOUBLE_EQ(in.taxable_gain_share, 0.3);
  EXPECT_TRUE(in.one_time_costs.empty());
}

TEST(HouseholdInput, PreTaxSharesAreHeldToTheirRange) {
  const std::vector<pj::IncomeStream> none;
  // A share above 10000 is cut to the whole. The first person takes the share, the second the
  // rest, and a third gets nothing.
  EXPECT_EQ(traditional_shares(3, 12000, none), (std::vector<double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(traditional_shares(2, -5, none), (std::vector<double>{0.0, 1.0}));
  // 2500 basis points give the first person 0.25 and leave 1 - 0.25 = 0.75 for the second.
  EXPECT_EQ(traditional_shares(2, 2500, none), (std::vector<double>{0.25, 0.75}));
}

TEST(HouseholdInput, SharesFollowIncomeWithoutAPreTaxShare) {
  Household h = base();
  h.people.push_back(PersonRow{"cd2", "Ben", "1988-01-01", 62, 0, std::nullopt});
  h.streams = {stream("A", 300), stream("B", 100)};
  h.streams[1].person = 1;
  // With no pre-tax share set, the amounts themselves serve as weights. They are not scaled to add
  // up to one, so 300 and 100 stand for three to one.
  EXPECT_EQ(input_of(h).traditional_shares, (std::vector<double>{300.0, 100.0}));
}

TEST(HouseholdInput, SchedulesBecomeRunsAndCosts) {
  Household h = base();
  StreamRow pay = stream("Pay", 1000000);
  pay.endYear = 2029;
  // The change cuts one row into two runs: 1000000 from 2026 to 2027, then 500000 from 2028 on.
  pay.changes = {ChangeRow{2028, 500000, {}, {}, ""}};
  h.streams = {pay};
  // Spending rises from 5000000 to 6000000 in 2030 and returns in 2031, so the difference of
  // 1000000 is a cost in 2030 alone.
  h.spendingChanges = {ChangeRow{2030, 6000000, {}, {}, ""}, ChangeRow{2031, 5000000, {}, {}, ""}};
  // The second event is switched off and must leave no trace. The third is negative, money coming
  // in, and is kept as a cost of -100.
  h.events = {EventRow{"", "Roof", 2027, 500000, false, "roth"},
              EventRow{"", "Off", 2027, 9, true, {}},
              EventRow{"", "Gift", 2028, -100, false, "roth"}};
  const pj::PlanInput in = input_of(h);
  ASSERT_EQ(in.streams.size(), 2u);
  EXPECT_EQ(in.streams[0].last_year, 2027);
  EXPECT_EQ(in.streams[1].first_year, 2028);
  EXPECT_EQ(in.streams[1].amount, 500000);
  // The events come first in their own order, and the spending change follows them. The comparison
  // depends on that order.
  EXPECT_EQ(in.one_time_costs,
            (std::vector<pj::OneTimeCost>{{500000, 2027}, {-100, 2028}, {1000000, 2030}}));
  // Only the roof is here: the gift names roth too, but an amount coming in is not paid from an
  // account.
  EXPECT_EQ(in.paid_from, (std::vector<pj::PaidFrom>{{500000, 2027, pj::Pot::Roth}}));

  // Changes that leave spending where it is give no costs.
  Household same = base();
  same.spendingChanges = {ChangeRow{2030, 5000000, {}, {}, ""}};
  EXPECT_TRUE(input_of(same).one_time_costs.empty());
}

TEST(HouseholdInput, HealthSurvivorGlideAndTaxLaw) {
  Household h = base();
  // A growth of 2000 and a chance of 20000 are over the limits of 1000 and 10000, so this would be
  // refused if the row were checked while health is off.
  h.healthDetail = HealthRow{1, 1, 2000, 82, 3, 1, 20000};  // out of range, but health is off
  EXPECT_TRUE(input_of(h).one_time_costs.empty());

  h.health = true;
  h.healthDetail.reset();
  EXPECT_FALSE(input_of(h).one_time_costs.empty());  // the built-in figures

  h = base();
  h.people.push_back(PersonRow{"cd2", "Ben", "1988-01-01", 62, 0, std::nullopt});
  // The first child's birth year and birth date disagree, and the date wins: born in 2021, the
  // child is at home until 2021 + 18 = 2039. The grandchild born in 2024 would give 2042 and does
  // not extend that year.
  h.children = {ChildRow{"", "Kid", 2020, "2021-05-05", std::nullopt, {}, {}, 0, 0},
                ChildRow{"", "Gran", 2024, std::nullopt, "grandchild", {}, {}, 0, 0}};
  // The row gives no age at death and no final costs, so the defaults apply: 85, which puts Ben's
  // death in 2073, and 1500000.
  h.survivor = SurvivorRow{true, 1, {}, {}, {}, {}, 0};
  // Shares are stored in basis points and reach the engine as fractions: 9000 becomes 0.9 here,
  // and the tax change of 1000 becomes 0.1.
  h.glide = GlideRow{true, 9000, 4000, 50, 70};
  h.taxLaw = TaxLawRow{true, "higher", 2030, 1000, false, 0};
  const pj::PlanInput in = input_of(h);
  ASSERT_TRUE(in.survivor);
  EXPECT_EQ(in.survivor->death_year, 1988 + 85);
  EXPECT_EQ(in.survivor->final_costs, 1500000);
  EXPECT_TRUE(in.survivor->has_child);
  EXPECT_EQ(in.survivor->child_until, 2039);
  ASSERT_TRUE(in.glide);
  EXPECT_DOUBLE_EQ(in.glide->path.start_stock, 0.9);
  ASSERT_TRUE(in.tax_law);
  EXPECT_DOUBLE_EQ(in.tax_law->rate_change, 0.1);
  // Young children bring the child credit: negative yearly costs.
  ASSERT_FALSE(in.one_time_costs.empty());
  EXPECT_LT(in.one_time_costs.front().amount, 0);
}

// One way to spoil the base household and what must come of it. The text in want is the exact
// error; "ok" means the input is still built, and an empty text means a refusal whose words are
// not compared.
struct Refusal {
  std::string what;
  std::function<void(Household&)> breaks;
  std::string want;
};

TEST(HouseholdInput, Refusals) {
  // A case changes only what its rule looks at, so that the message can come from that rule alone.
  const Refusal cases[] = {
      {"check first", [](Household& h) { h.people.clear(); },
       "A household needs between one and four people."},
      {"filing", [](Household& h) { h.filing = "joint"; }, "Choose a filing status."},
      {"kind", [](Household& h) { h.streams = {stream("Pay", 1, " Salary ")}; },
       "Unknown income type \"salary\"."},
      {"match",
       [](Household& h) {
         // The stream has to exist before its match amount can be set, and its pay is valid so
         // that only the negative match is at fault.
         h.streams = {stream("Pay", 1)};
         h.streams[0].employerMatchCents = -1;
       },
       "Savings and match amounts cannot be negative."},
      {"home", [](Household& h) { h.home = HomeRow{-1, 0, 0, 0, 0, {}, 600, 0, 0}; },
       "Home amounts cannot be negative."},
      {"rate", [](Household& h) { h.home = HomeRow{1, 0, 0, -100, 0, {}, 600, 0, 0}; },
       "Mortgage rate and selling costs should be between 0 and 30 percent."},
      {"child cost",
       [](Household& h) {
         h.children = {ChildRow{"", "K", 2020, {}, {}, {}, {}, -1, 0}};
       },
       "Childcare and college costs cannot be negative."},
      {"child date",
       [](Household& h) {
         // The date has the right form but 30 February does not exist. The name is blank, so the
         // message says "A child" where it would otherwise start with the name.
         h.children = {ChildRow{"", " ", 2020, "2020-02-30", {}, {}, {}, 0, 0}};
       },
       "A child: enter the birth date as YYYY-MM-DD."},
      {"child year",
       [](Household& h) {
         // A birth date of spaces counts as not given, so the year is what gets checked, and 1899
         // is refused.
         h.children = {ChildRow{"", "K", 1899, "  ", {}, {}, {}, 0, 0}};
       },
       "K: enter a four-digit birth year."},
      {"relation",
       [](Household& h) {
         h.children = {ChildRow{"", "K", 2020, {}, "son", {}, {}, 0, 0}};
       },
       "K: choose child, grandchild or dependent."},
      {"college age",
       [](Household& h) {
         // One year below the youngest age allowed.
         h.children = {ChildRow{"", "K", 2020, {}, {}, 13, {}, 0, 0}};
       },
       "K: college should start between ages 14 and 40."},
      {"college years",
       [](Household& h) {
         h.children = {ChildRow{"", "K", 2020, {}, {}, {}, 0, 0, 0}};
       },
       "K: college should last 1 to 8 years."},
      {"locality", [](Household& h) { h.locality = "atlantis"; },
       "Unknown city or county tax: atlantis."},
      {"health amounts",
       [](Household& h) {
         // Health must be on, or the row would be passed over unread, as the health test above
         // shows.
         h.health = true;
         h.healthDetail = HealthRow{0, 0, 0, 0, -1, 0, 0};
       },
       "Healthcare amounts cannot be negative."},
      {"health growth",
       [](Household& h) {
         h.health = true;
         // 1001 basis points are 10.01 percent, just over the growth limit of 10 percent.
         h.healthDetail = HealthRow{0, 0, 1001, 0, 0, 0, 0};
       },
       "Healthcare growth should be 0 to 10 percent and the chance of care 0 to 100 percent."},
      {"rule", [](Household& h) { h.spendingRule = "Fixed"; },
       "Choose a spending rule from the list."},
      {"order", [](Household& h) { h.withdrawalOrder = "any"; },
       "Choose a withdrawal order from the list."},
      {"glide",
       [](Household& h) {
         // 20000 basis points would be 200 percent in stocks.
         h.glide = GlideRow{true, 20000, 0, 50, 70};
       },
       ""},
      {"tax law", [](Household& h) { h.taxLaw = TaxLawRow{true, "x", 2201, 0, false, 0}; },
       "Pick a year for the tax change."},
      {"tax law off", [](Household& h) { h.taxLaw = TaxLawRow{false, "x", 0, 0, false, 0}; }, "ok"},
      {"pay from",
       [](Household& h) {
         // The account type is matched by case: "cash" in small letters is accepted in the
         // overflow test below.
         h.events = {EventRow{"", "roof", 2030, 1, false, "Cash"}};
       },
       "roof: choose an account type to pay from."},
      {"pay from, off",
       [](Household& h) {
         // The same bad account type as above passes because the event is off and so is not
         // checked.
         h.events = {EventRow{"", "roof", 2030, 1, true, "Cash"}};
       },
       "ok"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so that one broken member cannot carry over into the next.
    Household h = base();
    c.breaks(h);
    auto in = h.plan_input(kToday);
    if (c.want == "ok") {
      EXPECT_TRUE(in) << in.error();
    } else {
      ASSERT_FALSE(in);
      if (!c.want.empty()) {
        EXPECT_EQ(in.error(), c.want);
      }
    }
  }
}

// Sets the largest amounts and extreme years, rates and ages together, and asks that plan_input
// still finish with a value. A new amount or year in the household belongs here as well.
TEST(HouseholdInput, TheLargestValuesTheReadersAcceptDoNotOverflow) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  Household h = base();
  h.people[0].retireAge = 100;
  h.people[0].ssAnnualCents = kMax;
  StreamRow pay = stream("Pay", kMax);
  pay.contributionCents = kMax;
  pay.hsaCents = kMax;
  pay.employerMatchCents = kMax;
  pay.growthBp = 5000;
  pay.changes = {ChangeRow{2106, kMax, 100000, 5000, ""}};
  // Two streams with the largest pay, so that adding them up is tried as well as growing each one.
  h.streams = {pay, pay};
  h.spendingCents = kMax;
  h.spendingGrowthBp = -5000;
  // Going from the largest spending to 0 makes the step between the two amounts as large as it can
  // be.
  h.spendingChanges = {ChangeRow{2027, 0, {}, {}, ""}};
  h.cashCents = h.taxableCents = h.traditionalCents = h.rothCents = kMax;
  h.givingCents = kMax;
  // The last year an int32 can hold, so adding even one to it would overflow.
  h.events = {EventRow{"", "E", std::numeric_limits<std::int32_t>::max(), kMax, false, "cash"}};
  h.replacements = {ReplacementRow{"", "Car", kMax, 1, 2106, 120, 1000, false}};
  h.children = {ChildRow{"", "K", 2200, {}, {}, 40, 8, kMax, kMax}};
  h.home = HomeRow{kMax,
                   kMax,
                   kMax,
                   3000,
                   std::numeric_limits<std::int32_t>::max(),
                   std::numeric_limits<std::int32_t>::max(),
                   3000,
                   kMax,
                   kMax};
  // Needed for the largest health figures to be used at all, since the row is skipped while health
  // is off.
  h.health = true;
  h.healthDetail =
      HealthRow{kMax, kMax, 1000, 1, std::numeric_limits<std::int32_t>::max(), kMax, 10000};
  // Ben has to be added before the survivor settings matter, because they name person 1.
  h.people.push_back(PersonRow{"cd2", "Ben", "2008-06-15", 100, kMax, std::nullopt});
  h.survivor = SurvivorRow{true, 1, 120, 15000, 15000, kMax, kMax};
  h.studentLoans.resize(1);
  h.studentLoans[0].balanceCents = kMax;
  h.studentLoans[0].extraCents = kMax;
  h.studentLoans[0].inSpending = true;
  h.studentLoans[0].paymentCents = kMax;
  auto in = h.plan_input(kToday);
  ASSERT_TRUE(in) << in.error();
  // The death falls in 2128, past 2126 where open-ended streams stop, and must still come through
  // uncut.
  EXPECT_EQ(in->survivor->death_year, 2008 + 120);
}

TEST(HouseholdInput, AgeAndPurchases) {
  Household h = base();
  EXPECT_EQ(*h.age_on(kToday), 40);
  h.people[0].birthDate = "1986/06/15";
  EXPECT_EQ(h.age_on(kToday).error(), "Enter birth dates as YYYY-MM-DD.");
  // With nobody in the household there is no birth date to read, so the message asks for a person
  // and not for a date.
  h.people.clear();
  EXPECT_EQ(h.age_on(kToday).error(), "Add at least one person.");

  h = base();
  // Every ten years from 2026 gives 2036, when Ana is 50 and the end age still allows it; 2046, at
  // 60, is too late. The second row is switched off and gives nothing.
  h.replacements = {ReplacementRow{"", " Car ", 100, 10, {}, 50, {}, false},
                    ReplacementRow{"", "Off", 100, 1, {}, {}, {}, true}};
  auto occurrences = h.replacement_schedule(kToday);
  ASSERT_TRUE(occurrences);
  ASSERT_EQ(occurrences->size(), 1u);  // 2036 only: the end age stops it at 2036
  EXPECT_EQ((*occurrences)[0].name, "Car");
  EXPECT_EQ((*occurrences)[0].year, 2036);
}

}  // namespace
}  // namespace fin_app::household
