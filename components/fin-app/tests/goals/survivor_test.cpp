// The survivor outlook: effective settings, the three cases with the survivor's year after the
// death and filing status, the insurance search, and saving the settings, on a real store with
// the clock at 2026-03-15.
#include <gtest/gtest.h>

#include <string>

#include "books_fixture.hpp"
#include "fin_app/goals/survivor.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app::testing {
namespace {

namespace sv = fin_app::survivor;
using books_test::error_of;
using household::Household;
using household::SurvivorRow;

// Both partners are born on 2 January, so an age at death turns into a year by plain addition: Ann
// at 85 dies in 1970 + 85 = 2055, Bob in 1972 + 85 = 2057. A stream's "person" is an index into
// people, which is why tests that drop Bob must drop his stream too.
constexpr std::string_view kCouple =
    R"({"people":[{"id":"ann","name":"Ann","birthDate":"1970-01-02","retireAge":62,"ssAnnualCents":2400000},)"
    R"({"id":"bob","name":"Bob","birthDate":"1972-01-02","retireAge":62,"ssAnnualCents":1200000}],)"
    R"("streams":[{"id":"s1","label":"Pay","person":0,"annualCents":9000000},)"
    R"({"id":"s2","label":"Pay","person":1,"annualCents":3000000}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":7000000,"cashCents":2000000,"taxableCents":20000000,)"
    R"("traditionalCents":40000000,"rothCents":5000000})";

TEST(SurvivorSettings, EffectiveFillsTheUnsetMembers) {
  // With no settings at all, the four members listed as assumed get defaults, while person is 0
  // and is not reported as assumed.
  sv::Effective none = sv::effective(std::nullopt);
  EXPECT_EQ(
      fin_core::json::rows::to_text(none.row),
      R"({"person":0,"deathAge":85,"spendingBp":7000,"pensionBp":5000,"finalCents":1500000})");
  EXPECT_EQ(none.assumed,
            (std::vector<std::string>{"deathAge", "spendingBp", "pensionBp", "finalCents"}));
  SurvivorRow some;
  some.on = true;
  some.person = 1;
  // Only spendingBp is set among the members that have defaults, so it is the one name missing
  // from the assumed list below; on, person and insuranceCents pass through as given.
  some.spendingBp = 6000;
  some.insuranceCents = 5;
  sv::Effective eff = sv::effective(some);
  EXPECT_EQ(eff.assumed, (std::vector<std::string>{"deathAge", "pensionBp", "finalCents"}));
  EXPECT_EQ(eff.row.spendingBp, 6000);
  EXPECT_EQ(eff.row.person, 1u);
  EXPECT_TRUE(eff.row.on);
  EXPECT_EQ(eff.row.insuranceCents, 5);
}

class SurvivorTest : public AppTest {
 protected:
  // The base SetUp comes first because the lines after it already work through app. The household
  // is stored last, so each test starts from the couple without survivor settings and replaces it
  // by calling store again.
  void SetUp() override {
    AppTest::SetUp();
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
    store(couple());
  }
  // The parse result is dereferenced without a check, so kCouple has to stay a readable household.
  // Each call gives a fresh copy that a test may change freely.
  Household couple() { return *Household::deserialize(kCouple); }
  void store(const Household& h) { set(household::kSetting, h.serialize()); }
  // The ASSERT macros need a function that returns void, so a failed outlook is recorded with its
  // error text and an empty outlook is returned in its place.
  sv::SurvivorOutlook outlook() {
    auto o = sv::survivor_outlook(*app);
    EXPECT_TRUE(o) << o.error().text();
    return o ? *o : sv::SurvivorOutlook{};
  }
  int ids_ = 0;
};

