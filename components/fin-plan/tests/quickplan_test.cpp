// The plan result: the short form and its reader, the one-person plan it builds, the bounds of
// the run, the legacy view, the self-employed limits, milestones, alerts and the yearly points,
// and a plan at the largest amounts the reader takes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/quickplan.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::quickplan {
namespace {

using projection::YearRow;
using tax::federal::FilingStatus;
using testing::born;
using testing::plan_aged;

// Takes any result type that converts to bool and has a text error. The value is reduced to "ok",
// so a refusal that wrongly succeeds prints something readable.
template <class R>
std::string failure(const R& result) {
  return result ? std::string("ok") : result.error();
}

// A complete, valid request that the tests copy and then change in the fields they are about. The
// state is in lower case on purpose: the plan built from it is expected to hold "CA".
QuickPlanRequest form() {
  QuickPlanRequest q;
  q.current_year = 2026;
  q.age = 45;
  q.retire_age = 65;
  q.state = "ca";
  q.salary_cents = 15000000;
  q.contribution_cents = 2000000;
  q.spending_cents = 8000000;
  q.cash_cents = 2000000;
  q.taxable_cents = 20000000;
  q.traditional_cents = 40000000;
  q.roth_cents = 5000000;
  q.ss_annual_cents = 3000000;
  q.runs = 50;
  return q;
}

// Reports the first failure, from the parser or the reader, or else a few fields. The chosen ones
// include the last required field and both optional ones, so a shifted position or a wrong default
// shows.
std::string read(const char* text) {
  const auto json = fin_core::json::parse(text);
  if (!json) return json.error();
  const auto r = request_from_json(*json);
  if (!r) return r.error();
  return std::to_string(r->current_year) + " " + r->state + " " +
         std::to_string(r->contribution_cents) + " " + std::to_string(r->ss_annual_cents) + " " +
         std::to_string(r->picks.size()) + " " + std::to_string(r->runs);
}

TEST(QuickPlanRequest, ReadsTheObjectAndTheArray) {
  // The array form has 13 required positions followed by the optional picks and runs, so 13 to 15
  // elements pass while 12 and 16 are refused. Leaving out the runs gives 500, and null picks
  // count as empty. The runs take the full unsigned 64-bit range here, since limiting them is left
  // to the run itself. Where several fields are missing, the first in declared order is named,
  // whatever order the object used.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"currentYear":2026,"age":45,"retireAge":65,"filing":"single","state":"CA",
           "salaryCents":1,"contributionCents":2,"spendingCents":3,"cashCents":4,
           "taxableCents":5,"traditionalCents":6,"rothCents":7,"ssAnnualCents":8,"other":1})",
       "2026 CA 2 8 0 500"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7,8])", "2026 CA 2 8 0 500"},
      {R"([2026,45,65,{"married_joint":null},"CA",1,2,3,4,5,6,7,8,{"real_return":"Cautious"}])",
       "2026 CA 2 8 1 500"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7,8,null,18446744073709551615])",
       "2026 CA 2 8 0 18446744073709551615"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7])",
       "invalid length 12, expected struct QuickPlanRequest with 15 elements"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7,8,{},1,2])",
       "invalid length 16, expected struct QuickPlanRequest with 15 elements"},
      {R"("2026")", "invalid type: string \"2026\", expected struct QuickPlanRequest"},
      {R"({"spendingCents":1,"age":1})", "missing field `currentYear`"},
      {R"({"currentYear":2026,"age":45,"retireAge":65,"filing":"single","state":"CA",
           "salaryCents":1,"contributionCents":2,"cashCents":4,"taxableCents":5,
           "traditionalCents":6,"rothCents":7,"ssAnnualCents":8})",
       "missing field `spendingCents`"},
      {R"({"currentYear":3000000000})",
       "invalid value for field `currentYear`: 3000000000, expected a 32-bit whole number"},
      {R"([2026,45,65,"widowed","CA",1,2,3,4,5,6,7,8])",
       "unknown variant `widowed`, expected one of `single`, `married_joint`, "
       "`married_separate`, `head_of_household`"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7,8,{"a":1}])",
       "invalid type for field `picks`: expected a map from text to text"},
      {R"([2026,45,65,"single","CA",1,2,3,4,5,6,7,8,{},-1])",
       "invalid value for field `runs`: -1, expected an unsigned 64-bit whole number"},
      {R"({"currentYear":1,"currentYear":2})", "duplicate field `currentYear`"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text), want);
  }
}

