// Assumption suggestions: ages, the built-in rules, the model's reply checks, the prompt, and the
// fall-back for the viewed plan's household.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/ai/suggest.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household_app.hpp"
#include "scripted_completer.hpp"

namespace fin_app::suggest {
namespace {

using household::Household;
using household::PersonRow;
using testing::ScriptedCompleter;

// Builds a household from pairs of birth date and retirement age. A parameter without a pick has
// its likeliest option in force, which many of the cases below depend on.
Household with(std::vector<std::pair<const char*, std::int32_t>> people,
               std::map<std::string, std::string> picks = {}) {
  Household h;
  for (const auto& [birth, retire] : people) {
    PersonRow p;
    p.birthDate = birth;
    p.retireAge = retire;
    h.people.push_back(p);
  }
  h.picks = std::move(picks);
  return h;
}

// Shows key, label and source but not the reason, so reasons are tested only through whether their
// suggestion is kept.
std::string shown(const std::vector<AssumptionSuggestion>& list) {
  std::string out;
  for (const auto& s : list) out += s.key + "=" + s.label + " (" + s.source + "); ";
  return out;
}

// An age is the given year less the birth year, 2026 - 1962 = 64, and a birth date that cannot be
// read counts as 50. The year is an argument, so these results do not depend on the clock.
TEST(Suggest, AgesAndBuiltInRules) {
  EXPECT_EQ(ages(with({{"1962-05-01", 67}, {"n/a", 60}, {"196", 60}}).people, 2026),
            (std::vector<std::int32_t>{64, 50, 50}));
  struct Case {
    Household household;
    const char* want;
  };
  // The gentle option depends on the years left to retirement: gaps of 3, 0, and 5 with 8 bring it
  // up, while 11 does not. A person past their retirement age blocks it even when the other has 3
  // years left. The unreadable dates "x" and "y" count as age 50, hence the gaps of 5 and 8. An
  // option already in force is not suggested again.
  const Case cases[] = {
      {with({{"1986-01-01", 67}, {"1986-01-01", 67}}, {{"horizon_age", "Age 90"}}),
       "horizon_age=Age 95 (built-in); "},
      // "Age 95" is the likeliest horizon; the second person is past their age.
      {with({{"1962-01-01", 67}, {"1950-01-01", 70}}), ""},
      {with({{"1962-01-01", 67}}), "return_volatility=Gentle (built-in); "},
      {with({{"1962-01-01", 67}}, {{"return_volatility", "Gentle"}}), ""},
      {with({{"1962-01-01", 64}}), "return_volatility=Gentle (built-in); "},  // gap 0
      {with({{"1962-01-01", 75}}), ""},                                       // gap 11
      {with({{"x", 55}, {"y", 58}}, {{"horizon_age", "Age 100"}}),
       "horizon_age=Age 95 (built-in); return_volatility=Gentle (built-in); "},
      {with({}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(rule_suggestions(c.household, 2026)), c.want);
}

TEST(Suggest, ModelSuggestionsAreChecked) {
  // One parameter is picked and the rest are left to their likeliest option, so both ways of being
  // in force can be tested.
  const Household h = with({{"1962-01-01", 67}}, {{"horizon_age", "Age 90"}});
  // Pastes its arguments into the JSON without escaping, so they must hold no quotes or
  // backslashes.
  const auto one = [](const char* key, const char* label, const std::string& reason) {
    return R"({"key":")" + std::string(key) + R"(","label":")" + label + R"(","reason":")" +
           reason + R"("})";
  };
  const auto reply = [](std::vector<std::string> items) {
    std::string out = R"({"suggestions":[)";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]}";
  };
  struct Case {
    std::string reply;
    const char* want;
  };
  // A label is trimmed, matched in any letter case and returned in its own spelling, but a key
  // must match exactly. A reason needs 10 to 160 characters: "Too short" has 9 and "Just right"
  // has 10. Its numbers must be known ones, such as the retirement age 67 or the 30/70 of the
  // option, so 62 is refused. The first suggestion for a key wins, and the others keep the reply's
  // order.
  const Case cases[] = {
      {reply({one("horizon_age", " age 95 ", "Planning to 95 covers a long life.")}),
       "horizon_age=Age 95 (model); "},
      {reply({one("horizon_age", "Age 90", "Keep it as it is now.")}), ""},  // in force
      {reply({one("return_volatility", "balanced", "The likeliest is in force.")}), ""},
      {reply({one("Horizon_age", "Age 95", "Wrong letter case.")}), ""},
      {reply({one("risk", "Age 95", "No such parameter.")}), ""},
      {reply({one("horizon_age", "Age 95", "Too short")}), ""},
      {reply({one("horizon_age", "Age 95", "Just right")}), "horizon_age=Age 95 (model); "},
      {reply({one("horizon_age", "Age 95", std::string(160, 'r'))}),
       "horizon_age=Age 95 (model); "},
      {reply({one("horizon_age", "Age 95", std::string(161, 'r'))}), ""},
      {reply({one("horizon_age", "Age 100", "You retire at 67, so plan long.")}),
       "horizon_age=Age 100 (model); "},
      {reply({one("horizon_age", "Age 100", "You might retire at 62 instead.")}), ""},
      {reply({one("horizon_age", "Age 95", "First of the two for it."),
              one("horizon_age", "Age 100", "Second of the two for it.")}),
       "horizon_age=Age 95 (model); "},
      {reply({one("ss_claim_age", "Age 70", "Waiting pays the most."),
              one("return_volatility", "Gentle", "A 30/70 mix is calmer."),
              one("real_return", "Cautious", "Be careful with returns."),
              one("spending_change", "Declines", "Spending tends to fall.")}),
       "ss_claim_age=Age 70 (model); return_volatility=Gentle (model); real_return=Cautious "
       "(model); spending_change=Declines (model); "},
      {"Here: " + reply({one("horizon_age", "Age 95", "Planning longer is safer.")}), ""},
      {R"({"suggestions":{}})", ""},
      {R"({"suggestions":[{"key":"horizon_age","label":"Age 95","reason":5}]})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(parse_suggestions(c.reply, h)), c.want) << c.reply;
}

// Ages reach the model only as bands: 64 reads as "in their 60s" and 36 as "under 40". The
// retirement ages are given exactly.
TEST(Suggest, ThePromptNamesBandsAndOptions) {
  const Household h = with({{"1962-01-01", 67}, {"1990-06-01", 60}}, {{"horizon_age", "Age 90"}});
  const std::string p = prompt(h, fin_plan::params::Assumptions::defaults(), 2026);
  EXPECT_TRUE(p.starts_with(
      "You help choose planning assumptions for a retirement plan. Suggest at most 3 changes, "
      "only where another option suits this household better than the current one. Each "
      "suggestion must use a key and option label exactly as written below, with a short plain "
      "reason that uses no numbers. Reply with ONLY JSON: "
      "{\"suggestions\":[{\"key\":\"...\",\"label\":\"...\",\"reason\":\"...\"}]}.\nPeople:\n"
      "  - in their 60s (plans to retire at 67)\n  - under 40 (plans to retire at 60)\n"
      "Assumptions:\n  horizon_age (now: Age 90): \"Age 90\" (40% likely, Typical planning); "
      "\"Age 95\" (45% likely, Conservative for couples); \"Age 100\" (15% likely, Very "
      "conservative)\n  real_return (now: "))
      << p;
  // Nothing is picked for this parameter, so "now" shows Balanced, its likeliest option at 50%.
  EXPECT_NE(p.find("\n  return_volatility (now: Balanced): \"Balanced\" (50% likely, 60/40 "
                   "portfolio); \"Aggressive\" (30% likely, 90/10); \"Gentle\" (20% likely, "
                   "30/70)\n"),
            std::string::npos);
  EXPECT_TRUE(p.ends_with(")\n"));
}

class SuggestTest : public testing::AppTest {};

TEST_F(SuggestTest, TheModelFirstThenTheRules) {
  auto base = household::stored(*app);
  ASSERT_TRUE(base) << base.error().text();
  // Leaves exactly one person whatever the new store held, so people[0] exists and no second
  // person can affect the rules.
  base->people.resize(1);
  base->people[0].birthDate = "1962-01-01";
  base->people[0].retireAge = 67;
  // Without picks the likeliest options are in force. With the fixture's clock in 2026 the person
  // is 64 and 3 years from retiring, which is the case for the gentle option.
  base->picks.clear();
  ASSERT_TRUE(household::save(*app, *base));

  // Asks afresh at each call, so it follows whatever the model is scripted to say at that moment.
  // A leading "! " marks an error.
  const auto got = [&] {
    const auto r = suggest_assumptions(*app);
    return r ? shown(*r) : "! " + r.error().text();
  };
  EXPECT_EQ(got(), "return_volatility=Gentle (built-in); ");
  auto model = std::make_shared<ScriptedCompleter>();
  app->hold_chain(std::make_unique<chat::RuleInterpreter>(), model);
  model->answer(
      "suggest_assumptions",
      R"({"suggestions":[{"key":"ss_claim_age","label":"age 70","reason":"Waiting pays more each month."}]})");
  // The model's suggestions replace the built-in ones: the gentle option still applies but is not
  // added to them.
  EXPECT_EQ(got(), "ss_claim_age=Age 70 (model); ");
  EXPECT_EQ(model->calls().back().task, "suggest_assumptions");
  EXPECT_EQ(model->calls().back().prompt,
            prompt(*household::stored(*app), fin_plan::params::Assumptions::defaults(), 2026));
  // An empty list and a failed call end alike, with the built-in rules and no error for the
  // caller.
  for (const char* reply : {R"({"suggestions":[]})", "!offline"}) {
    model->answer("suggest_assumptions", reply);
    EXPECT_EQ(got(), "return_volatility=Gentle (built-in); ") << reply;
  }
}

}  // namespace
}  // namespace fin_app::suggest
