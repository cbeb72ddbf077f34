// The household page's commands and the owner commands through the dispatcher.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// The two people are written in different forms: Ann as an object with named fields and her own
// id, Bob as a bare list of values in field order with an empty id. The state is in lower case on
// purpose, as the save test expects it back as TX. The text must stay one line ending in two
// braces, since a test below inserts an argument before the last one.
constexpr std::string_view kCouple =
    R"({"household":{"people":[{"id":"ann","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0},)"
    R"(["","Bob","1981-01-02",65,0]],"streams":[{"label":"Pay","person":0,"annualCents":10000000}],)"
    R"("filing":"married_joint","state":"tx","spendingCents":5000000,"cashCents":1,"taxableCents":2,)"
    R"("traditionalCents":3,"rothCents":4}})";

class HouseholdCommands : public CommandsTest {};

TEST_F(HouseholdCommands, TheExampleThenTheSavedHousehold) {
  EXPECT_EQ(answer("household_is_saved"), "false");
  const auto sample = value("household");
  EXPECT_EQ(sample["people"][0]["name"], "You");
  EXPECT_EQ(sample["people"][0]["id"], "");

  // The order matters. The three refused saves come first, so the "false" after them shows that
  // none of them stored anything, and the good save is what turns the answer to "true".
  const Step steps[] = {
      {"save_household", R"({"household":{"people":[]}})",
       "! invalid args `household` for command `save_household`: missing field `streams`"},
      {"save_household", R"({"household":"x"})",
       "! invalid args `household` for command `save_household`: invalid type: string \"x\", "
       "expected struct Household"},
      {"save_household", R"({})",
       "! invalid args `household` for command `save_household`: command save_household missing "
       "required key household"},
      {"household_is_saved", "{}", "false"},
      {"save_household", kCouple, "null"},
      {"household_is_saved", "{}", "true"},
  };
  run(steps);
  const auto saved = value("household");
  // Saving normalizes the household: "tx" comes back as "TX". An id that was sent, such as "ann",
  // is kept.
  EXPECT_EQ(saved["state"], "TX");
  EXPECT_EQ(saved["people"][0]["id"], "ann");
  // Bob's id was sent empty and the stream had none at all, and both come back with a made-up id
  // of 12 characters.
  EXPECT_EQ(saved["people"][1]["id"].get<std::string>().size(), 12u);
  EXPECT_EQ(saved["streams"][0]["id"].get<std::string>().size(), 12u);

  // A bad birth date is refused and the stored household stays as it was.
  std::string bad(kCouple);
  // Old and new date are both 10 characters long and Ann's date occurs once in the text, so the
  // JSON stays valid and the date format is the sole reason for the refusal.
  bad.replace(bad.find("1980-01-02"), 10, "1981/06/15");
  EXPECT_EQ(answer("save_household", bad), "! Enter birth dates as YYYY-MM-DD.");
  // Compares the whole household, so the ids made at the first save must also be unchanged.
  EXPECT_EQ(value("household"), saved);
}

TEST_F(HouseholdCommands, PreviewRunsTheQuickPlanOfAnUnsavedHousehold) {
  // The runs asked for are held to 50..1000.
  const auto with_runs = [](long long runs) {
    std::string args(kCouple);
    // Inserts before the closing brace of the arguments, so "runs" sits beside "household" and not
    // inside it: ...,"rothCents":4},"runs":200}.
    return args.insert(args.size() - 1, ",\"runs\":" + std::to_string(runs));
  };
  const auto plan = value("preview_household", with_runs(1000));
  EXPECT_EQ(plan["runs"], 1000);
  // Out-of-range requests are pulled to the nearest limit, not refused: 5000 becomes 1000 and 10
  // becomes 50, while 200 passes unchanged.
  EXPECT_EQ(value("preview_household", with_runs(5000))["runs"], 1000);
  EXPECT_EQ(value("preview_household", with_runs(10))["runs"], 50);
  EXPECT_EQ(value("preview_household", with_runs(200))["runs"], 200);
  EXPECT_GE(plan["successRate"].get<double>(), 0.0);
  // Four previews have run by now, and none of them may store the household it was given.
  EXPECT_EQ(answer("household_is_saved"), "false");
  std::string bad = with_runs(1000);
  // Searching with the quotes included hits the state value and nothing else in the text.
  bad.replace(bad.find("\"tx\""), 4, "\"T1\"");
  EXPECT_EQ(answer("preview_household", bad), "! State should be a two-letter code like TX.");
}

