// The plan and scenario commands and the viewed plan's simulations through the dispatcher.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

class ScenarioCommands : public CommandsTest {};

TEST_F(ScenarioCommands, PlansTheViewedPlanAndMakePlan) {
  // The rows share one set of books and run in order, so each depends on those before it. The
  // refused "move WEST" uses up no id, which is why the copy gets 2. That name clashes because
  // case is ignored, and the spaces around the first name are trimmed. Ids -3 and "3" fail while
  // the arguments are read; 3 is well formed and fails only because no such scenario exists.
  // Leaving "plan" out means the same as null: back to the base plan.
  const Step steps[] = {
      {"viewed_plan", "{}", R"({"id":null,"name":"Base plan"})"},
      {"new_plan", R"({"name":"  Move west "})",
       R"({"id":1,"name":"Move west","changes":[],"descriptions":[],"updated":"2026-03-15"})"},
      {"viewed_plan", "{}", R"({"id":1,"name":"Move west"})"},
      {"new_plan", R"({"name":"move WEST"})", "! A plan with that name already exists."},
      {"duplicate_scenario", R"({"id":1})",
       R"({"id":2,"name":"Move west copy","changes":[],"descriptions":[],"updated":"2026-03-15"})"},
      {"move_scenario", R"({"id":2,"by":1.5})",
       "! invalid args `by` for command `move_scenario`: invalid type: floating point `1.5`, "
       "expected i32"},
      {"delete_scenario", R"({"id":-3})",
       "! invalid args `id` for command `delete_scenario`: invalid value: integer `-3`, expected "
       "u32"},
      {"delete_scenario", R"({"id":"3"})",
       "! invalid args `id` for command `delete_scenario`: invalid type: string \"3\", expected "
       "u32"},
      {"delete_scenario", R"({"id":3})", "! That scenario no longer exists."},
      {"rename_scenario", R"({"id":2,"name":"East"})",
       R"({"id":2,"name":"East","changes":[],"descriptions":[],"updated":"2026-03-15"})"},
      {"set_active_plan", R"({"plan":9})", "! That plan no longer exists."},
      {"set_active_plan", R"({})", "null"},
      {"viewed_plan", "{}", R"({"id":null,"name":"Base plan"})"},
      {"set_active_plan", R"({"plan":null})", "null"},
      {"set_active_plan", R"({"plan":1})", "null"},
      {"undoable_plan", "{}", "null"},
      {"undo_make_plan", "{}", "! There is nothing to undo."},
      {"save_scenario", R"({"changes":[]})",
       "! invalid args `name` for command `save_scenario`: command save_scenario missing required "
       "key name"},
      {"save_scenario", R"({"name":"x","changes":[]})",
       "! There is nothing to save: this what-if changes nothing."},
      {"save_scenario", R"({"name":"x","changes":[{"kind":"spending"}]})",
       "! missing field `cents`"},
      {"item_states", R"({"plan":1,"key":"sync.device","list":"x"})",
       "! Those items are the same in every plan."},
      {"item_states", R"({"plan":1,"key":"household","list":"events"})", "{}"},
      {"use_in_base", R"({"plan":1,"key":"business_enabled","list":"","id":"a"})",
       "! Those items are the same in every plan."},
  };
  // Afterwards plan 1, "Move west", is viewed, plan 2 is "East", and there is nothing to undo. The
  // rest of the test counts on all three.
  run(steps);

  // With "Move west" viewed, the household saved goes into it; the base keeps its spending.
  auto h = value("household");
  // Read while plan 1 is viewed, but that plan has no changes yet, so this is also the base plan's
  // figure. It is compared again after the undo.
  const auto base_spending = h["spendingCents"];
  // This is $60,000.50 in cents. The odd 50 cents show that the exact amount is stored, although
  // the description below gives whole dollars.
  h["spendingCents"] = 6'000'050;
  EXPECT_EQ(answer("save_household", R"({"household":)" + h.dump() + "}"), "null");
  EXPECT_EQ(value("household")["spendingCents"], 6'000'050);
  // Column 0 is the base plan and column 1 the only id asked for. "Base $90,000" in the
  // description shows that the save left the base alone.
  const auto compared = value("compare_scenarios", R"({"ids":[1],"runs":20})");
  EXPECT_EQ(compared["columns"][1]["descriptions"][0], "Spending $60,000 a year (Base $90,000)");
  const auto cards = value("plan_cards", R"({"runs":20})");
  // One card for the base plan, then one for each of the two saved plans in order, so index 1 is
  // the viewed plan. Its lower spending must give it another chance of success than the base.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_TRUE(cards[1]["viewing"].get<bool>());
  EXPECT_NE(cards[0]["successRate"], cards[1]["successRate"]);

  // Making the plan copies its spending into the base and keeps what was there under the plan's
  // name. The undo brings the old figure back and works once: after it there is nothing to undo
  // again.
  const auto made = value("make_plan", R"({"id":1})");
  EXPECT_EQ(made["spendingCents"], 6'000'050);
  EXPECT_EQ(answer("undoable_plan"), R"("Move west")");
  EXPECT_EQ(value("undo_make_plan")["spendingCents"], base_spending);
  EXPECT_EQ(answer("undoable_plan"), "null");
  // The base plan is not in this list, only the saved ones. An id that no person has is no error:
  // it counts as included and unchanged in each plan.
  EXPECT_EQ(answer("item_plans", R"({"key":"household","list":"people","id":"nobody"})"),
            R"([{"plan":1,"name":"Move west","included":true,"changed":false},)"
            R"({"plan":2,"name":"East","included":true,"changed":false}])");
  // "include" is the full list of plans that keep the item, not an addition: plan 1 is missing
  // from [2], so it turns to false, while plan 2 stays as it was.
  EXPECT_EQ(answer("set_item_plans",
                   R"({"key":"household","list":"people","id":"nobody","include":[2]})"),
            R"([{"plan":1,"name":"Move west","included":false,"changed":false},)"
            R"({"plan":2,"name":"East","included":true,"changed":false}])");
  // Deleting the viewed plan returns to the base plan.
  EXPECT_EQ(answer("delete_scenario", R"({"id":1})"), "null");
  EXPECT_EQ(answer("viewed_plan"), R"({"id":null,"name":"Base plan"})");
}

