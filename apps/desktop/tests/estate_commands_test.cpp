// The commands of stock options, the estate, its documents, the survivor outlook and the family
// timeline through the dispatcher, with the clock at 2026-03-15.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// A ready argument body, already wrapped in the `household` key; the adjacent raw strings join
// into one JSON text. People are addressed by position: 0 is Ann, 1 is Bob. The single stream, the
// single child and both names are counted or quoted in the tests below, so changes here reach
// them.
constexpr std::string_view kCouple =
    R"({"household":{"people":[{"id":"ann","name":"Ann","birthDate":"1970-01-02","retireAge":65,"ssAnnualCents":2000000},)"
    R"({"id":"bob","name":"Bob","birthDate":"1972-01-02","retireAge":65,"ssAnnualCents":1000000}],)"
    R"("streams":[{"label":"Pay","person":0,"annualCents":10000000}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":5000000,"cashCents":1000000,"taxableCents":20000000,)"
    R"("traditionalCents":30000000,"rothCents":4000000,"children":[{"id":"c1","name":"Cy","birthYear":2010}]}})";

// A bare record, unlike `kCouple`, because the test wraps it both with and without an index. The
// cliff, vesting and exercised fields are left out so that their defaults show in the answer.
constexpr std::string_view kGrant =
    R"({"name":"Acme","kind":"nso","shares":4800,"strikeCents":100,"grantDate":"2024-03-15","priceCents":1100})";

class EstateCommands : public CommandsTest {};

// Walks a grant through refusal, adding, replacing, use in the plan and deletion.
TEST_F(EstateCommands, OptionGrants) {
  const std::string add = std::string(R"({"grant":)") + std::string(kGrant) + "}";
  const std::string replace = std::string(R"({"index":0,"grant":)") + std::string(kGrant) + "}";
  // All rows run while the list is empty, so index 0 names no grant, neither for deleting nor for
  // replacing. A save without an index adds a grant.
  const Step steps[] = {
      {"option_grants", "{}", "[]"},
      {"options_summary", "{}", R"({"grants":[],"amt":null})"},
      {"save_option_grant", R"({"grant":{"name":"A"}})",
       "! invalid args `grant` for command `save_option_grant`: missing field `kind`"},
      {"delete_option_grant", R"({"index":0})", "! That grant is gone."},
      {"save_option_grant", replace, "! That grant is gone."},
  };
  run(steps);
  const auto summary = value("save_option_grant", add);
  // With the default 48 months, 4800 shares vest at 100 a month. From 2024-03-15 to the clock's
  // 2026-03-15 is 24 months, past the 12-month cliff, so 2400 have vested.
  EXPECT_EQ(summary["grants"][0]["vested"], 2400);
  // Index 0 now exists, and the count stays at 1: the grant was replaced, not added again.
  EXPECT_EQ(value("save_option_grant", replace)["grants"].size(), 1u);
  EXPECT_EQ(
      answer("option_grants"),
      R"([{"name":"Acme","kind":"nso","shares":4800,"strikeCents":100,"grantDate":"2024-03-15",)"
      R"("cliffMonths":12,"vestMonths":48,"exercised":0,"priceCents":1100}])");
  // The plan needs the household's streams. It starts with one, the next command reports 3 added,
  // and the total becomes 4.
  ASSERT_EQ(answer("save_household", kCouple), "null");
  EXPECT_EQ(answer("add_options_to_plan"), "3");
  EXPECT_EQ(value("household")["streams"].size(), 4u);
  EXPECT_EQ(answer("delete_option_grant", R"({"index":0})"), R"({"grants":[],"amt":null})");
}