TEST_F(HouseholdCommands, OwnersAndTheMonthsReport) {
  ASSERT_EQ(answer("save_household", kCouple), "null");
  // Bob was saved without an id, so the one made for him has to be read back before any command
  // can name him.
  const std::string bob = value("household")["people"][1]["id"];
  const auto account =
      value("add_manual_account", R"({"name":"Cash","kind":"Checking","balanceCents":0})");
  const std::string id = std::to_string(account.get<std::int64_t>());
  add_lines(account.get<std::int64_t>(), 1, "2026-03-02", -2500, "Shop", "Food");
  // The line added above is the single transaction in March, so index 0 is the one whose owner
  // changes below.
  const std::string line = std::to_string(
      value("all_transactions", R"({"from":"2026-03-01","to":"2026-03-31"})")[0]["id"]
          .get<std::int64_t>());

  struct Ask {
    std::string command, args, answer;
  };
  // The asks build on each other. Ann becomes the account's owner, then the line goes to Bob and
  // back to null, so it counts under the account's owner again. The report after the loop relies
  // on that end state, and on Ann's Food budget set here.
  const Ask asks[] = {
      {"owner_choices", "{}",
       R"([{"id":"ann","label":"Ann"},{"id":")" + bob +
           R"(","label":"Bob"},{"id":"joint","label":"Joint"}])"},
      {"set_account_owner", R"({"accountId":)" + id + R"(,"owner":"a.b"})",
       "! Pick someone in the household, or Joint."},
      {"set_account_owner", R"({"accountId":)" + id + R"(,"owner":"zed"})",
       "! That person isn't in the household."},
      {"set_account_owner", R"({"accountId":)" + id + R"(,"owner":"ann"})", "null"},
      {"set_txn_owner", R"({"id":)" + line + R"(,"owner":")" + bob + R"("})", "null"},
      {"set_txn_owner", R"({"id":)" + line + R"(,"owner":null})", "null"},
      {"set_txn_owner", R"({"id":999999,"owner":"joint"})", "! No such transaction."},
      {"set_split_owners", R"({"id":)" + line + R"(,"owners":["joint",null]})",
       "! invalid: transaction " + line + " has 0 split parts, not 2"},
      {"set_txn_private", R"({"id":)" + line + R"(,"private":true})", "null"},
      {"set_owner_budget", R"({"owner":"ann","category":"Food","monthlyCents":10000})", "null"},
      {"set_owner_budget", R"({"owner":"nobody","category":"Food"})",
       "! Choose someone in the household."},
      {"mine_yours_ours", R"({"from":"2026-03-02","to":"2026-03-01"})",
       "! The start date is after the end date."},
  };
  for (const Ask& a : asks)
    EXPECT_EQ(answer(a.command, a.args), a.answer) << a.command << " " << a.args;

  const auto report = value("mine_yours_ours", R"({"from":"2026-03-01","to":"2026-03-31"})");
  EXPECT_EQ(report["months"], 1);
  // The line of -2500 cents is reported as 2500 spent under Ann, who comes first, as in
  // owner_choices. Marking the line private does not take it out of her total or her Food budget.
  // Joint follows the two people, at index 2.
  EXPECT_EQ(report["owners"][0]["spendingCents"], 2500);
  EXPECT_EQ(report["owners"][0]["budgets"][0]["spentCents"], 2500);
  EXPECT_EQ(report["owners"][2]["id"], "joint");
}

}  // namespace
}  // namespace marlow_desktop_lib