TEST_F(ScenarioCommands, SimulationsOfTheViewedPlan) {
  // A count outside the range is moved to the nearest end, 3 up to 10 and 100000 down to 5000, and
  // not refused. Only a missing count is an error here, while simulated_futures falls back on a
  // default of its own.
  const auto plan = value("run_plan", R"({"runs":3})");
  EXPECT_EQ(plan["runs"], 10);
  EXPECT_EQ(value("run_plan", R"({"runs":100000})")["runs"], 5000);
  EXPECT_EQ(
      answer("run_plan"),
      "! invalid args `runs` for command `run_plan`: command run_plan missing required key runs");
  const auto futures = value("simulated_futures");
  EXPECT_EQ(futures["example"], true);
  EXPECT_EQ(futures["runs"], 500);
  EXPECT_EQ(futures["seed"], 20260101u);
  EXPECT_EQ(futures["defaultRuns"], 500);
  // Future k of the list is future k told in full, with the same default runs and seed.
  const auto worst = futures["futures"][futures["worst"].get<std::size_t>()];
  // "worst" is a position in the list, whereas this command wants the future's own number, so the
  // number is read from the entry. Those numbers start at 1, which is why 0 is refused below.
  const auto told = value("simulated_future", R"({"trial":)" + worst["trial"].dump() + "}");
  EXPECT_EQ(told["summary"], worst);
  EXPECT_EQ(answer("simulated_future", R"({"trial":0})"),
            "! There is no simulated future number 0.");
  const auto summary = value("plan_summary");
  EXPECT_EQ(summary["example"], true);
  // rfind with position 0 can only match at the very start, so this checks how the sentence
  // begins.
  EXPECT_EQ(summary["sentence"].get<std::string>().rfind("Example plan: ", 0), 0u);
  // The summary runs 300 futures: the count the page sends for the plan's card and its own run,
  // so the three show one chance of success.
  EXPECT_EQ(summary["successRate"], value("run_plan", R"({"runs":300})")["successRate"]);
  // Card 0 is the base plan, which is also the viewed one here, as no plan has been made yet in
  // this test.
  EXPECT_EQ(summary["successRate"], value("plan_cards", R"({"runs":300})")[0]["successRate"]);
  // From here to the tax plan search the checks are on the shape of each answer, a row count or a
  // field that must be there. The figures themselves are left open, so a change to the model does
  // not break them.
  EXPECT_EQ(value("stress_test")["rows"].size(), 5u);
  EXPECT_TRUE(value("backtest", R"({"stockShare":0.6})").contains("successRate"));
  EXPECT_EQ(value("backtest_compare", R"({"shares":[0.2,0.8]})").size(), 2u);
  EXPECT_EQ(value("bootstrap", R"({"stockShare":0.6,"blockYears":5,"runs":20})")["runs"], 20);
  EXPECT_TRUE(value("safe_spend", R"({"target":0.9})").contains("spendingCents"));
  EXPECT_TRUE(value("ss_explore").contains("rows"));
  EXPECT_FALSE(value("roth_explore", R"({"untilAge":75})").empty());
  EXPECT_TRUE(value("tax_plan_search", R"({"untilAge":75})").contains("tried"));
  // No ids is an error, although the comparison always has a base column it could show.
  EXPECT_EQ(answer("compare_scenarios", R"({"ids":[],"runs":10})"),
            "! Choose at least one scenario to compare.");
  // A viewed plan whose household fails its check answers that check from every simulation.
  EXPECT_EQ(answer("new_plan", R"({"name":"Empty"})").substr(0, 7), R"({"id":1)");
  auto h = value("household");
  h["spendingCents"] = -1;
  const std::string refusal = answer("save_household", R"({"household":)" + h.dump() + "}");
  // Only the "! " mark is checked, so the wording of the refusal may change without breaking this
  // test.
  ASSERT_EQ(refusal.substr(0, 2), "! ");
}

}  // namespace
}  // namespace marlow_desktop_lib
