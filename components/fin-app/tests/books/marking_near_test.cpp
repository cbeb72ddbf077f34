// After an import the refund and transfer passes read only the lines near the statement's days:
// each case imports a statement into books whose earlier lines were marked over the whole ledger,
// and compares every line's marks with twin books where the same lines were added and both
// passes then ran over the whole ledger.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "books/twin_books.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/import/import.hpp"
#include "fin_core/money.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_db/sides.hpp"

namespace {

using fin_app::App;
using fin_app::testing::day;
using fin_app::testing::lines_of;

enum Account { Checking, Savings };

struct Line {
  Account account = Checking;
  std::string day;
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::string> category = std::nullopt;
  bool business = false;  // put on the business side by hand
};

struct Case {
  std::string name;
  std::vector<Line> before;           // in the books, marked over the whole ledger
  std::vector<Line> statement;        // imported into Checking
  std::optional<std::string> closed;  // a month closed before the earlier lines were marked
  int marks = 0;  // afterwards: lines under "Transfer", netted lines and refunds, counted each
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const Case kCases[] = {
    {"TransferWithItsOtherLegBeforeTheStatement",
     {{Savings, "2026-03-29", 50000, "From checking"}},
     {{Checking, "2026-04-01", -50000, "To savings"}, {Checking, "2026-04-20", -1234, "Kiosk"}},
     std::nullopt,
     2},
    {"TransferWithItsOtherLegAfterTheStatement",
     {{Savings, "2026-04-24", 7000, "From checking"}},
     {{Checking, "2026-04-01", -10, "Kiosk"}, {Checking, "2026-04-20", -7000, "To savings"}},
     std::nullopt,
     2},
    {"LegsFiveDaysApartStayApart",
     {{Savings, "2026-03-27", 50000, "From checking"}},
     {{Checking, "2026-04-01", -50000, "To savings"}},
     std::nullopt,
     0},
    {"TransferLegInAClosedMonthIsNotFiled",
     {{Savings, "2026-03-30", 6000, "From checking"}},
     {{Checking, "2026-04-02", -6000, "To savings"}},
     "2026-03",
     0},
    // The earlier legs paired while their month was closed, so both stay uncategorised; the
    // earlier money out still takes the money in before the statement's leg of the same amount.
    {"EarlierLegOfTheSameAmountTakesTheOtherLegFirst",
     {{Checking, "2026-03-31", -7000, "To savings"},
      {Savings, "2026-04-02", 7000, "From checking"}},
     {{Checking, "2026-04-03", -7000, "To savings"}},
     "2026-03",
     0},
    // Amounts that meet no opposite line, and zero amounts, pair with nothing;
    // the one amount with both sides pairs among many others.
    {"OnlyTheAmountWithBothSidesPairs",
     {{Savings, "2026-04-02", 1500, "From checking"},
      {Savings, "2026-04-03", -2500, "To checking"},
      {Savings, "2026-04-04", 0, "Fee waived"}},
     {{Checking, "2026-04-01", -1500, "To savings"},
      {Checking, "2026-04-02", -2500, "Kiosk"},
      {Checking, "2026-04-02", 0, "Zero"},
      {Checking, "2026-04-03", -900, "Kiosk"}},
     std::nullopt,
     2},
    {"RefundOneHundredDaysAfterItsPurchaseNotOneHundredThirty",
     {{Checking, "2026-01-01", -8000, "Shoe Hut", "Shopping"},
      {Checking, "2025-12-01", -9000, "Lamp Barn", "Home"}},
     {{Checking, "2026-04-11", 3000, "Shoe Hut"}, {Checking, "2026-04-10", 1000, "Lamp Barn"}},
     std::nullopt,
     1},
    {"EarlierLineBecomesTheRefundOfANewPurchase",
     {{Checking, "2026-05-30", 2000, "Gear Co"}},
     {{Checking, "2026-04-01", -6000, "Gear Co"}},
     std::nullopt,
     1},
    {"ReversalOfAnEarlierPayment",
     {{Checking, "2026-03-20", -2500, "Cafe Luna", "Dining"}},
     {{Checking, "2026-04-05", 2500, "Cafe Luna"}},
     std::nullopt,
     2},
    // The reversal nets the later purchase; the refund that had taken it, a window before the
    // statement, moves to the business purchase yet another window before, what is left of it
    // after an earlier refund.
    {"MarkedLinesAndWhatEarlierRefundsTook",
     {{Checking, "2025-09-12", -5000, "Shoe Hut", "Shopping", true},
      {Checking, "2025-10-02", 2000, "Shoe Hut"},
      {Checking, "2025-12-26", -5000, "Shoe Hut", "Shopping"},
      {Checking, "2026-01-05", 2500, "Shoe Hut"}},
     {{Checking, "2026-04-20", 5000, "Shoe Hut"}},
     std::nullopt,
     4},
    {"LinesOfOtherAccountsAndOfTheSameAccountDoNotPair",
     {{Savings, "2026-03-29", -4000, "Shoe Hut", "Shopping"},
      {Checking, "2026-03-30", 900, "Moved in"}},
     {{Checking, "2026-04-01", 4000, "Shoe Hut"}, {Checking, "2026-04-01", -900, "Moved out"}},
     std::nullopt,
     0},
};

class MarkingNear : public fin_app::testing::TwinBooks, public ::testing::WithParamInterface<Case> {
 protected:
  // The lines with the category the import's rules give when `categorise`.
  static void add(App& books, const std::vector<Line>& lines, bool categorise) {
    std::vector<fin_db::ledger::NewTxn> rows;
    for (const auto& l : lines) {
      auto category = categorise ? books.rules().categorize(l.payee, l.cents) : l.category;
      rows.push_back({fin_db::ledger::AccountId{l.account == Checking ? 1 : 2}, day(l.day), l.cents,
                      l.payee, "", category, std::nullopt});
    }
    auto added = fin_db::imports::import_batch(books.db(), rows);
    ASSERT_TRUE(added) << added.error().text();
  }