TEST(QuickPlan, TheShortFormsPlan) {
  const auto plan = plan_of(form());
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->people.size(), 1u);
  EXPECT_EQ(plan->people[0].id, "you");
  // The form gives an age and no birthday, so the birth year is 2026 - 45 = 1981 with a fixed day
  // in mid-June.
  EXPECT_EQ(fin_core::day::format_day(plan->people[0].birth), "1981-06-15");
  EXPECT_EQ(plan->state, "CA");
  ASSERT_EQ(plan->streams.size(), 1u);
  EXPECT_EQ(plan->streams[0].name, "Salary");
  EXPECT_EQ(plan->streams[0].first_year, 2026);
  // The last year of pay is the one before retirement: age 65 is reached in 2046, so the salary
  // ends with 2045.
  EXPECT_EQ(plan->streams[0].last_year, 2045);
  // The claim age of 67 here, and the gain share and horizon below, are not fields of the form;
  // the plan builder supplies them.
  EXPECT_EQ(plan->social_security, (std::vector<projection::SocialSecurity>{{0, 3000000, 67}}));
  EXPECT_EQ(plan->taxable_gain_share, 0.3);
  EXPECT_EQ(plan->horizon_age, 95);

  QuickPlanRequest q = form();
  q.contribution_cents = 90000000;
  EXPECT_EQ(plan_of(q)->streams[0].contribution, 15000000);  // at most the salary
  // 2026 plus the years to this age does not fit in 32 bits, so the last year is held at the
  // maximum instead of wrapping round to a negative year.
  q.retire_age = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(plan_of(q)->streams[0].last_year, std::numeric_limits<std::int32_t>::max());
  // Retiring at the present age is allowed and leaves no working year, so the stream is left out
  // altogether instead of ending before it starts. A benefit of zero is likewise left out.
  q.retire_age = 45;  // retiring now: no salary
  q.ss_annual_cents = 0;
  EXPECT_TRUE(plan_of(q)->streams.empty());
  EXPECT_TRUE(plan_of(q)->social_security.empty());

  // An age below the smallest supported one still passes the retirement comparison when the
  // retirement age is higher, so the birth date has to catch it. In the last two rows the year
  // less the age does not fit in 32 bits, and that too has to end as a refusal.
  const struct {
    std::int32_t year;
    std::int32_t age;
    std::int32_t retire;
    const char* want;
  } refusals[] = {
      {2026, 45, 44, "Retirement age must be at or after your current age."},
      {2026, -40000, 0, "bad age"},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
       std::numeric_limits<std::int32_t>::max(), "bad age"},
      {std::numeric_limits<std::int32_t>::min(), 100, 100, "bad age"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.want);
    QuickPlanRequest bad = form();
    bad.current_year = r.year;
    bad.age = r.age;
    bad.retire_age = r.retire;
    EXPECT_EQ(failure(run(bad)), r.want);
  }
  QuickPlanRequest pick = form();
  // An unknown option stops the run with its name in the message, so a misspelt choice cannot
  // quietly turn into the default.
  pick.picks = {{"real_return", "Wild"}};
  EXPECT_EQ(failure(run(pick)), "parameter 'real_return' has no option 'Wild'");
}

