// The business books' commands through the dispatcher, JSON in and out.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Runs the business side of the books through JSON commands: tax lines, estimated payments, moving
// lines between sides, and the estimates drawn from a saved household. The cases start without an
// account and add what they need, so ids count up from 1 in the order of the steps and later steps
// name them directly. Most answers are compared as whole text; the quarterly estimate is taken
// apart field by field.
class BusinessCommands : public CommandsTest {};

TEST_F(BusinessCommands, TheSwitchScheduleCAndAFoundPayment) {
  const Step steps[] = {
      {"business_enabled", "{}", "false"},
      {"set_business_enabled", R"({"on":true})", "null"},
      {"business_enabled", "{}", "true"},
      {"add_manual_account", R"({"name":"Studio","kind":"Checking","balanceCents":0})", "1"},
      {"set_account_side", R"({"accountId":1,"side":"business"})", "null"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-01-20","cents":300000,"payee":"Client","category":"Consulting","note":""})",
       "1"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-02-03","cents":-4200,"payee":"Adobe","category":"Software","note":""})",
       "2"},
      // Filed under "Taxes" by the built-in merchant guess: not a tax-payment category.
      {"add_transaction",
       R"({"accountId":1,"day":"2026-03-10","cents":-120000,"payee":"IRS USATAXPYMT","category":null,"note":""})",
       "3"},
      {"schedule_c", R"({"year":2026})",
       R"({"year":2026,"grossReceiptsCents":300000,"income":[{"category":"Consulting","cents":300000}],)"
       R"("lines":[{"line":"18","label":"Office expense","cents":4200,"deductibleCents":4200,"categories":[{"category":"Software","cents":4200}]},)"
       R"({"line":"23","label":"Taxes and licenses","cents":120000,"deductibleCents":120000,"categories":[{"category":"Taxes","cents":120000}]}],)"
       R"("expensesCents":124200,"netProfitCents":175800})"},
      {"set_schedule_c_line", R"({"category":"Software","line":"27a"})", "null"},
      {"set_schedule_c_line", R"({"category":"Software","line":"19"})",
       "! There is no Schedule C line 19."},
      {"set_schedule_c_line", R"({"category":"Software"})", "null"},
      {"found_estimated_payments", R"({"year":2026})",
       R"([{"txnId":3,"day":"2026-03-10","payee":"IRS USATAXPYMT","cents":120000,"kind":"federal"}])"},
      {"add_estimated_payment",
       R"({"year":2026,"day":"2026-03-10","cents":120000,"kind":"federal","txnId":3})",
       R"({"id":1,"year":2026,"day":"2026-03-10","cents":120000,"kind":"federal","txnId":3})"},
      {"add_estimated_payment", R"({"year":2026,"day":"2026-03-10","cents":0,"kind":"federal"})",
       "! Enter what was paid, more than zero."},
      {"add_estimated_payment", R"({"year":2026,"day":"2026-06-15","cents":5000,"kind":"local"})",
       "! A payment is federal or state, not local."},
      {"add_estimated_payment", R"({"year":2026,"day":"2026-06-15","cents":5000,"kind":"State"})",
       R"({"id":2,"year":2026,"day":"2026-06-15","cents":5000,"kind":"state","txnId":null})"},
      {"found_estimated_payments", R"({"year":2026})", "[]"},
      // The paid line is now filed under "Estimated tax", which Schedule C leaves out.
      {"schedule_c", R"({"year":2026})",
       R"({"year":2026,"grossReceiptsCents":300000,"income":[{"category":"Consulting","cents":300000}],)"
       R"("lines":[{"line":"18","label":"Office expense","cents":4200,"deductibleCents":4200,"categories":[{"category":"Software","cents":4200}]}],)"
       R"("expensesCents":4200,"netProfitCents":295800})"},
      {"estimated_payments", R"({"year":2026})",
       R"([{"id":1,"year":2026,"day":"2026-03-10","cents":120000,"kind":"federal","txnId":3},)"
       R"({"id":2,"year":2026,"day":"2026-06-15","cents":5000,"kind":"state","txnId":null}])"},
      {"remove_estimated_payment", R"({"id":1})", "null"},
      {"remove_estimated_payment", R"({"id":1})", "! That payment isn't recorded."},
      {"estimated_payments", R"({"year":2025})", "[]"},
      {"set_business_enabled", R"({"on":false})", "null"},
      {"business_enabled", "{}", "false"},
  };
  run(steps);
  EXPECT_EQ(value("schedule_c_lines").size(), 17u);
  // Compared as text, so the order of the lines and of the keys in them counts, which the size
  // above says nothing about.
  EXPECT_TRUE(
      answer("schedule_c_lines")
          .starts_with(
              R"([{"line":"8","label":"Advertising"},{"line":"9","label":"Car and truck expenses"},)"));
}

