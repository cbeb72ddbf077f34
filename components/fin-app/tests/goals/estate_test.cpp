// The estate settings (their JSON form, check and heirs) and the estate report of the viewed
// plan, on a real store with the clock at 2026-03-15.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "books_fixture.hpp"
#include "fin_app/goals/estate.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/housing.hpp"

namespace fin_app::testing {
namespace {

namespace es = fin_app::estate;
namespace rows = fin_core::json::rows;
using books_test::error_of;
using fin_core::json::Json;

// Shares are in basis points, so the default of 5000 is 50%. The child id is unset, which makes
// this an heir known by the typed name alone.
es::HeirRow heir(std::string name, std::int32_t share = 5000, std::string relation = "child") {
  return es::HeirRow{std::nullopt, std::move(name), share, std::move(relation)};
}

TEST(EstateSettings, Check) {
  struct Case {
    es::EstateRow row;
    std::string want;
  };
  // Starts from a default row, which is valid, and applies one change, so a refusal can come from
  // nothing else.
  auto with = [](auto change) {
    es::EstateRow r;
    change(r);
    return r;
  };
  // Limits are inclusive: 10000, or 100%, passes for charity, and 5001 is the first heirs' rate
  // refused. Fifty heirs at 5000 each add up to 2500% and still pass, so the sum of the shares is
  // not checked. An heir with a child id may have an empty name, since the name can come from the
  // family. "dependent" is a relationship a child may have in the household but not a relation an
  // heir may have.
  const Case cases[] = {
      {with([](auto& r) { r.charity_bp = 10000; }), "ok"},
      {with([](auto& r) { r.charity_bp = -1; }),
       "The gift to charity should be between 0% and 100% of the estate."},
      {with([](auto& r) { r.heir_rate_bp = 5001; }),
       "The heirs' tax rate should be between 0% and 50%."},
      {with([](auto& r) { r.admin_bp = -1; }), "Estate costs should be between 0% and 20%."},
      {with([](auto& r) { r.heirs.assign(50, heir("A")); }), "ok"},
      {with([](auto& r) { r.heirs.assign(51, heir("A")); }), "Name at most 50 heirs."},
      {with([](auto& r) { r.heirs = {heir("A", 10001)}; }),
       "Each heir's share should be between 0% and 100%."},
      {with([](auto& r) { r.heirs = {heir("  ")}; }), "Give each heir a name."},
      {with([](auto& r) {
         r.heirs = {es::HeirRow{"c1", "", 100, "child"}};
       }),
       "ok"},
      {with([](auto& r) { r.heirs = {heir("A", 100, "dependent")}; }),
       "An heir is a child, a grandchild or someone else."},
      // The first failure in order: charity before the heirs.
      {with([](auto& r) {
         // Both the heir's name and the charity share are wrong here, and the charity message must
         // win.
         r.heirs = {heir("")};
         r.charity_bp = 10001;
       }),
       "The gift to charity should be between 0% and 100% of the estate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(es::validate(c.row).value_or("ok"), c.want);
  }
}

TEST(EstateSettings, JsonForms) {
  // Reads and writes back in one step, so each expected text also shows which defaults were filled
  // in and which unset fields were left out.
  auto read = [](std::string_view text) {
    auto r = es::row_from_json(Json::parse(text));
    return r ? rows::to_text(*r) : r.error();
  };
  // The two optional rates are missing from the output because they are unset. The charity share
  // and the home flag are plain values and are written even at their defaults.
  EXPECT_EQ(read("{}"), R"({"heirs":[],"charityBp":0,"keepHome":false})");
  // Within an heir object only the share is required here: the name falls back to empty and the
  // relation to "child". The unknown key "x" is dropped.
  EXPECT_EQ(
      read(R"({"heirs":[{"shareBp":10,"x":1}],"adminBp":300,"keepHome":true})"),
      R"({"heirs":[{"name":"","shareBp":10,"relation":"child"}],"charityBp":0,"adminBp":300,"keepHome":true})");
  // The array form goes by position: heirs, charity, heirs' rate, estate costs, home. This one
  // stops after the rate, so the costs stay unset and the home flag is false.
  EXPECT_EQ(
      read(R"([[["c1","Cy",10,"grandchild"]],5,100])"),
      R"({"heirs":[{"childId":"c1","name":"Cy","shareBp":10,"relation":"grandchild"}],"charityBp":5,"heirRateBp":100,"keepHome":false})");
  // Null is accepted for the two optional rates, and the error is about the sixth element, one
  // more than the row has.
  EXPECT_EQ(read("[[],0,null,null,false,1]"), "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(read(R"({"heirs":[{"name":"A"}]})"), "missing field `shareBp`");
  // The array form of an heir must reach the share, its third value. Two values end before it,
  // which is the counterpart of the missing `shareBp` above.
  EXPECT_EQ(read(R"({"heirs":[[null,"A"]]})"),
            "invalid length 2, expected struct HeirRow with 4 elements");
  EXPECT_EQ(read("5"), "invalid type: integer `5`, expected struct EstateRow");

  // Equality: a set child id never equals an unset one.
  es::EstateRow a;
  // The child id is set but empty, a different state from no id at all, and equality must keep the
  // two apart.
  a.heirs = {es::HeirRow{"", "A", 1, "child"}};
  es::EstateRow b = a;
  EXPECT_EQ(a, b);
  b.heirs[0].child_id.reset();
  EXPECT_NE(a, b);
  b = a;
  // A rate that is set also differs from one that is unset, so a change to a rate alone is seen.
  b.admin_bp = 200;
  EXPECT_NE(a, b);
}

// Several tests lean on details of this family: the spaces in " Ann ", the three children with no
// relationship, "grandchild" and "dependent", and the home worth 50,000,000 cents with 20,000,000
// owed at 6% over 25 years. A change here shifts their expected numbers.
constexpr std::string_view kFamily =
    R"({"people":[{"id":"ann","name":" Ann ","birthDate":"1970-01-02","retireAge":65,"ssAnnualCents":2000000},)"
    R"({"id":"bob","name":"Bob","birthDate":"1972-01-02","retireAge":65,"ssAnnualCents":1500000}],)"
    R"("streams":[{"id":"s1","label":"Pay","person":0,"annualCents":12000000}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":6000000,"cashCents":5000000,"taxableCents":30000000,)"
    R"("traditionalCents":50000000,"rothCents":10000000,)"
    R"("home":{"valueCents":50000000,"basisCents":30000000,"mortgageBalanceCents":20000000,)"
    R"("mortgageRateBp":600,"mortgageYearsLeft":25},)"
    R"("children":[{"id":"c1","name":"Cy","birthYear":2005},)"
    R"({"id":"c2","name":"Di","birthYear":2008,"relationship":"grandchild"},)"
    R"({"id":"c3","name":"Ed","birthYear":2010,"relationship":"dependent"}]})";

class EstateTest : public AppTest {
 protected:
  // The base set-up goes first, as the family is written into the store it prepares.
  void SetUp() override {
    AppTest::SetUp();
    set(household::kSetting, kFamily);
  }
  // Each call parses a fresh copy, so a test can change its household freely; the report sees the
  // change only after store().
  household::Household family() { return *household::Household::deserialize(kFamily); }
  void store(const household::Household& h) { set(household::kSetting, h.serialize()); }
  // On failure it records the message and answers an empty view, so the test goes on to its other
  // checks and does not read a value that is not there.
  es::EstateView report(std::optional<std::int32_t> year = std::nullopt) {
    auto r = es::estate_report(*app, year);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : es::EstateView{};
  }
};

TEST_F(EstateTest, HeirsFromTheChildrenOrTheSavedList) {
  // Without saved settings the children share equally: 10000 / 3 gives 3333 each, and the one
  // basis point left over goes to nobody. Cy, with no relationship, and Ed, a dependent, both
  // become "child".
  auto [made, from_family] = es::heirs_of(family());
  EXPECT_TRUE(from_family);
  EXPECT_EQ(
      rows::to_text(es::EstateRow{made, 0, {}, {}, false}),
      R"({"heirs":[{"childId":"c1","name":"Cy","shareBp":3333,"relation":"child"},)"
      R"({"childId":"c2","name":"Di","shareBp":3333,"relation":"grandchild"},)"
      R"({"childId":"c3","name":"Ed","shareBp":3333,"relation":"child"}],"charityBp":0,"keepHome":false})");

  household::Household h = family();
  h.estate = es::EstateRow{};  // saved settings with no heirs still use the children
  EXPECT_TRUE(es::heirs_of(h).second);
  // Saved heirs are matched to the family by child id. "c9" matches no child and is left out. "c2"
  // takes its current name, Di, from the family but keeps the saved relation "other". Friend has
  // no id and stays as typed.
  h.estate->heirs = {es::HeirRow{"c9", "Gone", 100, "child"},
                     es::HeirRow{"c2", "Old", 200, "other"}, heir("Friend", 300, "other")};
  auto [saved, flag] = es::heirs_of(h);
  EXPECT_FALSE(flag);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name, "Di");
  EXPECT_EQ(saved[0].relation, "other");
  EXPECT_EQ(saved[1].name, "Friend");

  // With no children and no settings the list is empty, and the flag still says it came from the
  // family.
  h.children.clear();
  h.estate.reset();
  EXPECT_EQ(es::heirs_of(h), (std::pair<std::vector<es::HeirRow>, bool>{{}, true}));
}

TEST_F(EstateTest, ReportYearsAndWhatItShows) {
  // With no year asked for, the report is for the last year of the plan.
  const es::EstateView last = report();
  EXPECT_EQ(last.first_year, 2026);
  EXPECT_EQ(last.year, last.last_year);
  // Years outside the plan are moved to its nearest end and are not refused: 1900 becomes 2026 and
  // 3000 the last year.
  EXPECT_EQ(report(1900).year, 2026);
  EXPECT_EQ(report(1900).age, report(1900).first_age);
  EXPECT_EQ(report(3000).year, last.last_year);
  EXPECT_EQ(report(2040).year, 2040);
  EXPECT_EQ(report(2040).report.year, 2040);
  EXPECT_TRUE(last.heirs_from_family);
  EXPECT_EQ(last.settings.heirs.size(), 3u);
  EXPECT_EQ(last.children.size(), 3u);
  EXPECT_EQ(last.children[1].relation, "grandchild");
  EXPECT_TRUE(last.couple);
  // No survivor case is turned on, so there is no first death, and the JSON leaves the key out
  // where it could have written null.
  EXPECT_FALSE(last.first_death);
  EXPECT_EQ(fin_core::json::write(es::to_json(last)).find("firstDeath"), std::string::npos);

  household::Household h = family();
  // The default survivor case has the first person die at 85: 1970 + 85 = 2055. The name is
  // trimmed from " Ann ".
  h.survivor = household::SurvivorRow{};
  h.survivor->on = true;
  store(h);
  const auto death = report().first_death;
  ASSERT_TRUE(death);
  EXPECT_EQ(fin_core::json::write(es::to_json(*death)),
            R"({"who":"Ann","year":2055,"survivor":"Bob"})");
}

TEST_F(EstateTest, TheHomeAndItsMortgage) {
  // Ten years ahead the mortgage enters at its balance then, in today's dollars.
  const std::int64_t owed = fin_plan::housing::balance_after(20000000, 25, 10, 0.06);
  // The plan counts in today's dollars, so the balance owed in 2036 is divided by ten years of
  // 2.5% inflation, a factor of about 1.28. Both sides are rounded to whole cents.
  const auto want = static_cast<std::int64_t>(std::round(owed / std::pow(1.025, 10)));
  es::EstateView in_2036 = report(2036);
  EXPECT_TRUE(in_2036.has_home);
  EXPECT_EQ(in_2036.report.debts_cents, want);
  // 6% of 50,000,000 cents is 3,000,000.
  EXPECT_EQ(in_2036.report.selling_cents, 3000000);  // 6% of the value, which does not grow

  household::Household h = family();
  h.estate = es::EstateRow{};
  // Keeping the home takes away the cost of selling it, but not the home.
  h.estate->keep_home = true;
  h.home->sellYear = 2040;
  store(h);
  EXPECT_EQ(report(2036).report.selling_cents, 0);
  // The year of sale already counts as without the home: it is there in 2039 and gone in 2040, and
  // its mortgage leaves the debts with it.
  EXPECT_TRUE(report(2039).has_home);
  EXPECT_FALSE(report(2040).has_home);
  EXPECT_EQ(report(2040).report.debts_cents, 0);
}

TEST_F(EstateTest, SavingStoresTheSettingsAsGiven) {
  es::EstateRow bad;
  bad.heirs = {heir("")};
  // The estate settings are kept inside the household setting, so the whole text is compared to
  // show that a refused save changed nothing.
  const std::string before = setting(household::kSetting);
  EXPECT_EQ(error_of(es::save_estate(*app, bad)), "Give each heir a name.");
  EXPECT_EQ(setting(household::kSetting), before);

  es::EstateRow good;
  // The typed name is stored as given, as the equality below shows, while the report looks up "c1"
  // and shows Cy.
  good.heirs = {es::HeirRow{"c1", "typed", 7000, "child"}, heir("Friend", 3000, "other")};
  // A rate of 0 is a choice of its own, distinct from an unset rate: it comes back as 0 and makes
  // the heirs' tax zero.
  good.heir_rate_bp = 0;
  ASSERT_EQ(error_of(es::save_estate(*app, good)), "ok");
  EXPECT_EQ(household::stored(*app)->estate, good);
  const es::EstateView view = report();
  EXPECT_FALSE(view.heirs_from_family);
  EXPECT_EQ(view.settings.heirs[0].name, "Cy");
  EXPECT_EQ(view.settings.heir_rate_bp, 0);
  EXPECT_EQ(view.report.heir_income_tax_cents, 0);
}

TEST_F(EstateTest, PotsTooLargeToAddUpAreRefused) {
  household::Household h = family();
  // Two halves of the largest 64-bit number add up to one less than it, so they just fit. The
  // 50,000,000 cents in the traditional pot then go past the end, and the report must answer with
  // a message, not a wrapped sum.
  h.cashCents = h.taxableCents = std::numeric_limits<std::int64_t>::max() / 2;
  store(h);
  EXPECT_EQ(error_of(es::estate_report(*app, 2026)), "That amount is too large.");
}

TEST_F(EstateTest, PlanFailuresAnswerTheirMessage) {
  household::Household h = family();
  // The plan itself refuses an option name it does not have, and the report passes that message on
  // unchanged.
  h.picks["real_return"] = "No such option";
  store(h);
  EXPECT_EQ(error_of(es::estate_report(*app, std::nullopt)),
            "'real_return' has no option 'No such option'.");
}

}  // namespace
}  // namespace fin_app::testing