TEST(QuickPlan, RunsAreClampedAndTheSeedIsFixed) {
  // The number of runs asked for is brought into the range 10 to 5000, and the result reports the
  // number actually used. Zero is not an error; it becomes 10.
  const struct {
    std::uint64_t asked;
    std::uint64_t runs;
  } cases[] = {{0, 10}, {3, 10}, {700, 700}, {100000, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    QuickPlanRequest q = form();
    q.runs = c.asked;
    const auto r = run(q);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->runs, c.runs);
    EXPECT_EQ(r->seed, 20260101u);
  }
  const auto a = run(form());
  // The fixed seed makes equal requests give equal results, which the comparison of the whole
  // object relies on.
  EXPECT_EQ(a, run(form()));
  // One point for each age from 45 to 95, both ends included, hence 51.
  EXPECT_EQ(a->years.size(), 51u);
  EXPECT_EQ(a->histogram.size(), 10u);
  EXPECT_EQ(a->real_return, 0.04);
  EXPECT_EQ(a->horizon_age, 95);
  EXPECT_EQ(a->ss_claim_age, 67);
  EXPECT_EQ(a->depleted_year, std::nullopt);
  std::vector<std::string> keys;
  // Kept in a variable so that the JSON value outlives the loop over its items.
  const auto written = to_json(*a);
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // The names are compared as a sequence, so this pins their order in the output as well as their
  // spelling.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "successRate", "depletedYear", "p10Cents", "p50Cents", "p90Cents", "years",
                      "histogram", "runs", "seed", "realReturn", "volatility", "horizonAge",
                      "ssClaimAge", "milestones", "legacy", "alerts", "selfEmployedLimits"}));
}

TEST(QuickPlan, SavingMoreThanThePayLeavesDrawsOnTheSavingsNotARunOut) {
  // Pay of 100,000 with half of it saved and 40,000 spent: the pay falls short each working
  // year, and the savings pay the gap.
  QuickPlanRequest q = form();
  // With retirement at 65 taken from the form, the pay covers five years, 2026 to 2030. Saving
  // 5,000,000 and spending 4,000,000 leaves 1,000,000 cents for taxes, which is not enough.
  q.age = 60;
  q.state = "TX";
  q.salary_cents = 10000000;
  q.contribution_cents = 5000000;
  q.spending_cents = 4000000;
  q.cash_cents = 100000;
  // The other pots and the benefit are emptied so that the gap can be met just from the small cash
  // balance and the new contributions.
  q.taxable_cents = q.traditional_cents = q.roth_cents = q.ss_annual_cents = 0;
  q.runs = 10;
  const auto r = run(q);
  ASSERT_TRUE(r);
  // With no Social Security the savings run out, but years after the pay stops in 2031.
  EXPECT_GT(r->depleted_year.value_or(0), 2031);
  // Guards the indexing below, which would otherwise read past the end if the run stopped early.
  ASSERT_GT(r->years.size(), 5u);
  // Money is drawn in the first year and a balance remains: a yearly shortfall must not be taken
  // for running out.
  EXPECT_GT(r->years[0].withdrawals_cents, 0);
  EXPECT_GT(r->years[0].balance_cents, 0);
  // The remaining working years, 2027 to 2030, still show the full pay, so the draws do not cut
  // the earnings short.
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(r->years[static_cast<std::size_t>(i)].earned_cents, 10000000);
}

