// The budget, bills, cancel-mark and recurring commands through the dispatcher.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Sends commands with their arguments as JSON text and compares the whole answer, where a refusal
// reads as "! " and its message. `SetUp` gives each case the same small books: one account with
// spending in February and March 2026. A case is mostly one table of steps run in order on those
// books, so an answer further down depends on what the steps above it stored, and moving a step
// can change the expected text below it.
class BudgetCommands : public CommandsTest {
 protected:
  // The answer "1" is the new account's id, which the `add_lines` calls here and in the cases pass
  // on. The sums the cases rely on are Food 4000 in February and 6000 in March, and Fun 1000 in
  // March.
  void SetUp() override {
    ASSERT_EQ(
        answer("add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})"),
        "1");
    add_lines(1, 1, "2026-02-03", -4000, "Grocer", "Food");
    add_lines(1, 1, "2026-03-04", -6000, "Grocer", "Food");
    add_lines(1, 1, "2026-03-05", -1000, "Cinema", "Fun");
  }
};

TEST_F(BudgetCommands, BudgetsAreSetAndReadBack) {
  // In the last full status the total has spent 6000 + 1000 = 7000 of 10000. Food used 4000 of its
  // 5000 in February, so 1000 rolls into March and 5000 + 1000 - 6000 leaves 0. Fun still has its
  // budget of 2000, which shows that the refused call with side "home" stored nothing. A side is
  // accepted with a capital letter, and null stands for no side.
  const Step steps[] = {
      {"budget_status", R"({"day":"2026-03-10","grain":"month"})", "[]"},
      {"set_budget", R"({"category":"Food","monthlyCents":5000})", "null"},
      {"set_budget", R"({"category":"Fun","monthlyCents":2000,"side":"Business"})", "null"},
      {"set_budget", R"({"category":"*","monthlyCents":10000,"side":null})", "null"},
      {"set_budget", R"({"category":"Fun","monthlyCents":1,"side":"home"})",
       "! Unknown side \"home\"."},
      {"set_budget_rollover", R"({"category":"Food","on":true})", "null"},
      {"set_budget_rollover", R"({"category":"Tea","on":true})",
       "! Set a budget for that category first."},
      {"budget_status", R"({"day":"2026-03-10","grain":"month"})",
       R"([{"category":"Total","budgetCents":10000,"spentCents":7000,"remainingCents":3000,"rolloverCents":0,"rolls":false},)"
       R"({"category":"Food","budgetCents":5000,"spentCents":6000,"remainingCents":0,"rolloverCents":1000,"rolls":true},)"
       R"({"category":"Fun","budgetCents":2000,"spentCents":1000,"remainingCents":1000,"rolloverCents":0,"rolls":false}])"},
      {"budget_status", R"({"day":20260310,"grain":"month"})",
       "! invalid args `day` for command `budget_status`: invalid type: integer `20260310`, "
       "expected a string"},
      {"set_budget", R"({"category":"Food","monthlyCents":100000000001})",
       "! That amount is too large."},
  };
  run(steps);
}

