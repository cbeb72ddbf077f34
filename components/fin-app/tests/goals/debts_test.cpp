// Debts: adding one with its terms, the saved terms, the payoff comparison and the mortgage
// payments of the last year.
#include "fin_app/goals/debts.hpp"
#include "fin_app/books/accounts.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_db/flags.hpp"

namespace fin_app::testing {
namespace {

using add_accounts::NewDebt;

// Each helper folds success and failure into a plain value, so a test can compare a new id, saved
// JSON or a refusal directly.
class DebtsTest : public AppTest {
 protected:
  std::string add(NewDebt d) {
    return outcome(debts::add_debt(*app, d), [](std::int64_t id) { return std::to_string(id); });
  }
  std::string terms() { return setting("debt_terms"); }
  std::size_t account_count() {
    // If the list can't be read, the test is marked as failed and 0 is returned, so the error
    // result is never dereferenced.
    const auto listed = accounts::list(*app);
    EXPECT_TRUE(listed);
    return listed ? listed->size() : 0;
  }
  std::string plan_json(std::int64_t extra) {
    const auto plan = debts::debt_plan(*app, extra);
    return plan ? fin_core::json::write(debts::to_json(*plan)) : plan.error().text();
  }
};

TEST_F(DebtsTest, AddsTheAccountBalanceAndTerms) {
  // The name is trimmed, and the kind is matched without regard to case or outer spaces. The
  // 50,000 owed is entered as a positive amount but becomes a balance of -50,000.
  EXPECT_EQ(add({" Visa ", "  credit CARD ", 50'000, 2'499, 2'500, std::nullopt}), "1");
  const auto listed = accounts::list(*app);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].name, "Visa");
  EXPECT_EQ((*listed)[0].kind, "credit");
  EXPECT_EQ((*listed)[0].balance_cents, -50'000);
  const auto sheet = balance::balance_sheet(*app);
  ASSERT_TRUE(sheet);
  // The account is stored under the kind "credit", while the balance sheet shows the fuller label.
  EXPECT_EQ(sheet->debts.at(0).kind, "Credit card");

  // A term and a payment of 0: the level payment, here the balance over the months rounded up.
  EXPECT_EQ(add({"Family", "family loan", 100'000, 0, 0, 3}), "2");
  // Without a term the payment stays as given, 0 included.
  EXPECT_EQ(add({"Doctor", "Medical debt", 9'000, 0, 0, std::nullopt}), "3");
  // 100,000 over 3 months is 33,333.33, rounded up to 33,334 so that three payments cover the
  // debt. Names come out sorted, and termMonths is left out when no term was given.
  EXPECT_EQ(terms(), R"({"Doctor":{"aprBp":0,"minCents":0},"Family":{"aprBp":0,"minCents":33334,)"
                     R"("termMonths":3},"Visa":{"aprBp":2499,"minCents":2500}})");

  EXPECT_EQ(add({"Home mortgage", "Mortgage", 30'000'000, 650, 0, 360}), "4");
  // At 6.5% a year over 360 months the level payment is about 189,620.4 cents, again rounded up.
  EXPECT_NE(terms().find(R"("Home mortgage":{"aprBp":650,"minCents":189621,"termMonths":360})"),
            std::string::npos);
}

TEST_F(DebtsTest, RefusalsLeaveNothingBehind) {
  // This account makes the "visa" case below a duplicate, which shows that names clash regardless
  // of case. It is also the one account still expected at the end.
  account("Visa", "credit");
  struct Case {
    NewDebt debt;
    const char* said;
  };
  // The last case passes every check on its own inputs, but one month at no interest makes the
  // payment the whole 100,000,000,000, more than the terms may hold.
  const Case cases[] = {
      {{"Car", "Boat loan", 1, 0, 0, std::nullopt},
       "Choose one of: Mortgage, Auto loan, Student loan, Credit card, Personal loan, HELOC, "
       "Medical debt, Family loan, Other debt."},
      {{"Car", "Auto loan", 0, 0, 0, std::nullopt}, "Enter what you owe now, more than zero."},
      {{"Car", "Auto loan", 1, 10'001, 0, std::nullopt},
       "The interest rate must be between 0% and 100%."},
      {{"Car", "Auto loan", 1, -1, 0, std::nullopt},
       "The interest rate must be between 0% and 100%."},
      {{"Car", "Auto loan", 1, 0, -1, std::nullopt}, "The monthly payment can't be negative."},
      {{"Car", "Auto loan", 1, 0, 0, 0}, "Months left must be between 1 and 600 (50 years)."},
      {{"Car", "Auto loan", 1, 0, 0, 601}, "Months left must be between 1 and 600 (50 years)."},
      {{"  ", "Auto loan", 1, 0, 0, std::nullopt}, "Give it a name, such as \"Home mortgage\"."},
      {{"visa", "Auto loan", 1, 0, 0, std::nullopt},
       "You already have an account or holding called visa."},
      // Beyond what the opening balance and the terms may hold: refused before any write.
      {{"Car", "Auto loan", 100'000'000'001, 0, 0, std::nullopt}, "That amount is too large."},
      {{"Car", "Auto loan", 1, 0, 1'000'000'001, std::nullopt},
       "The minimum payment must be zero or more."},
      {{"Car", "Auto loan", 100'000'000'000, 0, 0, 1}, "The minimum payment must be zero or more."},
  };
  for (const Case& c : cases) EXPECT_EQ(add(c.debt), c.said) << c.debt.name;
  EXPECT_EQ(account_count(), 1u);
  EXPECT_EQ(terms(), "(absent)");
}

TEST_F(DebtsTest, AFailedLaterWriteTakesTheAccountBack) {
  // The trigger stops only the write of the terms, so an account that was already added has to be
  // rolled back with it.
  ASSERT_EQ(sql("CREATE TRIGGER stuck BEFORE INSERT ON setting WHEN NEW.key = 'debt_terms' "
                "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"),
            "");
  EXPECT_EQ(add({"Car", "Auto loan", 500, 0, 10, std::nullopt}), "database error: disk on fire");
  EXPECT_EQ(account_count(), 0u);
  // The first trigger is dropped so that the terms can be saved. The new one fires when the
  // account row is updated, a different step of the same add, and must also leave neither account
  // nor terms.
  ASSERT_EQ(sql("DROP TRIGGER stuck; CREATE TRIGGER stuck BEFORE UPDATE ON account "
                "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"),
            "");
  EXPECT_EQ(add({"Car", "Auto loan", 500, 0, 10, std::nullopt}), "database error: disk on fire");
  EXPECT_EQ(account_count(), 0u);
  EXPECT_EQ(terms(), "(absent)");
}

TEST_F(DebtsTest, NewRateAndMinimumKeepTheMonthsLeft) {
  ASSERT_EQ(add({"Car", "Auto loan", 500'000, 500, 0, 36}), "1");
  // This card is made without add_debt, so it has no saved terms until set_debt_terms creates
  // them.
  const auto card = account("Card", "credit");
  line(card, "2026-03-01", -20'000, "Shop");
  // The debt's name must match exactly here, unlike the duplicate check when adding, which ignores
  // case.
  EXPECT_EQ(outcome(debts::set_debt_terms(*app, "car", 400, 100)),
            "car isn't one of the debts Marlow knows about.");
  EXPECT_EQ(outcome(debts::set_debt_terms(*app, "Car", 400, 1'000'000'001)),
            "The minimum payment must be zero or more.");
  ASSERT_EQ(outcome(debts::set_debt_terms(*app, "Car", 400, 16'000)), "ok");
  ASSERT_EQ(outcome(debts::set_debt_terms(*app, "Card", 2'000, 1'000)), "ok");
  // The car's rate and payment are replaced but its 36 months stay, while the card gets no
  // termMonths because it never had any.
  EXPECT_EQ(terms(), R"({"Car":{"aprBp":400,"minCents":16000,"termMonths":36},)"
                     R"("Card":{"aprBp":2000,"minCents":1000}})");
}

TEST_F(DebtsTest, PayoffPlanOverTheBalanceSheetsDebts) {
  EXPECT_EQ(plan_json(0), R"({"debts":[],"extraCents":0,"avalanche":null,"snowball":null,)"
                          R"("minimumsOnly":null})");
  const auto checking = account("Checking");
  line(checking, "2026-03-01", -5'000, "Overdrawn");
  // An overdrawn checking account counts as a debt too, listed at 5,000 owed with hasTerms false.
  // With a minimum of 0 and no extra money, all three plans stay null.
  EXPECT_EQ(plan_json(0),
            R"({"debts":[{"name":"Checking","balanceCents":5000,"aprBp":0,"minCents":0,)"
            R"("termMonths":null,"hasTerms":false}],"extraCents":0,"avalanche":null,)"
            R"("snowball":null,"minimumsOnly":null})");
  ASSERT_EQ(add({"Card", "Credit card", 100'000, 2'400, 5'000, std::nullopt}), "2");
  ASSERT_EQ(add({"Car", "Auto loan", 50'000, 600, 5'000, std::nullopt}), "3");

  const auto none = debts::debt_plan(*app, 0);
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_EQ(none->debts.size(), 3u);
  // With nothing extra to direct, the avalanche plan is the same as paying only the minimums.
  EXPECT_EQ(none->avalanche, none->minimums_only);
  const auto extra = debts::debt_plan(*app, 20'000);
  ASSERT_TRUE(extra);
  ASSERT_TRUE(extra->avalanche && extra->snowball && extra->minimums_only);
  // Avalanche sends the extra 20,000 to the 24% card first, and snowball to the smaller car loan
  // at 6%, so avalanche costs less interest.
  EXPECT_LT(extra->avalanche->total_interest_cents, extra->snowball->total_interest_cents);
  EXPECT_LT(extra->avalanche->months, extra->minimums_only->months);
  // Checking owes the least and has the lowest rate, yet it is neither first here nor last in the
  // avalanche order.
  EXPECT_EQ(extra->snowball->order.at(0).name, "Car");
  EXPECT_EQ(extra->avalanche->order.back().name, "Car");

  EXPECT_EQ(plan_json(-1), "The extra payment can't be negative.");
  set("debt_terms", R"({"Car":{"aprBp":"x"}})");
  // Only the start of the message is checked. Unreadable terms stop the plan rather than counting
  // as zero, and the stored text is left as it was.
  EXPECT_EQ(plan_json(0).rfind("saved debt terms are unreadable: ", 0), 0u);
  EXPECT_EQ(setting("debt_terms"), R"({"Car":{"aprBp":"x"}})");
}

TEST(DebtTerms, ReadObjectsAndArrays) {
  // An array holds the rate, the minimum and optionally the months, in that order. A null
  // termMonths means no term, and the unknown key x is dropped.
  const auto read = debts::read_terms(
      R"({"b":[100,200],"a":{"minCents":5,"aprBp":7,"termMonths":null,"x":1},"c":[1,2,3]})");
  ASSERT_TRUE(read) << read.error();
  // Whatever form was read, writing gives objects sorted by name, so [1,2,3] comes back with named
  // fields.
  EXPECT_EQ(debts::write_terms(*read), R"({"a":{"aprBp":7,"minCents":5},"b":{"aprBp":100,)"
                                       R"("minCents":200},"c":{"aprBp":1,"minCents":2,)"
                                       R"("termMonths":3}})");
  // A missing minimum, a top-level array and a repeated name are each refused, so no entry is half
  // read or silently overwritten.
  EXPECT_FALSE(debts::read_terms(R"({"a":{"aprBp":1}})"));
  EXPECT_FALSE(debts::read_terms(R"([1,2])"));
  EXPECT_FALSE(debts::read_terms(R"({"a":[1,2],"a":[3,4]})"));
}

TEST_F(DebtsTest, MortgagePaidInTheLastYear) {
  // Today is 2026-03-15: 365 days back is 2025-03-15.
  const auto a = account("Checking");
  // Each amount is double the one before, so the total reveals exactly which lines were counted.
  line(a, "2026-03-01", -10'000, "Bank", "Mortgage interest");
  line(a, "2026-03-02", -20'000, "First MORTGAGE Co", "Housing");
  line(a, "2026-03-03", -40'000, "Bank", "MORTGAGE");
  line(a, "2026-03-04", 80'000, "Mortgage refund", "Mortgage");
  line(a, "2025-03-15", -160'000, "Mortgage");
  line(a, "2025-03-14", -320'000, "Mortgage");
  const auto netted = line(a, "2026-03-05", -640'000, "Mortgage");
  ASSERT_TRUE(fin_db::flags::set_netted(db(), std::vector<std::int64_t>{netted}, true));
  const auto hidden = line(a, "2026-03-06", -1'280'000, "Mortgage");
  ASSERT_EQ(sql(("UPDATE txn SET hidden=1 WHERE id=" + std::to_string(hidden)).c_str()), "");
  // 20,000 + 40,000 + 160,000 = 220,000. A line counts when its description contains the word or
  // its category is exactly that word, in any case, so "Mortgage interest" at "Bank" doesn't. The
  // refund isn't subtracted, the day 365 days back is included and the one before it isn't, and
  // netted or hidden lines are skipped.
  EXPECT_EQ(outcome(debts::mortgage_paid_in_year(*app), [](auto c) { return std::to_string(c); }),
            "220000");
}

}  // namespace
}  // namespace fin_app::testing