  // The books before the import: the earlier lines, marked over the whole ledger.
  static void prepare(App& books, const Case& c) {
    ASSERT_EQ(fin_db::accounts::find_or_add_account(books.db(), "Checking", "checking")->value, 1);
    ASSERT_EQ(fin_db::accounts::find_or_add_account(books.db(), "Savings", "savings")->value, 2);
    ASSERT_TRUE(books.db().set_setting("business_enabled", "1"));
    add(books, c.before, false);
    const auto lines = lines_of(books);
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      if (!c.before[i].business) continue;
      const auto& l = c.before[i];
      for (const auto& stored : lines) {
        if (stored.day == day(l.day) && stored.cents == l.cents && stored.payee == l.payee) {
          ASSERT_TRUE(
              fin_db::sides::set_txn_side(books.db(), stored.id, fin_db::sides::Side::Business));
        }
      }
    }
    if (c.closed) {
      ASSERT_TRUE(books.db().set_setting("closed_months", "[\"" + *c.closed + "\"]"));
    }
    ASSERT_TRUE(fin_app::marking::mark_transfers(books));
    ASSERT_TRUE(fin_app::marking::mark_refunds(books));
  }
};

TEST_P(MarkingNear, MarksTheSameLinesAsThePassesOverTheWholeLedger) {
  const Case& c = GetParam();
  prepare(*app, c);
  prepare(*whole, c);

  std::vector<fin_ingest::ParsedTxn> statement;
  for (const auto& l : c.statement)
    statement.push_back({day(l.day), fin_core::money::Money(l.cents), l.payee, ""});
  auto imported = fin_app::statement_import::import_rows(*app, statement, std::nullopt,
                                                         std::nullopt, "Checking", "checking");
  ASSERT_TRUE(imported) << imported.error().text();
  ASSERT_EQ(imported->added, c.statement.size());

  add(*whole, c.statement, true);
  ASSERT_TRUE(fin_app::marking::mark_transfers(*whole));
  ASSERT_TRUE(fin_app::marking::mark_refunds(*whole));

  const auto near = lines_of(*app);
  EXPECT_EQ(near, lines_of(*whole));
  int marks = 0;
  for (const auto& line : near) marks += (line.category == "Transfer") + line.netted + line.refund;
  EXPECT_EQ(marks, c.marks);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkingNear, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
