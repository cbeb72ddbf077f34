// Last year's tax facts and the suggested yearly addition to the portfolio from the books.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/business/prior_year_tax.hpp"

namespace {

using fin_app::testing::AppTest;
namespace pyt = fin_app::prior_year_tax;
using fin_plan::quarterly::PriorYearTax;

class PriorYearTaxTest : public AppTest {};

TEST_F(PriorYearTaxTest, StoredReadAndCleared) {
  // With nothing stored, read gives nullopt, while a saved 0 and 0 comes back as a real answer.
  EXPECT_EQ(pyt::read(*app), std::nullopt);
  ASSERT_TRUE(pyt::set(*app, PriorYearTax{0, 0}));
  EXPECT_EQ(pyt::read(*app), (PriorYearTax{0, 0}));
  EXPECT_EQ(pyt::set(*app, PriorYearTax{-1, 5}).error().text(),
            "Enter last year's total tax and AGI as amounts of zero or more.");
  // The refused -1 was turned away before any write, so the earlier pair of zeros is still stored.
  EXPECT_EQ(setting("prior_year_tax"), R"({"totalTaxCents":0,"agiCents":0})");
  ASSERT_TRUE(pyt::set(*app, std::nullopt));
  // Clearing stores a JSON null under the key, and read treats that as no facts.
  EXPECT_EQ(setting("prior_year_tax"), "null");
  EXPECT_EQ(pyt::read(*app), std::nullopt);
  // Broken JSON and an object without agiCents both read as absent, so a damaged setting gives no
  // error here.
  for (const char* unreadable : {"{", R"({"totalTaxCents":1})"}) {
    set("prior_year_tax", unreadable);
    EXPECT_EQ(pyt::read(*app), std::nullopt) << unreadable;
  }
}

TEST_F(PriorYearTaxTest, SuggestedAdditionFromTheBooks) {
  const auto brokerage = account("Broker", "investment");
  const auto k401 = account("Work plan", "retirement");
  const auto checking = account("Checking", "checking");
  const auto closed = account("Old IRA", "retirement");
  // The first and last days of the year both count, and the category word matches in any letter
  // case.
  line(brokerage, "2026-01-01", 50'000, "In", "TRANSFER");
  line(k401, "2026-12-31", 20'000, "Payroll", "401k Contribution");
  line(brokerage, "2026-05-01", 7, "In", "Transfers");  // not the exact word
  line(checking, "2026-05-01", 9, "Out", "transfer");   // not an investment account
  line(brokerage, "2026-05-01", 11, "In");              // no category
  line(brokerage, "2027-01-01", 13, "In", "transfer");  // next year
  line(k401, "2026-06-01", -3'000, "Out", "Transfer");  // money out counts against it
  line(closed, "2026-06-01", 17, "In", "transfer");
  ASSERT_EQ(sql(("UPDATE account SET closed = 1 WHERE id = " + std::to_string(closed)).c_str()),
            "");
  auto sum = pyt::suggested_added(*app, 2026);
  ASSERT_TRUE(sum) << sum.error().text();
  // 50,000 + 20,000 - 3,000 = 67,000. The excluded lines carry small odd amounts, so one counted
  // by mistake would show in the total.
  EXPECT_EQ(*sum, 67'000);
  EXPECT_EQ(pyt::suggested_added(*app, 99999).error().text(), "Choose a real year.");
}

}  // namespace