// The fill asks for two months before March, but the books start in February, so it averages over
// one month and gives Food 4000. March itself is left out because it is still running. The picks
// that hold a negative amount are refused as a whole: "Rent" comes first in that list and is
// valid, yet no later answer shows a budget for it.
TEST_F(BudgetCommands, FillGroupsNeedsAndTheGrid) {
  // In the groups, the year's budget for Food is three months of 4000, 12000, against 4000 + 6000
  // spent. Needs and wants scale two months up to a year: Food 10000 / 2 * 12 = 60000 and Fun 1000
  // / 2 * 12 = 6000. In the grid, April's 900 for Fun has the source "set" because it was given
  // for that month, while Food falls back on its monthly budget. Eleven years are refused because
  // they make 132 months, over the 120 allowed.
  const Step steps[] = {
      {"budget_fill", R"({"day":"2026-03-20","months":2})",
       R"({"months":1,"fromMonth":"2026-02","toMonth":"2026-02","rows":[{"category":"Food","averageCents":4000,"lastMonthCents":4000,"monthsWithSpending":1,"currentCents":null}],"totalAverageCents":4000})"},
      {"apply_budget_fill", R"({"picks":[{"category":"Food","monthlyCents":4000}],"total":true})",
       "null"},
      {"apply_budget_fill", R"({"picks":[{"category":"Food"}],"total":false})",
       "! invalid args `picks` for command `apply_budget_fill`: missing field `monthlyCents`"},
      {"apply_budget_fill",
       R"({"picks":[["Rent",1],{"category":"Fun","monthlyCents":-5}],"total":false})",
       "! a budget can't be negative"},
      {"budget_groups", R"({"day":"2026-03-20"})",
       R"([{"kind":"flexible","label":"Flexible","budgetCents":4000,"spentCents":6000,"remainingCents":-2000,"rows":[{"category":"Food","kind":"flexible","guessed":true,"budgetCents":4000,"spentCents":6000,"remainingCents":-2000,"yearBudgetCents":12000,"yearSpentCents":10000}]}])"},
      {"set_budget_kind", R"({"category":"Food","kind":"non_monthly"})", "null"},
      {"set_budget_kind", R"({"category":"Food","kind":"weekly"})", "! Unknown group \"weekly\"."},
      {"set_category_need", R"({"category":"Fun","need":true})", "null"},
      {"needs_wants", R"({"day":"2026-04-02"})",
       R"({"months":2,"needsCents":6000,"wantsCents":60000,"rows":[{"category":"Food","annualCents":60000,"need":false,"guessed":true},{"category":"Fun","annualCents":6000,"need":true,"guessed":false}]})"},
      {"set_budget_months", R"({"category":"Fun","months":["2026-04"],"cents":900})", "null"},
      {"set_planned_income", R"({"category":"Pay","monthlyCents":-1})",
       "! Planned income can't be negative."},
      {"budget_grid", R"({"from":"2026-03","grain":"month","count":2})",
       R"({"grain":"month","periods":["2026-03","2026-04"],"current":0,"rows":[)"
       R"({"category":"Fun","group":"flexible","dueDay":null,"budgeted":true,"cells":[{"actualCents":1000,"plannedCents":0,"source":""},{"actualCents":0,"plannedCents":900,"source":"set"}]},)"
       R"({"category":"Food","group":"nonMonthly","dueDay":null,"budgeted":true,"cells":[{"actualCents":6000,"plannedCents":4000,"source":"budget"},{"actualCents":0,"plannedCents":4000,"source":"budget"}]}]})"},
      {"budget_grid", R"({"from":"2026","grain":"year","count":11})",
       "! Show between 1 and 120 months."},
  };
  run(steps);
}