TEST_F(BusinessCommands, RememberingAMoveAnswersHowManyOtherLinesFollowed) {
  // The two payees differ just in capital letters and still count as the same one. The answer is 1
  // and not 2 because the line named in the call is left out of the number. Clearing the side with
  // an empty text is remembered in the same way, so the other line follows back.
  const Step steps[] = {
      {"add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})", "1"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-02-03","cents":-4200,"payee":"Figma Design","category":"Software","note":""})",
       "1"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-03-03","cents":-4200,"payee":"FIGMA DESIGN","category":"Software","note":""})",
       "2"},
      {"set_txn_side", R"({"id":1,"side":"business","remember":true})", "1"},
      {"set_txn_side", R"({"id":1,"side":"","remember":true})", "1"},
  };
  run(steps);
}

TEST_F(BusinessCommands, TheQuarterlyEstimateAndTheWithholdingCheckOfTheSavedHousehold) {
  // Taxable wages are the salary less its contribution, 10000000 - 500000 = 9500000. Nothing is
  // entered as withheld, so the difference is the whole estimate with a minus sign, and the salary
  // is listed under `missing`. The steps after that give the business one receipt of 1480000 and
  // one state payment, which the estimate below picks up.
  const Step steps[] = {
      {"save_household",
       R"({"household":{"people":[{"id":"ann","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],)"
       R"("streams":[{"label":"Acme salary","person":0,"annualCents":10000000,"contributionCents":500000}],)"
       R"("filing":"single","state":"TX","spendingCents":5000000,"cashCents":1,"taxableCents":2,)"
       R"("traditionalCents":3,"rothCents":4}})",
       "null"},
      {"withholding_check", "{}",
       R"({"taxableWagesCents":9500000,"federal":{"estimatedCents":1207000,"withheldCents":0,"differenceCents":-1207000},)"
       R"("state":{"estimatedCents":0,"withheldCents":0,"differenceCents":0},"missing":["Acme salary"],"stateIsEstimate":false})"},
      {"add_manual_account", R"({"name":"Studio","kind":"Checking","balanceCents":0})", "1"},
      {"set_account_side", R"({"accountId":1,"side":"business"})", "null"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-02-10","cents":1480000,"payee":"Client","category":"Consulting","note":""})",
       "1"},
      {"add_estimated_payment", R"({"year":2026,"day":"2026-03-01","cents":5000,"kind":"state"})",
       R"({"id":1,"year":2026,"day":"2026-03-01","cents":5000,"kind":"state","txnId":null})"},
  };
  run(steps);
  // Asked after the table, since the profit, the wages and the paid amount all come from what its
  // steps stored.
  const auto estimate = value("quarterly_estimate");
  EXPECT_EQ(estimate["year"], 2026);
  // January 31, February 28 and 15 days of March: the count starts with the year and not with the
  // first business line, which is from February 10.
  EXPECT_EQ(estimate["daysCounted"], 74);
  EXPECT_EQ(estimate["profitSoFarCents"], 1480000);
  // 14,800 dollars in 74 days is 73,000 dollars a year.
  EXPECT_EQ(estimate["fromTransactions"]["profitCents"], 7300000);
  EXPECT_EQ(estimate["fromPlan"], nullptr);
  // The same figure as in the withholding check, so the contribution is taken off here too.
  EXPECT_EQ(estimate["wagesCents"], 9500000);
  // The first due date after the 15th of March, and so payment 1 of the year.
  EXPECT_EQ(estimate["nextDue"], "2026-04-15");
  EXPECT_EQ(estimate["nextPayment"], 1);
  // The one payment recorded above, which was entered as a state payment.
  EXPECT_EQ(estimate["paidStateCents"], 5000);
  EXPECT_EQ(estimate["withheldFederalCents"], nullptr);  // the salary has no withholding entry
  EXPECT_EQ(estimate["priorYear"], nullptr);
  EXPECT_EQ(estimate["safeHarborRate"], nullptr);
  // Joins the names of the fields with a space after each, hence the space at the end of the
  // expected text. The parsed object gives them in alphabetical order, so this checks which fields
  // there are and not how the answer orders them; a new field has to be added here.
  const auto keys = [](const fin_core::json::Json& object) {
    std::string out;
    for (const auto& [key, item] : object.items()) out += key + " ";
    return out;
  };
  EXPECT_EQ(keys(estimate),
            "daysCounted fromPlan fromTransactions nextDue nextPayment paidFederalCents "
            "paidStateCents priorYear profitSoFarCents safeHarborRate stateIsEstimate "
            "wagesCents withheldFederalCents year ");
  // Looks at the raw text for the order as written: `year` comes first here, though it is last in
  // the sorted list above.
  EXPECT_TRUE(answer("quarterly_estimate").starts_with(R"({"year":2026,"daysCounted":74,)"));
}

}  // namespace
}  // namespace marlow_desktop_lib