TEST_F(SurvivorTest, ThreeCasesOfACouple) {
  const sv::SurvivorOutlook o = outlook();
  EXPECT_FALSE(o.assumed_partner);
  // The stored couple has no survivor settings, so the outlook is worked out from defaults and is
  // not part of the plan; that is also why all four assumed members are counted below.
  EXPECT_FALSE(o.in_plan);
  EXPECT_EQ(o.partners, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(o.assumed.size(), 4u);
  // This is an ASSERT because the lines below index the cases; an EXPECT would let them read past
  // the end.
  ASSERT_EQ(o.cases.size(), 3u);

  const sv::SurvivorCase& both = o.cases[0];
  EXPECT_EQ(both.key, "both");
  EXPECT_EQ(both.label, "Both partners");
  EXPECT_EQ(both.filing_after, "married_joint");
  EXPECT_EQ(both.insurance_needed_cents, 0);
  const std::string written = fin_core::json::write(sv::to_json(both));
  // Only the start of the written text is compared: it shows that the case without a death writes
  // null for the four death members, and leaves the later text out.
  const std::string_view nulls =
      R"({"key":"both","label":"Both partners","dies":null,"deathYear":null,"deathAge":null,"survivor":null,)";
  EXPECT_EQ(written.substr(0, nulls.size()), nulls);

  // What differs between the two death cases. Entry i stands for person i dying and is matched
  // with cases[i + 1], because cases[0] is the one where both live.
  struct Want {
    std::string key, label, survivor;
    std::int32_t death_year, survivor_born;
  };
  const Want wants[] = {{"dies-0", "If Ann dies at 85", "Bob", 2055, 1972},
                        {"dies-1", "If Bob dies at 85", "Ann", 2057, 1970}};
  for (std::size_t i = 0; i < 2; ++i) {
    const sv::SurvivorCase& c = o.cases[i + 1];
    const Want& w = wants[i];
    SCOPED_TRACE(w.key);
    EXPECT_EQ(c.key, w.key);
    EXPECT_EQ(c.label, w.label);
    EXPECT_EQ(c.dies, i);
    EXPECT_EQ(c.death_year, w.death_year);
    EXPECT_EQ(c.death_age, 85);
    EXPECT_EQ(c.survivor, w.survivor);
    EXPECT_EQ(c.filing_after, "single");  // no child at home
    // Amounts are in cents, so 100'000 is $1,000 and 1'000'000'000 is $10,000,000. A need of 0
    // also passes, being a multiple of the step.
    const std::int64_t insurance = c.insurance_needed_cents;
    EXPECT_TRUE(insurance == 1'000'000'000 || insurance % 100'000 == 0) << insurance;
    // Ages follow the survivor after the death year.
    for (const sv::SurvivorYear& y : c.years)
      if (y.year > w.death_year) {
        // If Ann dies in 2055, the row for 2056 must show Bob's age, 2056 - 1972 = 84, and not
        // hers.
        EXPECT_EQ(y.age, y.year - w.survivor_born) << y.year;
      }
  }
}

TEST_F(SurvivorTest, OnePersonGetsAnAssumedPartner) {
  Household h = couple();
  // Bob and his pay go together, since the second stream names person 1, who no longer exists once
  // people holds Ann alone.
  h.people.pop_back();
  h.streams.pop_back();
  h.filing = "single";
  household::ChildRow kid;
  kid.id = "k";
  kid.name = "Kid";
  kid.birthYear = 2015;
  h.children = {kid};
  h.survivor = SurvivorRow{};
  h.survivor->on = true;
  h.survivor->deathAge = 60;  // 2030, the child at home through 2033
  store(h);
  const sv::SurvivorOutlook o = outlook();
  EXPECT_TRUE(o.assumed_partner);
  // The settings are on, yet in_plan stays false while the partner is only assumed; the next test
  // stores two real partners with the same settings and gets true.
  EXPECT_FALSE(o.in_plan);
  EXPECT_EQ(o.partners, (std::vector<std::string>{"Ann", "Your partner (assumed)"}));
  ASSERT_EQ(o.cases.size(), 3u);
  EXPECT_EQ(o.cases[0].filing_after, "single");
  // The child, born in 2015, is 15 when Ann dies in 2030, which moves the assumed partner from
  // single to head of household. The case without a death keeps the stored status.
  EXPECT_EQ(o.cases[1].filing_after, "head_of_household");
  EXPECT_EQ(o.cases[1].label, "If Ann dies at 60");
  // deathAge was set to 60, so it drops out of the assumed names.
  EXPECT_EQ(o.assumed, (std::vector<std::string>{"spendingBp", "pensionBp", "finalCents"}));
}

TEST_F(SurvivorTest, AChildAtHomeKeepsTheJointReturn) {
  Household h = couple();
  household::ChildRow kid;
  kid.id = "k";
  kid.name = "Kid";
  kid.birthYear = 2015;
  h.children = {kid};
  h.survivor = SurvivorRow{};
  h.survivor->on = true;
  // Ann reaches 60 in 2030, with the child aged 15, so the filing status is tested while the child
  // still counts as at home.
  h.survivor->deathAge = 60;
  store(h);
  const sv::SurvivorOutlook o = outlook();
  EXPECT_TRUE(o.in_plan);
  EXPECT_EQ(o.cases[0].filing_after, "married_joint");
  EXPECT_EQ(o.cases[0].dies, std::nullopt);  // computed without the death though it is on
  EXPECT_EQ(o.cases[1].death_year, 2030);
  EXPECT_EQ(o.cases[1].filing_after, "married_joint");
}

TEST_F(SurvivorTest, InsuranceSearchFindsTheSmallestAmountThatLasts) {
  // Spending that the survivor's money cannot carry.
  Household h = couple();
  // This is $110,000 a year in place of the couple's $70,000. With deaths at 58, in 2028 for Ann
  // and 2030 for Bob, many years of it are left to the survivor.
  h.spendingCents = 11000000;
  h.survivor = SurvivorRow{};
  h.survivor->deathAge = 58;
  store(h);
  const sv::SurvivorOutlook o = outlook();
  // Rebuilds the plan input for one death case from the settings the outlook reports, so the
  // defaults it filled in are used here too. The death must be switched on by hand because the
  // stored settings leave it off.
  const auto input_of = [&](std::uint64_t dies) {
    Household c = couple();
    c.spendingCents = 11000000;
    SurvivorRow row = o.settings;
    row.on = true;
    row.person = dies;
    c.survivor = row;
    return *c.plan_input(day("2026-03-15"));
  };
  bool searched = false;
  for (std::uint64_t dies = 0; dies < 2; ++dies) {
    const std::int64_t need = o.cases[dies + 1].insurance_needed_cents;
    SCOPED_TRACE(need);
    // Zero has no smaller amount to try, and 1'000'000'000 cents is treated as the top of the
    // search, so neither end can show that the answer is the smallest.
    if (need == 0 || need == 1'000'000'000) continue;
    searched = true;
    // The answer lasts; $2,000 less (beyond the search's $1,000 step) does not.
    EXPECT_EQ(need % 100'000, 0);
    const auto input = input_of(dies);
    // The check needs the real return that a plan over the same input gives, so the plan is run
    // first with sv::kRuns runs.
    const auto plan = *fin_plan::quickplan::run_plan(input, {}, sv::kRuns);
    // Despite its name, insurance_needed is used here as a yes or no question: does this amount
    // last? It takes dollars, hence need / 100, which is exact because need is a multiple of
    // 100'000 cents.
    EXPECT_TRUE(sv::insurance_needed(input, need / 100, plan.real_return));
    EXPECT_FALSE(sv::insurance_needed(input, need / 100 - 2'000, plan.real_return));
  }
  // Without this the test would pass with nothing checked if both needs fell on the skipped ends.
  EXPECT_TRUE(searched);
}

TEST_F(SurvivorTest, SavingTheSettings) {
  SurvivorRow bad;
  // One below the lowest age accepted. The stored text is read before the attempt and compared
  // whole afterwards, so a refusal that still wrote something would show.
  bad.deathAge = 17;
  const std::string before = setting(household::kSetting);
  EXPECT_EQ(error_of(sv::save_survivor(*app, bad)), "Enter an age at death between 18 and 120.");
  EXPECT_EQ(setting(household::kSetting), before);

  SurvivorRow good;
  good.on = true;
  good.person = 1;
  // Zero is a chosen amount and not an unset one, so finalCents must be missing from the assumed
  // names below.
  good.finalCents = 0;
  auto o = sv::save_survivor(*app, good);
  ASSERT_TRUE(o) << o.error().text();
  EXPECT_TRUE(o->in_plan);
  EXPECT_EQ(o->assumed, (std::vector<std::string>{"deathAge", "spendingBp", "pensionBp"}));
  // The row is stored as it was sent: the defaults used for the outlook are not written into it,
  // so unset members stay unset.
  EXPECT_EQ(household::stored(*app)->survivor, good);

  // Passing no settings removes them from the household, and the outlook that comes back rests on
  // all four defaults again.
  o = sv::save_survivor(*app, std::nullopt);
  ASSERT_TRUE(o) << o.error().text();
  EXPECT_FALSE(household::stored(*app)->survivor);
  EXPECT_EQ(o->assumed.size(), 4u);
  EXPECT_FALSE(o->settings.on);
}

}  // namespace
}  // namespace fin_app::testing