TEST(QuickPlan, LegacyView) {
  // In order, the expected view holds the estate, the exemption, the estate tax, a tenth of the
  // pre-tax pot, the heirs' income tax and what they keep. The estate tax is 40% of the part above
  // the exemption: (3,100,000,000 - 1,500,000,000) × 0.4 = 640,000,000. The heirs' tax is 24% of
  // the pre-tax pot after that pot has borne its share, so in the last row 840,000,000 is left and
  // 201,600,000 is due.
  const struct {
    FilingStatus filing;
    std::int64_t traditional;
    std::int64_t other;
    estate::LegacyView want;
  } cases[] = {
      {FilingStatus::MarriedJoint,
       0,
       3100000000,
       {3100000000, 3000000000, 40000000, 0, 0, 3060000000}},
      {FilingStatus::Single, 0, 3100000000, {3100000000, 1500000000, 640000000, 0, 0, 2460000000}},
      {FilingStatus::Single, 1000000, 0, {1000000, 1500000000, 0, 100000, 240000, 760000}},
      {FilingStatus::Single, 0, 2000000000, {2000000000, 1500000000, 200000000, 0, 0, 1800000000}},
      {FilingStatus::MarriedJoint, 0, 2000000000, {2000000000, 3000000000, 0, 0, 0, 2000000000}},
      // The pre-tax pot keeps 84% after its part of the estate tax (400,000,000 of 2,500,000,000).
      {FilingStatus::Single,
       1000000000,
       1500000000,
       {2500000000, 1500000000, 400000000, 84000000, 201600000, 1898400000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(estate::legacy(c.filing, c.other, 0, c.traditional, 0), c.want);
  }
}

TEST(QuickPlan, SelfEmployedLimits) {
  // The SEP limit is 20% of the profit after half the self-employment tax: 10,000,000 - 706,478 =
  // 9,293,522, giving 1,858,704. The solo plan adds a deferral of 2,450,000, plus 800,000 from age
  // 50 or 1,125,000 at ages such as 61; at 64 it is 800,000 again. A profit of 50,000,000 meets
  // the 7,200,000 cap, and the age-based extra goes on top of it. At 2,000,000 the solo limit is
  // the net earnings themselves, and a loss allows nothing.
  const struct {
    std::int64_t amount;
    int age;
    std::int64_t solo;
    std::int64_t sep;
  } cases[] = {
      {10000000, 45, 4308704, 1858704}, {10000000, 55, 5108704, 1858704},
      {10000000, 61, 5433704, 1858704}, {10000000, 64, 5108704, 1858704},
      {50000000, 45, 7200000, 7200000}, {50000000, 61, 8325000, 7200000},
      {2000000, 45, 1858704, 371741},   {-500000, 45, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount + c.age);
    projection::PlanInput in = plan_aged(c.age, 95);
    in.streams.push_back(testing::stream(c.amount, 2026, 2030));
    in.streams.back().self_employed = true;
    // An arbitrary value that has to come back unchanged: the contribution is reported beside the
    // limits and not cut to them, even where both are 0.
    in.streams.back().contribution = 123;
    const auto limits = self_employed_limits(in, tax::federal::FederalTaxYear::y2026());
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0], (SelfEmployedLimit{"Pay", c.amount, c.solo, c.sep, 123}));
  }
  projection::PlanInput in = plan_aged(50, 95);
  // Still 49 for nearly all of 2026, yet the extra for age 50 applies, because the age is taken as
  // the year less the birth year.
  in.people[0].birth = *fin_core::day::make_day(1976, 12, 31);  // 50 by years alone
  // The plan has a single person, so the last stream's owner, 4, points past the list. It must
  // still give a line and must not be used as an index.
  in.streams = {testing::stream(10000000, 2027, 2030), testing::stream(10000000, 2020, 2025),
                testing::stream(10000000, 2026, 2026), testing::stream(10000000, 2026, 2026, 4)};
  for (std::size_t i = 0; i < 3; ++i) in.streams[i].self_employed = true;
  in.streams[3].self_employed = true;
  const auto limits = self_employed_limits(in, tax::federal::FederalTaxYear::y2026());
  ASSERT_EQ(limits.size(), 2u);  // not the one starting next year or the one that ended
  EXPECT_EQ(limits[0].solo401k_cents, 5108704);
  EXPECT_EQ(limits[1].solo401k_cents, 4308704);  // an owner past the people counts as 40
  in.streams[2].self_employed = false;           // wages give no line
  EXPECT_EQ(self_employed_limits(in, tax::federal::FederalTaxYear::y2026()).size(), 1u);
}

// The age is tied to a birth year of 1961, which matches the plan of a 65-year-old in 2026 used
// below. Fields not set here keep their defaults, so a row triggers just what a test turns on.
YearRow row(int year, std::int64_t earned, std::int64_t balance) {
  YearRow r;
  r.year = year;
  r.age = year - 1961;
  r.earned = earned;
  r.end_balance = balance;
  return r;
}