TEST_F(EstateCommands, EstateSettingsAndReport) {
  // Comes first because the estate settings are kept inside the household, as the last check of
  // this test shows.
  ASSERT_EQ(answer("save_household", kCouple), "null");
  const Step steps[] = {
      {"save_estate", R"({"settings":{"charityBp":-1}})",
       "! The gift to charity should be between 0% and 100% of the estate."},
      {"save_estate", R"({"settings":5})",
       "! invalid args `settings` for command `save_estate`: invalid type: integer `5`, expected "
       "struct EstateRow"},
      {"save_estate",
       R"({"settings":{"heirs":[{"name":"Friend","shareBp":5000,"relation":"other"}],"charityBp":100}})",
       "null"},
  };
  run(steps);
  // Leaving the year out and sending null must give the same report, with the last year it covers
  // as the default.
  const auto absent = value("estate_report");
  EXPECT_EQ(value("estate_report", R"({"year":null})"), absent);
  EXPECT_EQ(absent["year"], absent["lastYear"]);
  // An heir was named in the settings, so the heirs don't come from the family, yet the
  // household's child is still listed.
  EXPECT_EQ(absent["heirsFromFamily"], false);
  EXPECT_EQ(absent["settings"]["heirs"][0]["name"], "Friend");
  EXPECT_EQ(absent["children"][0]["id"], "c1");
  EXPECT_EQ(value("estate_report", R"({"year":2030})")["year"], 2030);
  EXPECT_EQ(value("household")["estate"]["charityBp"], 100);
}

TEST_F(EstateCommands, EstateDocuments) {
  // The second read shows that a refused save changes nothing. The kind is trimmed, but the status
  // must match in letter case: "Have" is refused and "have" is taken. Fields left out come back as
  // empty strings.
  const Step steps[] = {
      {"estate_documents", "{}", R"({"docs":[],"wills":[]})"},
      {"save_estate_documents", R"({"docs":{"docs":[{"kind":"Will","status":"Have"}]}})",
       R"(! "Have" is not a status Marlow knows.)"},
      {"estate_documents", "{}", R"({"docs":[],"wills":[]})"},
      {"save_estate_documents", R"({"docs":{"docs":[{"kind":" Will ","status":"have"}]}})",
       R"({"docs":[{"kind":"Will","person":"","status":"have","reviewed":"","kept":"","contact":"","note":""}],"wills":[]})"},
      {"save_estate_documents", R"({"docs":"x"})",
       "! invalid args `docs` for command `save_estate_documents`: invalid type: string \"x\", "
       "expected struct EstateDocs"},
  };
  run(steps);
}

TEST_F(EstateCommands, SurvivorAndTimeline) {
  ASSERT_EQ(answer("save_household", kCouple), "null");
  // 121 is the first age above the allowed range.
  EXPECT_EQ(answer("save_survivor", R"({"row":{"deathAge":121}})"),
            "! Enter an age at death between 18 and 120.");
  // Person 1 is Bob. No age is sent, so the 85 in the third label is filled in by the command.
  const auto outlook = value("save_survivor", R"({"row":{"on":true,"person":1}})");
  EXPECT_EQ(outlook["inPlan"], true);
  ASSERT_EQ(outlook["cases"].size(), 3u);
  EXPECT_EQ(outlook["cases"][2]["label"], "If Bob dies at 85");
  EXPECT_EQ(value("survivor_outlook")["settings"], outlook["settings"]);
  EXPECT_EQ(value("save_survivor", R"({"row":null})")["inPlan"], false);
  // Sending null removes the key from the household altogether and does not store a null.
  EXPECT_FALSE(value("household").contains("survivor"));

  const auto events = value("family_timeline");
  // One event for each of the two people is expected.
  int medicare = 0;
  for (const auto& e : events)
    if (e["key"] == "medicare") ++medicare;
  EXPECT_EQ(medicare, 2);
  // Starts at 1 so that `i - 1` can't wrap below zero. Equal years are allowed, since several
  // events may fall in one.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_LE(events[i - 1]["year"].get<int>(), events[i]["year"].get<int>());
}

}  // namespace
}  // namespace marlow_desktop_lib
