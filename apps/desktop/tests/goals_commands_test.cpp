// The goals, returns, debts, holdings and student-loan commands through the dispatcher: their
// keys, records and answers as the page sends and reads them.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// A class of its own, so that these tests are reported under their own suite name.
class GoalsCommands : public CommandsTest {};

TEST_F(GoalsCommands, GoalsByNameWithLinkedAccounts) {
  // The account must exist first: the goal below links to id 1, which this answer confirms.
  EXPECT_EQ(answer("add_manual_account",
                   R"({"name":"Rainy day","kind":"Savings","balanceCents":250000})"),
            "1");
  const Step steps[] = {
      {"goals", "{}", "[]"},
      {"set_goal", R"({"goal":{"name":"x","targetCents":0,"savedCents":0,"byDate":"2027-01-01"}})",
       "! The target must be more than zero."},
      {"set_goal",
       R"({"goal":{"name":"Fund","targetCents":1000000,"savedCents":0,"byDate":"2026-09-15",)"
       R"("links":[{"accountId":1,"cents":null}]}})",
       "null"},
      {"remove_goal", R"({"name":"Car"})", "! No such goal."},
  };
  run(steps);
  const auto rows = value("goals");
  ASSERT_EQ(rows.size(), 1u);
  // The goal was sent with nothing saved; a link whose cents are null counts the account's whole
  // balance. That gives 250000 of 1000000, or 25 percent, and from the clock's March 15 to
  // September 15 are 6 months.
  EXPECT_EQ(rows[0]["savedCents"], 250000);
  EXPECT_EQ(rows[0]["percent"], 25);
  EXPECT_EQ(rows[0]["monthsLeft"], 6);
  EXPECT_EQ(rows[0]["status"], "unknown");
  EXPECT_EQ(rows[0]["linkedAccounts"], nlohmann::json::array({"Rainy day"}));
  EXPECT_EQ(rows[0]["id"].get<std::string>().size(), 12u);
  // The goal was saved as "Fund", so removal by name ignores letter case.
  EXPECT_EQ(answer("remove_goal", R"({"name":"fund"})"), "null");
  EXPECT_EQ(answer("goals"), "[]");
}

TEST_F(GoalsCommands, PortfolioYearsTakeAnObjectAndRemoveTakesAYear) {
  EXPECT_EQ(answer("yearly_returns"),
            R"({"years":[],"yoursTotal":null,"sp500Total":null,"dataThrough":2025})");
  // Setting a year takes a record under `year`, so a bare number is refused, while removing takes
  // just that number. `rfind` with position 0 tests only the start of the message, leaving the
  // rest of the wording open.
  EXPECT_EQ(answer("set_portfolio_year", R"({"year":2027})").rfind("! invalid args `year`", 0), 0u);
  EXPECT_EQ(answer("set_portfolio_year", R"({"year":{"year":2027,"endCents":1,"addedCents":0}})"),
            "! Choose a year from 1900 to 2026.");
  const auto report = value(
      "set_portfolio_year",
      R"({"year":{"year":2020,"startCents":10000000,"endCents":11500000,"addedCents":500000}})");
  // Gain is the end less the start less what was added: 11500000 - 10000000 - 500000 = 1000000.
  EXPECT_EQ(report["years"][0]["gainCents"], 1000000);
  // Checks only that rates are present, so the test does not depend on the market figures
  // themselves.
  EXPECT_TRUE(report["years"][0]["sp500Rate"].is_number());
  EXPECT_TRUE(report["yoursTotal"].is_number());
  EXPECT_EQ(value("remove_portfolio_year", R"({"year":2020})")["years"], nlohmann::json::array());
}

TEST_F(GoalsCommands, DebtsAndTheirPayoffs) {
  // The refused debt leaves nothing behind: the next one still gets id 1. The terms are then
  // changed by name, not by id.
  const Step steps[] = {
      {"add_debt",
       R"({"debt":{"name":"Home mortgage","kind":"Mortgage","owedCents":100000000001,)"
       R"("aprBp":650,"paymentCents":0}})",
       "! That amount is too large."},
      {"add_debt",
       R"({"debt":{"name":"Home mortgage","kind":"Mortgage","owedCents":30000000,)"
       R"("aprBp":650,"paymentCents":0,"termMonths":360}})",
       "1"},
      {"set_debt_terms", R"({"name":"Home mortgage","aprBp":600,"minCents":200000})", "null"},
      {"debt_plan", R"({"extraCents":-1})", "! The extra payment can't be negative."},
  };
  run(steps);
  const auto plan = value("debt_plan", R"({"extraCents":0})");
  ASSERT_EQ(plan["debts"].size(), 1u);
  // The term comes from `add_debt` and the minimum from `set_debt_terms`, so changing the terms
  // keeps the fields it was not given.
  EXPECT_EQ(plan["debts"][0]["termMonths"], 360);
  EXPECT_EQ(plan["debts"][0]["minCents"], 200000);
  // With one debt and no extra payment there is nothing to move between debts, so both plans must
  // be equal.
  EXPECT_EQ(plan["avalanche"], plan["minimumsOnly"]);
  EXPECT_EQ(plan["avalanche"]["order"][0]["name"], "Home mortgage");
  // A debt is stored as an account, so it shows up in that list too.
  EXPECT_TRUE(value("accounts").size() == 1);
}

TEST_F(GoalsCommands, HoldingsCheckupAndStudentLoans) {
  // The order matters for the checkup: it is refused while there are no holdings, and
  // `save_holdings` then supplies the one that the check after the table adds up.
  const Step steps[] = {
      {"holdings", "{}", "[]"},
      {"investment_checkup", R"({"risk":"reckless"})",
       "! invalid args `risk` for command `investment_checkup`: unknown variant `reckless`, "
       "expected one of `conservative`, `moderate`, `aggressive`"},
      {"investment_checkup", R"({"risk":"moderate"})", "! Add at least one holding."},
      {"save_holdings",
       R"({"holdings":[{"name":"Index","valueCents":100000,"class":"stock",)"
       R"("expenseBp":4,"singleStock":false}]})",
       "null"},
      {"add_holding", R"({"name":"Car","kind":"Vehicle","valueCents":-1})",
       "! A value can't be negative. Debts go in as loans or cards."},
      {"suggest_allocation", R"({"yearlySavingsCents":-1})", "! Savings can't be negative."},
      {"student_loans_view", "{}", "[]"},
      {"student_loan_candidates", "{}", "[]"},
  };
  run(steps);
  EXPECT_EQ(value("investment_checkup", R"({"risk":"moderate"})")["totalCents"], 100000);
  EXPECT_EQ(
      answer("add_debt", R"({"debt":{"name":"Federal","kind":"student loan","owedCents":900000,)"
                         R"("aprBp":500,"paymentCents":10000}})"),
      "1");
  // The debt's kind makes it a candidate. Its owed amount and rate return under other keys, and
  // `monthsLeft` is null because no term was sent.
  EXPECT_EQ(answer("student_loan_candidates"),
            R"([{"name":"Federal","balanceCents":900000,"rateBp":500,"paymentCents":10000,)"
            R"("monthsLeft":null}])");
}

}  // namespace
}  // namespace marlow_desktop_lib
