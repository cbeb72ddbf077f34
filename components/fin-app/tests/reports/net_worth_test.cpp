// The balance sheet, net worth month by month and the net worth series over the ledger.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/history.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_app/reports/net_worth.hpp"

namespace fin_app {
namespace {

using testing::AppTest;
using testing::day;

// Feeds class_of one table of kind, name, institution and balance, then checks that is_debt_kind
// knows the debt kinds by their text alone.
TEST(NetWorthClasses, ByKindNameInstitutionAndBalance) {
  struct Case {
    const char* kind;
    const char* name;
    std::optional<std::string_view> institution;
    std::int64_t balance;
    // The flag is true for money owed. The number is a slot within that side: the series test
    // below shows six asset slots and three debt slots, with a checking account in asset slot 0
    // and an owed card in debt slot 0.
    net_worth::Class want;
  };
  // The rows differ in what settles the class. The sign does for cards and checking: -150000 on a
  // card is debt, 2500 is cash. A loan at 0 stays a debt. The name moves "Old mortgage" from slot
  // 2 to 1 and "HSA savings" from slot 0 to 3. For the kind "manual" the institution text picks
  // slot 5 or 4.
  const Case cases[] = {
      {"Credit card", "Visa", std::nullopt, -150000, {true, 0}},
      {"Credit card", "Visa", std::nullopt, 2500, {false, 0}},  // in credit: cash
      {"Mortgage", "Home", std::nullopt, -1, {true, 1}},
      {"loan", "Old mortgage", std::nullopt, 0, {true, 1}},
      {"Student loan", "Fed", std::nullopt, -5, {true, 2}},
      {"checking", "Main", std::nullopt, -2000, {true, 2}},  // overdrawn
      {"retirement", "Roth IRA", std::nullopt, 10, {false, 3}},
      {"retirement", "Work plan", std::nullopt, 10, {false, 2}},
      {"savings", "HSA savings", std::nullopt, 10, {false, 3}},
      {"property", "House", std::nullopt, 10, {false, 4}},
      {"manual", "Car", "Vehicle", 10, {false, 5}},
      {"manual", "Land", "Property", 10, {false, 4}},
      {"brokerage", "Stocks", std::nullopt, 10, {false, 1}},
      {"other", "Art", std::nullopt, 10, {false, 5}},
      {"checking", "Main", std::nullopt, 10, {false, 0}},
      {"wallet", "Cash jar", std::nullopt, 10, {false, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(net_worth::class_of(c.kind, c.name, c.institution, c.balance), c.want)
        << c.kind << " " << c.name;
  // No balance is passed here, so the kind must be enough. An empty kind counts as an asset kind.
  for (const char* debt : {"Credit card", "HELOC", "Medical debt", "Student loan"})
    EXPECT_TRUE(balance::is_debt_kind(debt)) << debt;
  for (const char* asset : {"Savings", "Brokerage", ""})
    EXPECT_FALSE(balance::is_debt_kind(asset)) << asset;
}

// Adds to the shared app fixture a way to set an account's institution straight in the store.
class NetWorthTest : public AppTest {
 protected:
  // Hands back what sql() reports, which the tests compare with the empty string for success. The
  // joined statement is a temporary that lives until the whole expression ends, so the c_str()
  // pointer stays valid during the call.
  std::string institution(std::int64_t id, const char* text) {
    return sql(("UPDATE account SET institution='" + std::string(text) +
                "' WHERE id=" + std::to_string(id))
                   .c_str());
  }
};

// Seven accounts cover both signs on credit cards, an overdrawn checking account, a loan at zero,
// and two accounts of kind "other" whose institution text tells what they are.
TEST_F(NetWorthTest, BalanceSheetSplitsAssetsAndDebtsAndSortsThem) {
  const auto card = account("Visa", "credit");
  line(card, "2026-03-01", -150000, "Shop");
  const auto credit = account("Amex", "credit");
  line(credit, "2026-03-01", 2500, "Refund");
  const auto checking = account("Checking", "checking");
  line(checking, "2026-03-02", -2000, "Rent");
  account("Car loan", "loan");  // balance exactly 0: still a debt
  const auto car = account("Car", "other");
  line(car, "2026-03-01", 2500, "Value");
  // The institution replaces the kind in the sheet: this account is expected as "Vehicle", not
  // "other".
  ASSERT_EQ(institution(car, "Vehicle"), "");
  const auto auto_loan = account("Dealer", "other");
  line(auto_loan, "2026-03-01", -100, "Owed");
  // Here the institution text names a debt, so the sheet lists the account as "Auto loan" among
  // the debts.
  ASSERT_EQ(institution(auto_loan, "Auto loan"), "");

  auto sheet = balance::balance_sheet(*app);
  ASSERT_TRUE(sheet) << sheet.error().text();
  std::vector<std::string> assets, debts;
  for (const auto& l : sheet->assets)
    assets.push_back(l.name + " " + l.kind + " " + std::to_string(l.cents));
  for (const auto& l : sheet->debts)
    debts.push_back(l.name + " " + l.kind + " " + std::to_string(l.cents));
  // Larger amounts come first. Both assets stand at 2500, so this list also pins the order of a
  // tie.
  EXPECT_EQ(assets, (std::vector<std::string>{"Amex credit 2500", "Car Vehicle 2500"}));
  // Debts are listed as positive amounts owed: Visa's -150000 appears as 150000. The car loan at 0
  // keeps its row and comes last.
  EXPECT_EQ(debts, (std::vector<std::string>{"Visa credit 150000", "Checking checking 2000",
                                             "Dealer Auto loan 100", "Car loan loan 0"}));
  EXPECT_EQ(sheet->assets_cents, 5000);
  // 150000 + 2000 + 100 + 0 = 152100. Net worth is then 5000 - 152100 = -147100.
  EXPECT_EQ(sheet->debts_cents, 152100);
  EXPECT_EQ(sheet->net_worth_cents, -147100);
}

TEST_F(NetWorthTest, HistoryRangeAndRecordedMonths) {
  // The two counts just outside the allowed range. Its ends, 1 and 120, are both accepted further
  // down.
  for (const std::uint32_t months : {0u, 121u})
    EXPECT_EQ(history::net_worth_history(*app, months).error().text(),
              "Choose between 1 and 120 months.");
  const auto checking = account("Checking");
  // The opening balance has no date of its own in the result: it already counts in December,
  // before the first line.
  ASSERT_TRUE(fin_app::accounts::set_opening_balance(*app, checking, 1000));
  line(checking, "2026-01-10", 500, "Pay");
  line(checking, "2026-03-20", 700, "Later");  // after today (15 March): never counted
  set("past_balances", R"([{"month":"2026-02","netWorthCents":99}])");
  auto one = history::net_worth_history(*app, 1);
  ASSERT_TRUE(one) << one.error().text();
  ASSERT_EQ(one->size(), 1u);
  // 1000 opening + 500 in January = 1500. The last field is false because the figure is worked out
  // from the books, not taken from past_balances.
  EXPECT_EQ(one->front(), (history::NetWorthPoint{"2026-03", 1500, false}));

  auto points = history::net_worth_history(*app, 4);
  ASSERT_TRUE(points) << points.error().text();
  // December has the opening alone, January adds 500. February's recorded 99 replaces the 1500 the
  // ledger would give and is marked true. March returns to 1500, so a recorded month does not
  // carry into the next one.
  EXPECT_EQ(*points, (std::vector<history::NetWorthPoint>{{"2025-12", 1000, false},
                                                          {"2026-01", 1500, false},
                                                          {"2026-02", 99, true},
                                                          {"2026-03", 1500, false}}));
  ASSERT_EQ(history::net_worth_history(*app, 120)->size(), 120u);
}

// A closed loan paid down to zero reads as if it had stayed open: its opening and its lines
// always count together.
TEST_F(NetWorthTest, HistoryOfClosedLoanKeepsItsOpening) {
  // The balance runs -3000 in December, -2000 in January, then 0 from February on.
  const auto loan = account("Car loan", "loan");
  ASSERT_TRUE(fin_app::accounts::set_opening_balance(*app, loan, -3000));
  line(loan, "2026-01-05", 1000, "Payment");
  line(loan, "2026-02-05", 2000, "Payment");
  // Taken before the account is closed, as the yardstick for the second reading.
  const auto open_history = history::net_worth_history(*app, 4);
  ASSERT_TRUE(open_history);
  // The statement has no WHERE clause, which suffices because the loan is the one account this
  // test makes.
  ASSERT_EQ(sql("UPDATE account SET closed=1"), "");
  const auto closed_history = history::net_worth_history(*app, 4);
  ASSERT_TRUE(closed_history) << closed_history.error().text();
  EXPECT_EQ(*closed_history, *open_history);
  // Comparing the two histories alone would also pass if both were wrong, so the ends are checked
  // as plain numbers.
  EXPECT_EQ(closed_history->front().net_worth_cents, -3000);
  EXPECT_EQ(closed_history->back().net_worth_cents, 0);
}

TEST_F(NetWorthTest, SeriesPeriodsAndRefusals) {
  // A count of 0 leaves the number of periods to the series. With an empty ledger that gives two:
  // the month before and the current one.
  auto empty = net_worth::net_worth_series(*app, "month", 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(empty) << empty.error().text();
  ASSERT_EQ(empty->periods.size(), 2u);
  EXPECT_EQ(empty->periods[1].period, "2026-03");
  EXPECT_EQ(empty->periods[1].end, "2026-03-15");  // today, not the month's last day
  // Without a ledger line there is no first day to report.
  EXPECT_FALSE(empty->first_day);

  const auto checking = account("Checking");
  // The first line now falls in December, so a count of 0 reaches back to it: December, January,
  // February and March make four periods.
  line(checking, "2025-12-20", 100, "Pay");
  EXPECT_EQ(
      net_worth::net_worth_series(*app, "month", 0, std::nullopt, std::nullopt)->periods.size(),
      4u);
  EXPECT_EQ(
      net_worth::net_worth_series(*app, "week", 1, std::nullopt, std::nullopt)->periods.size(), 1u);
  // 260 is the largest count accepted; 261 is refused, not cut down to the limit.
  EXPECT_EQ(
      net_worth::net_worth_series(*app, "month", 260, std::nullopt, std::nullopt)->periods.size(),
      260u);
  EXPECT_EQ(
      net_worth::net_worth_series(*app, "month", 261, std::nullopt, std::nullopt).error().text(),
      "Choose at most 260 periods.");
  EXPECT_EQ(net_worth::net_worth_series(*app, "day", 1, std::nullopt, std::nullopt).error().text(),
            "unknown grain: day");
  // The business books are off: any side text is ignored.
  EXPECT_TRUE(
      net_worth::net_worth_series(*app, "month", 1, std::nullopt, std::string_view("bizness")));
}

// One busy February and one small March line give balances, flows, account rows and owner filters
// that can each be added up by hand.
TEST_F(NetWorthTest, SeriesCountsBalancesFlowsAndOwners) {
  const auto checking = account("Checking");
  const auto card = account("Visa", "credit");
  line(checking, "2026-02-03", 300000, "Employer");
  // Both halves of the card payment are in the Transfer category. They move the two balances but
  // must stay out of income and spending.
  line(checking, "2026-02-10", -50000, "Card payment", "Transfer");
  line(card, "2026-02-10", 50000, "Payment", "Transfer");
  line(card, "2026-02-12", -80000, "Store");
  const auto refund = line(card, "2026-02-14", 3000, "Store");
  // Without the refund flag the 3000 would be plain money in. With it, spending is 80000 - 3000 =
  // 77000 and income stays at 300000.
  ASSERT_EQ(sql(("UPDATE txn SET refund=1 WHERE id=" + std::to_string(refund)).c_str()), "");
  line(checking, "2026-03-01", -1000, "Coffee");

  auto s = net_worth::net_worth_series(*app, "month", 2, std::nullopt, std::nullopt);
  ASSERT_TRUE(s) << s.error().text();
  ASSERT_EQ(s->periods.size(), 2u);
  const auto& feb = s->periods[0];
  EXPECT_EQ(feb.period, "2026-02");
  // Checking ends February at 300000 - 50000 = 250000, in the first asset slot.
  EXPECT_EQ(feb.assets, (std::vector<std::int64_t>{250000, 0, 0, 0, 0, 0}));
  // The card ends at 50000 - 80000 + 3000 = -27000 and is given here as a positive amount owed.
  EXPECT_EQ(feb.debts, (std::vector<std::int64_t>{27000, 0, 0}));
  EXPECT_EQ(feb.net_worth_cents, 223000);
  EXPECT_EQ(feb.change_cents, 223000);  // January held nothing
  EXPECT_EQ(feb.income_cents, 300000);  // the transfer is neither; the refund lowers spending
  EXPECT_EQ(feb.spending_cents, 77000);
  EXPECT_EQ(s->periods[1].net_worth_cents, 222000);
  // The change is against the period before: 222000 - 223000, the coffee on 1 March.
  EXPECT_EQ(s->periods[1].change_cents, -1000);
  ASSERT_EQ(s->accounts.size(), 2u);
  EXPECT_EQ(s->accounts[0].name, "Checking");
  EXPECT_EQ(s->accounts[0].values, (std::vector<std::int64_t>{250000, 249000}));
  EXPECT_TRUE(s->accounts[1].owed);
  // Unlike the debts slots, an account's own values keep their sign. The card has no March line,
  // so its balance carries over unchanged.
  EXPECT_EQ(s->accounts[1].values, (std::vector<std::int64_t>{-27000, -27000}));
  EXPECT_EQ(s->first_day, "2026-02-03");
  // The owner list has entries even without household people, and the joint choice stands last.
  ASSERT_FALSE(s->owners.empty());
  EXPECT_EQ(s->owners.back().id, "joint");

  // Without household people every account is joint; a person key keeps none of them.
  auto joint =
      net_worth::net_worth_series(*app, "month", 2, std::string_view(" joint "), std::nullopt);
  // The spaces around the key do not matter: " joint " gives the same 223000 as no owner filter.
  ASSERT_TRUE(joint) << joint.error().text();
  EXPECT_EQ(joint->periods[0].net_worth_cents, 223000);
  auto person = net_worth::net_worth_series(*app, "month", 2, std::string_view("p1"), std::nullopt);
  // "p1" belongs to nobody here but is accepted as a key and gives an empty series; "no such!" is
  // refused. The filter covers the flows as well as the balances.
  ASSERT_TRUE(person) << person.error().text();
  EXPECT_TRUE(person->accounts.empty());
  EXPECT_EQ(person->periods[0].income_cents, 0);
  EXPECT_FALSE(
      net_worth::net_worth_series(*app, "month", 2, std::string_view("no such!"), std::nullopt));
}

// Each side gets one account and one line on the same day, so a figure from the wrong side shows
// up at once.
TEST_F(NetWorthTest, SeriesKeepsOneSideWhileTheBusinessBooksAreOn) {
  const auto personal = account("Checking");
  const auto shop = account("Shop account");
  line(personal, "2026-03-02", 100, "Pay");
  line(shop, "2026-03-02", 700, "Sale");
  ASSERT_TRUE(fin_app::side_books::set_account_side(*app, shop, fin_db::sides::Side::Business));
  // The switch matters: with the books off, a side argument has no effect, as the test of periods
  // above shows.
  ASSERT_TRUE(fin_app::side_books::set_business_enabled(*app, true));
  auto business =
      net_worth::net_worth_series(*app, "month", 1, std::nullopt, std::string_view("business"));
  ASSERT_TRUE(business) << business.error().text();
  ASSERT_EQ(business->accounts.size(), 1u);
  EXPECT_EQ(business->accounts[0].name, "Shop account");
  // The shop's 700 alone; the personal 100 would make it 800.
  EXPECT_EQ(business->periods[0].income_cents, 700);
  EXPECT_TRUE(business->business);
  // The same misspelt side that is ignored while the books are off is an error once they are on.
  EXPECT_EQ(net_worth::net_worth_series(*app, "month", 1, std::nullopt, std::string_view("bizness"))
                .error()
                .text(),
            "Unknown side \"bizness\".");
}

}  // namespace
}  // namespace fin_app
