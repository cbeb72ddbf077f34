// The commands of smart rules, month close and the cash forecast through the dispatcher.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;
using Json = fin_core::json::Json;

// Drives the rule, month close and forecast commands by name with JSON arguments and compares the
// JSON or the "! " refusal that comes back. SetUp adds one account and insists that its id is 1,
// which the tests then pass to add_lines; if that fails, the test body does not run. Steps in a
// table share the same books and run in order, so later ones rely on the ids and the order that
// earlier ones left.
class RuleCommands : public CommandsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        answer("add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})"),
        "1");
  }
};

// Leaves out `how` and `enabled` and pads the name, so that the saved answer shows the defaults
// (contains, true) and the trimming. Id 0 asks for a new rule.
constexpr std::string_view kCoffee =
    R"({"id":0,"name":" Coffee ","when":{"merchant":{"text":"cafe"}},"then":{"category":"Coffee"}})";

TEST_F(RuleCommands, SmartRulesAreSavedMovedAndDeleted) {
  // The doubled braces are fmt's way to write one literal brace; the braces inside kCoffee are an
  // argument and stay as they are.
  const std::string save_coffee = fmt::format(R"({{"rule":{}}})", kCoffee);
  // A `hide` of false is left out of the answer. An id that isn't stored is refused, not created.
  // The split's shares add up to the full 10000 basis points, so its unknown side is what gets
  // refused.
  const Step steps[] = {
      {"smart_rules", "{}", "[]"},
      {"save_smart_rule", save_coffee,
       R"({"id":1,"name":"Coffee","enabled":true,"when":{"merchant":{"how":"contains","text":"cafe"}},"then":{"category":"Coffee"},"summary":"When merchant contains \"cafe\": file under Coffee"})"},
      {"save_smart_rule",
       R"({"rule":{"id":0,"name":"Fuel","when":{"merchant":{"how":"startsWith","text":"shell"},"direction":"out"},"then":{"addTags":["car"],"hide":false}}})",
       R"({"id":2,"name":"Fuel","enabled":true,"when":{"merchant":{"how":"startsWith","text":"shell"},"direction":"out"},"then":{"addTags":["car"]},"summary":"When merchant starts with \"shell\", money out: tag car"})"},
      // Saving id 1 again replaces it in its place.
      {"save_smart_rule",
       R"({"rule":{"id":1,"name":"Cafes","enabled":false,"when":{"merchant":{"text":"cafe"}},"then":{"category":"Coffee"}}})",
       R"({"id":1,"name":"Cafes","enabled":false,"when":{"merchant":{"how":"contains","text":"cafe"}},"then":{"category":"Coffee"},"summary":"When merchant contains \"cafe\": file under Coffee"})"},
      {"save_smart_rule",
       R"({"rule":{"id":7,"when":{"merchant":{"text":"x"}},"then":{"hide":true}}})",
       "! That rule no longer exists."},
      {"save_smart_rule", R"({"rule":{"id":0}})", "! Add at least one condition."},
      {"save_smart_rule",
       R"({"rule":{"id":0,"when":{"direction":"in"},"then":{"split":[{"category":"A","basisPoints":5000},{"category":"B","basisPoints":5000,"side":"home"}]}}})",
       "! Unknown side \"home\"."},
      {"save_smart_rule", R"({"rule":{"name":"No id"}})",
       "! invalid args `rule` for command `save_smart_rule`: missing field `id`"},
      {"move_smart_rule", R"({"id":1,"up":true})", "null"},
      {"move_smart_rule", R"({"id":9,"up":true})", "! That rule no longer exists."},
  };
  run(steps);
  auto ids = [&] {
    std::vector<std::int64_t> out;
    for (const auto& row : value("smart_rules")) out.push_back(row["id"].get<std::int64_t>());
    return out;
  };
  // Saving rule 1 again kept its place, and moving the first rule up was accepted without changing
  // anything.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(answer("move_smart_rule", R"({"id":1,"up":false})"), "null");
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{2, 1}));
  // A deleted rule is gone for good: deleting it again or applying it is refused.
  const Step deleting[] = {
      {"delete_smart_rule", R"({"id":2})", "null"},
      {"delete_smart_rule", R"({"id":2})", "! That rule no longer exists."},
      {"apply_smart_rule", R"({"id":2})", "! That rule no longer exists."},
  };
  run(deleting);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1}));
}

