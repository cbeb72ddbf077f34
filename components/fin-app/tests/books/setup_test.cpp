// The getting-started check list worked out from the books, and the plain read of a setting.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"
#include "fin_app/books/setup.hpp"
#include "fin_db/flags.hpp"

namespace fin_app::testing {
namespace {

// The keys of the done steps, then the count.
std::string done(const setup::Setup& s) {
  // Two finished steps read, for example, "import,categories,2"; " complete" follows when the
  // whole list is done.
  std::string out;
  for (const auto& step : s.steps)
    if (step.done) out += step.key + ",";
  return out + std::to_string(s.done) + (s.complete ? " complete" : "");
}

using SetupTest = AppTest;

TEST_F(SetupTest, NothingDoneOnAFirstRun) {
  const auto s = fin_app::setup::setup_progress(*app);
  ASSERT_TRUE(s) << s.error().text();
  // With empty books no line lacks a category, yet the categories step is still open: it needs
  // more than the absence of uncategorised lines.
  EXPECT_EQ(
      fin_core::json::write(setup::to_json(*s)),
      R"({"steps":[)"
      R"({"key":"import","title":"Import a bank or card statement","done":false,"page":"Documents"},)"
      R"({"key":"categories","title":"Give every transaction a category","done":false,"page":"Transactions"},)"
      R"({"key":"household","title":"Tell Marlow about your household for the retirement plan",)"
      R"("done":false,"page":"Retirement"},)"
      R"({"key":"budget","title":"Set a monthly budget for a category","done":false,"page":"Overview"},)"
      R"({"key":"goal","title":"Add a savings goal","done":false,"page":"Overview"}],)"
      R"("done":0,"complete":false})");
}

TEST_F(SetupTest, StepsFollowTheBooks) {
  const auto a = account("Checking");
  // An account without any lines is enough for the import step, and with no line left to
  // categorise the second step counts as done too.
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done), "import,categories,2");
  line(a, "2026-03-01", -500, "Cafe", "Coffee");
  const auto open_line = line(a, "2026-03-02", -700, "Shop");
  // Steps are worked out anew on each call, so one line without a category reopens a step that was
  // done before.
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done), "import,1");
  ASSERT_TRUE(fin_db::flags::set_txn_category(db(), open_line, "Shopping"));
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done), "import,categories,2");

  set("household", "{}");
  set("budgets.business", R"({"monthly":{"Software":5000},"rollover":[]})");
  // An empty household object is enough for that step, but a budget for the business side alone
  // does not count.
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done), "import,categories,household,3");
  set("budgets", R"({"monthly":{},"rollover":[]})");
  // Saved budgets without a monthly amount leave the step open.
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done), "import,categories,household,3");
  set("budgets", R"({"monthly":{"Food":40000},"rollover":[]})");
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done),
            "import,categories,household,budget,4");
  set("budgets", "[");
  // Unreadable budgets fail the whole check list instead of just leaving the budget step open.
  EXPECT_EQ(outcome(fin_app::setup::setup_progress(*app), done),
            "saved budgets are unreadable: parse error at line 1, column 2: syntax error while "
            "parsing value - unexpected end of "
            "input; expected '[', '{', or a literal");
}

TEST_F(SetupTest, SettingIsItsTextOrEmpty) {
  // The brackets make an empty result and any outer spaces visible: a missing setting reads as
  // empty text, not as an error.
  EXPECT_EQ(outcome(fin_app::setup::setting(*app, "ai.mode"),
                    [](const std::string& s) { return "[" + s + "]"; }),
            "[]");
  set("ai.mode", " cloud ");
  // The text comes back untrimmed.
  EXPECT_EQ(outcome(fin_app::setup::setting(*app, "ai.mode"),
                    [](const std::string& s) { return "[" + s + "]"; }),
            "[ cloud ]");
}

}  // namespace
}  // namespace fin_app::testing