// A request wrong in several ways is told about the first fault in the order the operation
// judges them: every argument's kind, then the operation's own checks in their order.
TEST_F(BudgetCommands, FaultsAreToldInTheOperationsOrder) {
  // Every step here is refused, so nothing is stored and the steps don't depend on each other. The
  // order differs between commands: `cash_flow` judges the date before the side, `budget_status`
  // the grain before the side, and `budget_grid` the count, then the date, then the side. A wrong
  // kind of argument goes before all of these, as with `grain` 5, which is told although `from` is
  // no date either. Moving a check inside an operation changes which message comes out here.
  const Step steps[] = {
      {"cash_flow", R"({"from":"2026-11-01","to":"2026-11-01","grain":"day","side":"sideways"})",
       "! Unknown side \"sideways\"."},
      {"cash_flow", R"({"from":"x","to":"2026-11-01","grain":"day","side":"sideways"})",
       "! not a date: x"},
      {"cash_flow", R"({"from":"x","to":"2026-11-01","grain":5})",
       "! invalid args `grain` for command `cash_flow`: invalid type: integer `5`, expected a "
       "string"},
      {"categories", R"({"day":"2026-03-01","grain":"day","income":false,"side":"sideways"})",
       "! Unknown side \"sideways\"."},
      {"budget_status", R"({"day":"2026-03-01","grain":"day","side":"sideways"})",
       "! unknown grain: day"},
      {"budget_status", R"({"day":"x","grain":"month","side":7})",
       "! invalid args `side` for command `budget_status`: invalid type: integer `7`, expected a "
       "string"},
      {"budget_fill", R"({"day":"x","months":30,"side":"sideways"})",
       "! Average over 1 to 24 months."},
      {"budget_fill", R"({"day":"x","months":3,"side":"sideways"})", "! not a date: x"},
      {"apply_budget_fill",
       R"({"picks":[{"category":"Fun","monthlyCents":-5}],"total":false,"side":"sideways"})",
       "! a budget can't be negative"},
      {"apply_budget_fill", R"({"picks":[],"total":false,"side":"sideways"})",
       "! Unknown side \"sideways\"."},
      {"set_budget_months", R"({"category":" ","months":["soon"],"cents":5,"side":"sideways"})",
       "! Choose a category."},
      {"set_budget_months", R"({"category":"Fun","months":["soon"],"cents":5,"side":"sideways"})",
       "! Unknown side \"sideways\"."},
      {"set_planned_income", R"({"category":"Pay","monthlyCents":-1,"side":"sideways"})",
       "! Planned income can't be negative."},
      {"budget_grid", R"({"from":"later","grain":"month","count":0,"side":"sideways"})",
       "! Show between 1 and 120 months."},
      {"budget_grid", R"({"from":"later","grain":"month","count":2,"side":"sideways"})",
       "! not a date: later"},
      {"budget_grid", R"({"from":"2026-03","grain":"month","count":2,"side":"sideways"})",
       "! Unknown side \"sideways\"."},
      {"all_transactions", R"({"from":"x","to":5})",
       "! invalid args `to` for command `all_transactions`: invalid type: integer `5`, expected a "
       "string"},
  };
  run(steps);
}

TEST_F(BudgetCommands, CancelMarksRecurringAndBills) {
  // Three equal payments a month apart are what the recurring step below has to find; the other
  // payees come once or twice and stay out of its answer.
  add_lines(1, 1, "2026-01-09", -1500, "Streamly", "Fun");
  add_lines(1, 1, "2026-02-09", -1500, "Streamly", "Fun");
  add_lines(1, 1, "2026-03-09", -1500, "Streamly", "Fun");
  // The mark is stored without the spaces around the payee. The next payment is expected 30 days
  // after March 9, which is April 8 and not the 9th, and the yearly sum is 12 times 1500. There
  // are no documents in these books, so matching finds no bills and renaming document 5 is
  // refused. The missing `txnId` is told before anyone asks whether document 1 exists.
  const Step steps[] = {
      {"cancel_marks", "{}", "[]"},
      {"set_cancel_mark", R"({"payee":" Streamly ","on":true})", R"(["Streamly"])"},
      {"set_cancel_mark", R"({"payee":"","on":true})", "! Choose a payment first."},
      {"recurring", R"({"from":"2026-01-01","to":"2026-03-31"})",
       R"([{"payee":"Streamly","cadence":"monthly","typicalCents":-1500,"timesSeen":3,"lastSeen":"2026-03-09","nextExpected":"2026-04-08","yearlyCents":-18000,"side":"personal","category":"Fun"}])"},
      {"recurring", R"({"from":"2026-01-01","to":"soon"})", "! not a date: soon"},
      {"match_bills", "{}", R"({"autoLinked":0,"bills":[]})"},
      {"link_bill", R"({"documentId":1})",
       "! invalid args `txnId` for command `link_bill`: command link_bill missing required key "
       "txnId"},
      {"rename_biller", R"({"documentId":5,"name":"Acme"})", "! That document isn't in the vault."},
  };
  run(steps);
}

}  // namespace
}  // namespace marlow_desktop_lib
