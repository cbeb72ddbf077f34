// Accounts: the list, opening balances, sign convention, visibility and manual accounts.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/money.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/sync_apply.hpp"

namespace fin_app::testing {
namespace {

using fin_db::ledger::AccountId;

// Gives one line of JSON per row, or the error's text, so a whole list can be compared as one
// string, including field order and nulls.
std::string rows_text(const Result<std::vector<AccountRow>>& rows) {
  return outcome(rows, [](const std::vector<AccountRow>& list) {
    std::string out;
    for (const auto& r : list) out += fin_core::json::write(to_json(r)) + "\n";
    return out;
  });
}

TEST_F(AppTest, AccountRowsCarryBalanceSideOwnerGroupAndVisibility) {
  // A fresh store numbers accounts from 1 in the order they are made, which the fixed ids in the
  // expected text rely on.
  const auto checking = account("Checking");
  const auto shop = account("Shop card", "credit");
  const auto closed = account("Old savings", "savings");
  line(checking, "2026-03-01", -2500, "CAFE");
  const auto hidden = line(checking, "2026-03-02", -1000, "BOOKS");
  // Hiding a line doesn't take it out of the account's balance, and neither does netting one
  // below. The balance is 10000 - 2500 - 1000 + 400 = 6900 cents.
  ASSERT_TRUE(fin_db::flags::set_txn_hidden(db(), hidden, true));
  const auto netted = line(checking, "2026-03-03", 400, "REFUND");
  ASSERT_TRUE(fin_db::flags::set_netted(db(), std::vector<std::int64_t>{netted}, true));
  ASSERT_EQ(outcome(fin_app::accounts::set_opening_balance(*app, checking, 10'000)), "ok");
  // An explicit false is stored and listed as false, apart from the null that Checking shows for a
  // flag nobody has set.
  ASSERT_EQ(outcome(fin_app::accounts::set_amounts_reversed(*app, shop, false)), "ok");
  ASSERT_TRUE(
      fin_db::sides::set_account_side(db(), AccountId{shop}, fin_db::sides::Side::Business));
  // No household people yet: a person owner still shows as joint.
  ASSERT_TRUE(fin_db::owners::set_account_owner(db(), AccountId{shop},
                                                fin_db::owners::Owner::Person{"alex"}));
  ASSERT_EQ(outcome(fin_app::account_groups::set_account_group(*app, shop, "Work")), "ok");
  // Case and outer blanks are ignored, and the short form "balance" is what the row shows.
  ASSERT_EQ(outcome(fin_app::accounts::set_account_visibility(*app, shop, " Balance ONLY ")), "ok");
  // A closed account leaves the list, so the expected text has two rows for three accounts.
  ASSERT_EQ(sql("UPDATE account SET closed=1 WHERE name='Old savings'"), "");
  (void)closed;

  EXPECT_EQ(
      rows_text(fin_app::accounts::list(*app)),
      "{\"id\":1,\"name\":\"Checking\",\"kind\":\"checking\",\"balanceCents\":6900,"
      "\"openingCents\":10000,\"amountsReversed\":null,\"side\":\"personal\",\"owner\":\"joint\","
      "\"group\":null,\"visibility\":\"shared\"}\n"
      "{\"id\":2,\"name\":\"Shop card\",\"kind\":\"credit\",\"balanceCents\":0,"
      "\"openingCents\":0,\"amountsReversed\":false,\"side\":\"business\",\"owner\":\"joint\","
      "\"group\":\"Work\",\"visibility\":\"balance\"}\n");
}

TEST_F(AppTest, AccountsFailOnAnUnreadableGroupMap) {
  account("Checking");
  set("account_groups", "{oops");
  // An unreadable group map fails the whole list. Showing the accounts with no group instead would
  // hide the damage from the user.
  const auto rows = fin_app::accounts::list(*app);
  ASSERT_FALSE(rows);
  EXPECT_TRUE(rows.error().text().starts_with("account groups are unreadable: "))
      << rows.error().text();
}

TEST_F(AppTest, CashFlowPerPeriod) {
  const auto a = account("Checking");
  line(a, "2026-01-10", 300'000, "PAYROLL");
  line(a, "2026-03-02", -4'500, "CAFE");
  // Both ends are widened to whole months: the payroll of January 10 counts although the range
  // starts on the 15th, and the cafe of March 2 counts although it ends on the 1st. February has
  // no lines and still gets a row of zeros. Spending is given as a positive amount, while the net
  // keeps its sign.
  const auto flow = fin_app::side_books::side_cash_flow(*app, day("2026-01-15"), day("2026-03-01"),
                                                        Grain::Month, std::nullopt);
  ASSERT_TRUE(flow) << flow.error().text();
  std::string text;
  for (const auto& r : *flow) text += fin_core::json::write(to_json(r)) + "\n";
  EXPECT_EQ(
      text,
      "{\"period\":\"2026-01\",\"incomeCents\":300000,\"spendingCents\":0,\"netCents\":300000,"
      "\"count\":1}\n"
      "{\"period\":\"2026-02\",\"incomeCents\":0,\"spendingCents\":0,\"netCents\":0,\"count\":0}\n"
      "{\"period\":\"2026-03\",\"incomeCents\":0,\"spendingCents\":4500,\"netCents\":-4500,"
      "\"count\":1}\n");
  // Grain names are matched with their case, so "Month" is unknown.
  EXPECT_EQ(grain_of("Month").error().text(), "unknown grain: Month");
}

TEST_F(AppTest, OpeningBalanceLimits) {
  const auto a = account("Checking");
  // The limit of 100'000'000'000 cents is inclusive on both sides. INT64_MIN is here because its
  // magnitude doesn't fit in 64 bits: a check that negates the amount first would overflow.
  const std::pair<std::int64_t, const char*> cases[] = {
      {100'000'000'000, "ok"},
      {-100'000'000'000, "ok"},
      {100'000'000'001, "That amount is too large."},
      {-100'000'000'001, "That amount is too large."},
      {INT64_MIN, "That amount is too large."},
  };
  for (const auto& [cents, want] : cases) {
    SCOPED_TRACE(cents);
    EXPECT_EQ(outcome(fin_app::accounts::set_opening_balance(*app, a, cents)), want);
  }
  // The last accepted amount is still there, so the three refused ones wrote nothing.
  EXPECT_EQ(fin_app::accounts::list(*app)->front().opening_cents, -100'000'000'000);
  EXPECT_EQ(outcome(fin_app::accounts::set_opening_balance(*app, a + 1, 5)), "No such account.");
}

TEST_F(AppTest, AmountsReversedFlag) {
  const auto a = account("Card", "credit");
  ASSERT_EQ(outcome(fin_app::accounts::set_amounts_reversed(*app, a, true)), "ok");
  EXPECT_EQ(fin_app::accounts::list(*app)->front().amounts_reversed, true);
  // No value clears the flag back to unset, a third state that differs from false.
  ASSERT_EQ(outcome(fin_app::accounts::set_amounts_reversed(*app, a, std::nullopt)), "ok");
  EXPECT_EQ(fin_app::accounts::list(*app)->front().amounts_reversed, std::nullopt);
  EXPECT_EQ(outcome(fin_app::accounts::set_amounts_reversed(*app, a + 1, true)),
            "No such account.");
}

// "No such account." only when there is none; a failing store gives its own message.
TEST_F(AppTest, AccountWritesReportOtherStoreFailures) {
  const auto a = account("Checking");
  // The trigger makes any update of an account row fail with a message of its own, standing in for
  // a store that can't write.
  ASSERT_EQ(sql("CREATE TRIGGER stuck BEFORE UPDATE ON account "
                "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"),
            "");
  EXPECT_EQ(outcome(fin_app::accounts::set_opening_balance(*app, a, 5)),
            "database error: disk on fire");
  EXPECT_EQ(outcome(fin_app::accounts::set_amounts_reversed(*app, a, true)),
            "database error: disk on fire");
  EXPECT_EQ(outcome(fin_app::accounts::set_account_visibility(*app, a, "private")),
            "database error: disk on fire");
  // SQLite runs a trigger for each row an update touches. A missing id touches none, so the
  // trigger stays silent and the answer is about the account.
  EXPECT_EQ(outcome(fin_app::accounts::set_opening_balance(*app, a + 1, 5)), "No such account.");
  EXPECT_EQ(outcome(fin_app::accounts::set_account_visibility(*app, a + 1, "private")),
            "No such account.");
}

TEST_F(AppTest, AccountVisibility) {
  const auto a = account("Checking");
  // Blanks around the text and its case are ignored, but the words must match: a hyphen is
  // refused, and empty text is not taken as a default.
  const std::pair<const char*, const char*> cases[] = {
      {"private", "private"},
      {"BALANCE only", "balance"},
      {" Shared ", "shared"},
      {"balance-only", "Choose Shared, Balance only or Private."},
      {"", "Choose Shared, Balance only or Private."},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto set = fin_app::accounts::set_account_visibility(*app, a, text);
    // Compares the stored value after a success and the message after a refusal, so one table
    // covers both.
    EXPECT_EQ(set ? fin_app::accounts::list(*app)->front().visibility : set.error().text(), want);
  }
  // The account doesn't exist either, so the message shows that the text is checked before the
  // account is looked up.
  EXPECT_EQ(outcome(fin_app::accounts::set_account_visibility(*app, a + 1, "bogus")),
            "Choose Shared, Balance only or Private.");
}

TEST_F(AppTest, PartnersAccountKeepsWhatTheyShare) {
  // The row is made through sync rather than by account(), which marks it as coming from the
  // partner. The result holds an optional id: the outer test is for a failed call, the inner one
  // for a call that made no row.
  const auto created =
      fin_db::sync_apply::sync_create(db(), "account", "a:0123456789abcdef0123456789abcdef",
                                      {{"name", "Joint savings"}, {"kind", "savings"}});
  ASSERT_TRUE(created && *created) << (created ? "no row" : created.error().text());
  EXPECT_EQ(outcome(fin_app::accounts::set_account_visibility(*app, **created, "private")),
            "This account comes from your partner's Marlow, so they choose what it shares.");
  // The refusal must leave the partner's own choice in place.
  EXPECT_EQ(fin_app::accounts::list(*app)->front().visibility, "shared");
}

TEST_F(AppTest, CheckNewName) {
  account("Credit Union Savings");
  account("Épargne");
  const std::string eighty(80, 'x');
  std::string many_accents;
  for (int i = 0; i < 81; ++i) many_accents += "é";
  // An accepted name comes back trimmed. Eighty characters pass and eighty-one don't. The
  // duplicate check ignores case and outer blanks, and its message quotes the name as typed, not
  // the stored spelling.
  const std::pair<std::string, std::string> cases[] = {
      {"  Rainy day  ", "Rainy day"},
      {" \t ", "Give it a name, such as \"Credit union savings\"."},
      {eighty, eighty},
      {eighty + "x", "Keep the name to 80 characters or fewer."},
      {many_accents, "Keep the name to 80 characters or fewer."},
      {" credit union SAVINGS",
       "You already have an account or holding called credit union SAVINGS."},
      {"épargne", "épargne"},  // only ASCII letters fold
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(fin_app::accounts::check_new_name(*app, name, "Credit union savings"),
                      [](const std::string& s) { return s; }),
              want);
  }
}

TEST_F(AppTest, AddManualAccount) {
  // The label is matched without regard to case or blanks. It sets the kind, here "investment",
  // and its proper spelling "HSA" is stored as the institution, which keeps the label after the
  // kind has become more general.
  const auto id = fin_app::accounts::add_manual_account(*app, " Kids HSA ", " hsa ", 250'000);
  ASSERT_TRUE(id) << id.error().text();
  const auto rows = fin_app::accounts::list(*app);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().id, *id);
  EXPECT_EQ(rows->front().name, "Kids HSA");
  EXPECT_EQ(rows->front().kind, "investment");
  EXPECT_EQ(rows->front().opening_cents, 250'000);
  // No lines exist yet, so the balance equals the opening amount.
  EXPECT_EQ(rows->front().balance_cents, 250'000);
  EXPECT_EQ(fin_db::accounts::account_institutions(db())->at(*id), "HSA");

  // Cash has no kind of its own and is filed as "other".
  const auto cash = fin_app::accounts::add_manual_account(*app, "Wallet", "CASH", 0);
  ASSERT_TRUE(cash);
  EXPECT_EQ(fin_app::accounts::list(*app)->back().kind, "other");
}

TEST_F(AppTest, AddManualAccountRefusesBeforeWriting) {
  account("Savings");
  // Some cases break two rules at once to fix the order of the checks: a blank name with -1 cents
  // reports the amount, so the sign is checked before the name.
  const std::tuple<const char*, const char*, std::int64_t, const char*> cases[] = {
      {"Pot", "Credit card", 0,
       "Choose one of: Checking, Savings, Cash, Brokerage, Retirement, HSA, 529 college savings."},
      {"  ", "Savings", -1, "A balance can't be negative here. Money owed goes in as a debt."},
      {"  ", "Savings", 0, "Give it a name, such as \"Credit union savings\"."},
      {"SAVINGS", "Savings", 0, "You already have an account or holding called SAVINGS."},
      {"Big pot", "Brokerage", 100'000'000'001, "That amount is too large."},
  };
  for (const auto& [name, label, cents, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(fin_app::accounts::add_manual_account(*app, name, label, cents),
                      [](std::int64_t id) { return std::to_string(id); }),
              want);
  }
  // Just the account made at the start is there, so no refusal left a partial account behind.
  EXPECT_EQ(fin_app::accounts::list(*app)->size(), 1u);
  // The limit itself is allowed, and the name "Big pot" is still free after its refused attempt.
  EXPECT_TRUE(fin_app::accounts::add_manual_account(*app, "Big pot", "Brokerage", 100'000'000'000));
}

}  // namespace
}  // namespace fin_app::testing