// Joins keys and years in the order found, which makes the order part of the comparison.
std::string keys_of(const std::vector<milestones::Milestone>& ms) {
  std::string out;
  for (const auto& m : ms) out += m.key + "@" + std::to_string(m.year) + " ";
  return out;
}

TEST(QuickPlan, Milestones) {
  projection::PlanInput in = plan_aged(65, 95);
  // 25 times the yearly spending is the target for financial independence. The 20,000,000 at the
  // end of 2027 falls short, and the 26,000,000 of 2028 is the first balance to reach it.
  in.spending = 1000000;  // the number is 25,000,000
  projection::Projection p;
  // Earnings stop in 2028, which makes that the retirement year, and 120,000,000 cents in 2029 is
  // the first balance above a million dollars. Milestones of the same year are expected in
  // alphabetical order of their keys.
  p.rows = {row(2026, 5000000, 10000000), row(2027, 5000000, 20000000), row(2028, 0, 26000000),
            row(2029, 0, 120000000), row(2030, 0, 0)};
  p.rows[2].social_security = 1;
  p.rows[2].medicare = 1;
  p.rows[3].rmd = 1;
  p.summary.ran_out = true;
  p.summary.ran_out_year = 2030;
  // Coast at 2026: 10,000,000 grows to 25,000,000 at 150% in the one year before 2027 ends.
  EXPECT_EQ(keys_of(milestones::find(in, p, 1.5)),
            "coast@2026 fi@2028 medicare@2028 retire@2028 ss@2028 million@2029 rmd@2029 "
            "depleted@2030 ");
  // At 25% the 10,000,000 would grow to 12,500,000 by the end of 2027, short of the target, so the
  // coast milestone disappears and the rest stay.
  EXPECT_EQ(keys_of(milestones::find(in, p, 0.25)),
            "fi@2028 medicare@2028 retire@2028 ss@2028 million@2029 rmd@2029 depleted@2030 ");
  // No earned income in the first row: no retirement, so no coast; spending 0: FI at once.
  p.rows[0].earned = p.rows[1].earned = 0;
  // Zero spending makes the target zero, and the first balance already meets it.
  in.spending = 0;
  EXPECT_EQ(keys_of(milestones::find(in, p, 1.5)),
            "fi@2026 medicare@2028 ss@2028 million@2029 rmd@2029 depleted@2030 ");
  const auto found = milestones::find(in, p, 0.25);
  // Checks the whole entry once, label and age included, since the other comparisons look at key
  // and year alone.
  EXPECT_EQ(found[0],
            (milestones::Milestone{"fi", "Financially independent (25 times a year of spending)",
                                   2026, 65}));
}

// Writes one line per alert with severity, key and message, in the order returned, so wording and
// ranking are both pinned.
std::string alerts_of(const alerts::AlertFacts& facts) {
  std::string out;
  for (const auto& a : alerts::find(facts)) {
    out += std::string(alerts::severity_text(a.severity)) + " " + a.key + ": " + a.message + "\n";
  }
  return out;
}