TEST_F(RuleCommands, PreviewListsTwoHundredAndApplyChangesOpenMonthsOnly) {
  add_lines(1, 250, "2025-01-01", -450, "Corner Cafe");
  // These don't contain "cafe", so they must not show in the matched count.
  add_lines(1, 3, "2025-01-01", -450, "Book Shop");
  // January has to be closed before the preview, which then counts its lines apart: 250 matched,
  // 31 closed, 250 - 31 = 219 to change.
  ASSERT_EQ(value("close_month", R"({"month":"2025-01"})")["closed"], true);
  const auto preview = value("preview_smart_rule", fmt::format(R"({{"rule":{}}})", kCoffee));
  EXPECT_EQ(preview["matched"], 250);
  EXPECT_EQ(preview["wouldChange"], 219);
  EXPECT_EQ(preview["closed"], 31);
  // Only the list is cut at 200; the counts above cover every match. The newest line comes first,
  // hence id 250 below.
  ASSERT_EQ(preview["lines"].size(), 200u);
  EXPECT_EQ(
      preview["lines"][0],
      Json::parse(
          R"({"id":250,"day":"2025-09-07","payee":"Corner Cafe","amountCents":-450,"account":"Everyday","changes":["Category: Uncategorized → Coffee"]})"))
      << preview["lines"][0];
  EXPECT_EQ(answer("smart_rules"), "[]");  // a preview stores nothing
  EXPECT_EQ(answer("preview_smart_rule", R"({"rule":{"id":0}})"), "! Add at least one condition.");

  // A rule that is switched off still applies when asked to, and stays off.
  const auto saved = value(
      "save_smart_rule",
      R"({"rule":{"id":0,"enabled":false,"when":{"merchant":{"text":"cafe"}},"then":{"category":"Coffee"}}})");
  // Applying answers the number of lines changed, the same 219 that the preview promised.
  EXPECT_EQ(answer("apply_smart_rule", fmt::format(R"({{"id":{}}})", saved["id"].get<int>())),
            "219");
  EXPECT_EQ(value("smart_rules")[0]["enabled"], false);
  // January was closed, so its matching lines must not have taken the rule's category.
  const auto january = value("all_transactions", R"({"from":"2025-01-01","to":"2025-01-31"})");
  for (const auto& row : january) EXPECT_NE(row["category"], "Coffee") << row;
}

TEST_F(RuleCommands, MonthCloseAndForecast) {
  // 28 lines fill February 2026, one a day; at 1000 cents each the spending is 28000, given as a
  // positive amount.
  add_lines(1, 28, "2026-02-01", -1000, "Corner Shop", "Groceries");
  const auto check = value("month_close_check", R"({"month":" 2026-02 "})");
  EXPECT_EQ(check["month"], "2026-02");
  EXPECT_EQ(check["closed"], false);
  EXPECT_EQ(check["finished"], true);
  EXPECT_EQ(check["spendingCents"], 28000);
  EXPECT_EQ(check["count"], 28);
  // 0 and 61 lie just outside the accepted range of months; the last check of this test asks for
  // 60, its upper end.
  const Step steps[] = {
      {"month_close_check", R"({"month":"2026/02"})", "! Use a month like 2026-10."},
      {"close_month", R"({"month":"2026-03"})", "! That month isn't over yet."},
      {"close_month", R"({"month":"Feb"})", "! Use a month like 2026-10."},
      {"close_month", R"({"month":2})",
       "! invalid args `month` for command `close_month`: invalid type: integer `2`, expected a "
       "string"},
      {"forecast", R"({"months":0})", "! Choose between 1 and 60 months."},
      {"forecast", R"({"months":61})", "! Choose between 1 and 60 months."},
  };
  run(steps);
  EXPECT_EQ(value("close_month", R"({"month":"2026-02"})")["closed"], true);
  // Closing a closed month is no error and answers the same state.
  EXPECT_EQ(value("close_month", R"({"month":"2026-02"})")["closed"], true);
  EXPECT_EQ(answer("set_hidden", R"({"id":3,"hidden":true})"),
            "! February 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(value("reopen_month", R"({"month":"2026-02"})")["closed"], false);
  EXPECT_EQ(answer("set_hidden", R"({"id":3,"hidden":true})"), "null");

  const auto forecast = value("forecast", R"({"months":3})");
  // ASSERT, because the next check reads the first entry. The forecast starts with March, the
  // month that could not be closed yet.
  ASSERT_EQ(forecast["months"].size(), 3u) << forecast;
  EXPECT_EQ(forecast["months"][0]["month"], "2026-03");
  EXPECT_TRUE(forecast.contains("startBalanceCents"));
  EXPECT_TRUE(value("forecast", R"({"months":60})")["months"].size() == 60u);
}

}  // namespace
}  // namespace marlow_desktop_lib