TEST(QuickPlan, Alerts) {
  using milestones::Milestone;
  // The years are spread so that moving the current year by one changes what is near. From 2026,
  // work ending in 2030 is four years off and is left out; from 2027 it is three years off and
  // appears, while the Medicare start of 2026 is past and drops out.
  const std::vector<Milestone> soon{{"medicare", "", 2026, 65},
                                    {"rmd", "", 2027, 66},
                                    {"ss", "", 2028, 67},
                                    {"retire", "", 2030, 69}};
  // The facts are the run-out year, the milestones, the success rate, the estate tax and the
  // current year. The rate is compared before rounding: 0.745 prints as 75% but still warns, and
  // 0.75 is on track. A run-out year suppresses the on-track line even at 0.75, yet the warnings
  // about a low rate still follow it. One cent of estate tax is enough for its alert.
  const struct {
    alerts::AlertFacts facts;
    std::string want;
  } cases[] = {
      {{std::nullopt, {}, 0.745, 0, 2026},
       "warn slipping: The plan works in 75% of simulated futures. Aim for 75% or more.\n"},
      {{std::nullopt, {}, 0.7449, 0, 2026},
       "warn slipping: The plan works in 74% of simulated futures. Aim for 75% or more.\n"},
      {{std::nullopt, {}, 0.75, 0, 2026},
       "good on_track: You are on track: the plan works in 75% of simulated futures.\n"},
      {{2040, {}, 0.75, 0, 2026},
       "danger depleted: In the average-return projection the money runs out in 2040.\n"},
      {{2040, {}, 0.3, 0, 2026},
       "danger depleted: In the average-return projection the money runs out in 2040.\n"
       "danger off_track: You are off track: the plan works in only 30% of simulated futures.\n"},
      {{2040, {}, 0.6, 1, 2026},
       "danger depleted: In the average-return projection the money runs out in 2040.\n"
       "warn slipping: The plan works in 60% of simulated futures. Aim for 75% or more.\n"
       "warn estate_tax: Your estate would owe federal estate tax at the end of the plan.\n"},
      {{std::nullopt, soon, 0.9, 0, 2026},
       "info medicare: Medicare starts this year (2026).\n"
       "info rmd: Required withdrawals begin next year (2027).\n"
       "info ss: Social Security starts in 2 years (2028).\n"
       "good on_track: You are on track: the plan works in 90% of simulated futures.\n"},
      {{std::nullopt, soon, 0.9, 0, 2027},
       "info rmd: Required withdrawals begin this year (2027).\n"
       "info ss: Social Security starts next year (2028).\n"
       "info retire: Work ends in 3 years (2030).\n"
       "good on_track: You are on track: the plan works in 90% of simulated futures.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts.success_rate);
    EXPECT_EQ(alerts_of(c.facts), c.want);
  }
}

TEST(QuickPlan, YearPointsTakeTheBandAtTheirPosition) {
  const std::vector<YearRow> rows{row(2026, 0, 100), row(2027, 0, 200)};
  // One band for two rows: the second row has no band at its position, so all three of its
  // percentiles take the row's own closing balance, 200.
  const std::vector<montecarlo::Band> bands{{1, 2, 3, 2026}};
  const auto points = year_points(rows, bands);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].p10_cents, 1);
  EXPECT_EQ(points[0].p90_cents, 3);
  EXPECT_EQ(points[1].p10_cents, 200);
  EXPECT_EQ(points[1].p50_cents, 200);
  EXPECT_EQ(points[1].p90_cents, 200);
}

TEST(QuickPlan, LargestAmountsTheReaderTakesFinish) {
  // Both ends of the 64-bit range go in as amounts. The run has to finish with a result, so sums
  // and growth must be bounded on the way, for negative amounts as well.
  for (const std::int64_t amount :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(amount);
    QuickPlanRequest q = form();
    // Starting at 20 gives the growth 76 yearly rows up to age 95, with 50 years of pay and
    // contributions, which pushes balances to the limit.
    q.age = 20;
    q.retire_age = 70;
    q.salary_cents = q.contribution_cents = q.spending_cents = q.cash_cents = q.taxable_cents =
        q.traditional_cents = q.roth_cents = q.ss_annual_cents = amount;
    q.runs = 10;
    for (const std::int64_t spending : {amount, std::int64_t{8000000}}) {
      q.spending_cents = spending;  // all spent at once, or savings at the limit for 76 years
      const auto r = run(q);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->years.size(), 76u);
      // Writing the result is part of the check, since extreme figures could also fail on their
      // way into JSON.
      EXPECT_FALSE(fin_core::json::write(to_json(*r)).empty());
    }
  }
  // The short form builds its own person, so an empty plan has to be passed to run_plan directly.
  // It is refused with a message before anything looks up the first person.
  projection::PlanInput nobody;
  EXPECT_EQ(failure(run_plan(nobody, {}, 10)), "Add a person to the plan first.");
}

}  // namespace
}  // namespace fin_plan::quickplan
