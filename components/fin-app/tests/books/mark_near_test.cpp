// The passes after a change, over what the change can reach: each case makes one change to books
// the whole passes left settled, then compares every line's marks with twin books where the same
// change was made and the passes then ran over the whole ledger, in turn until neither marked
// more. A sequence of random changes on denser books does the same after every change. And the
// operations a person changes a line with leave the books as the whole passes would: a line the
// change reaches far, or through the other pass, carries its mark, and the whole passes change
// nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "books/twin_books.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/trash.hpp"

namespace {

using fin_app::App;
using fin_app::marking::First;
using fin_app::marking::Place;
using fin_app::testing::day;
using fin_app::testing::lines_of;
using fin_app::testing::settle;
using fin_core::day::Day;

enum Account { Checking = 1, Savings, Brokerage };

struct Line {
  Account account = Checking;
  std::string day;
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::string> category = std::nullopt;
};

// The books on both sides: the lines in order (ids 1, 2, ...) and the closed months.
struct Books {
  std::vector<Line> lines;
  std::vector<std::string> closed;
};

// A change made the same way to both books; gives the places it touched.
using Change = std::function<std::vector<Place>(App&)>;

Place place_of(App& books, std::int64_t id) {
  const std::int64_t ids[] = {id};
  auto found = fin_db::marking_reads::lines_of(books.db(), ids);
  EXPECT_TRUE(found && found->size() == 1) << "line " << id;
  if (!found || found->empty()) return {};
  const auto& l = found->front();
  return {l.account_id, l.day, l.cents};
}

std::int64_t add_line(App& books, const Line& l) {
  fin_db::ledger::NewTxn row{fin_db::ledger::AccountId{l.account},
                             day(l.day),
                             l.cents,
                             l.payee,
                             "",
                             l.category,
                             std::nullopt};
  const auto id = fin_db::manual::add_manual_txn(books.db(), row);
  EXPECT_TRUE(id) << id.error().text();
  return id.value_or(0);
}

// The changes, each as a partner's file or an operation of the program could make it.
Change add(Line l) {
  return [l](App& books) -> std::vector<Place> { return {place_of(books, add_line(books, l))}; };
}
// Lines added in one change, as a partner's file adds them.
Change add_all(std::vector<Line> lines) {
  return [lines](App& books) -> std::vector<Place> {
    std::vector<Place> touched;
    for (const auto& l : lines) touched.push_back(place_of(books, add_line(books, l)));
    return touched;
  };
}
Change remove(std::int64_t id) {
  return [id](App& books) -> std::vector<Place> {
    const Place was = place_of(books, id);
    const std::int64_t ids[] = {id};
    EXPECT_TRUE(fin_db::trash::delete_txns(books.db(), ids, "2026-12-31"));
    return {was};
  };
}
Change file(std::int64_t id, std::optional<std::string> category) {
  return [id, category](App& books) -> std::vector<Place> {
    EXPECT_TRUE(fin_db::flags::set_txn_category(books.db(), id, category));
    return {place_of(books, id)};
  };
}
Change move(std::int64_t id, std::string to, std::int64_t cents, Account account) {
  return [=](App& books) -> std::vector<Place> {
    const Place was = place_of(books, id);
    const auto keys = fin_db::ledger::PeriodKeys::of(day(to));
    const std::string sql = "UPDATE txn SET day = '" + to + "', week_key = '" + keys.week +
                            "', month_key = '" + keys.month + "', quarter_key = '" + keys.quarter +
                            "', year_key = '" + keys.year + "', cents = " + std::to_string(cents) +
                            ", account_id = " + std::to_string(account) +
                            " WHERE id = " + std::to_string(id);
    EXPECT_TRUE(fin_db::detail::exec(fin_db::detail::DbAccess::conn(books.db()), sql.c_str()));
    return {was, place_of(books, id)};
  };
}
// A deleted netted line and the partner it released, as deleting lines does.
Change release(std::int64_t gone, std::int64_t partner) {
  return [=](App& books) -> std::vector<Place> {
    std::vector<Place> touched = remove(gone)(books);
    const std::int64_t ids[] = {partner};
    EXPECT_TRUE(fin_db::flags::set_netted(books.db(), ids, false));
    touched.push_back(place_of(books, partner));
    return touched;
  };
}
Change side(std::int64_t id, std::optional<fin_db::sides::Side> to) {
  return [=](App& books) -> std::vector<Place> {
    EXPECT_TRUE(fin_db::sides::set_txn_side(books.db(), id, to));
    return {place_of(books, id)};
  };
}

class MarkNear : public fin_app::testing::TwinBooks {
 protected:
  static void prepare(App& books, const Books& b, First settled = First::Transfers) {
    ASSERT_EQ(fin_db::accounts::find_or_add_account(books.db(), "Checking", "checking")->value,
              Checking);
    ASSERT_EQ(fin_db::accounts::find_or_add_account(books.db(), "Savings", "savings")->value,
              Savings);
    ASSERT_EQ(fin_db::accounts::find_or_add_account(books.db(), "Brokerage", "investment")->value,
              Brokerage);
    ASSERT_TRUE(books.db().set_setting("business_enabled", "1"));
    for (const auto& l : b.lines) add_line(books, l);
    std::string closed = "[";
    for (const auto& month : b.closed) closed += (closed.size() > 1 ? ",\"" : "\"") + month + "\"";
    ASSERT_TRUE(books.db().set_setting("closed_months", closed + "]"));
    settle(books, settled);
  }

  // Makes `change` on both books; gives what the near passes marked, after checking that every
  // line's marks are the whole passes' and that both count the same lines.
  std::uint64_t compare(const Change& change, First first) {
    const auto touched = change(*app);
    change(*whole);
    auto near = fin_app::marking::mark_near(*app, touched, first);
    EXPECT_TRUE(near) << near.error().text();
    EXPECT_EQ(near.value_or(0), settle(*whole, first));
    EXPECT_EQ(lines_of(*app), lines_of(*whole));
    return near.value_or(0);
  }
};

struct Case {
  std::string name;
  Books books;
  Change change;
  First first = First::Transfers;
  std::uint64_t marked = 0;  // lines newly marked after the change
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Outs of Checking on the 5th, 9th, ... of February and ins of Savings a day before each, the
// month closed: each out holds the in just before it, the last (on 1 March) one of February,
// and the in of 4 March stays free.
std::vector<Line> closed_run() {
  std::vector<Line> run;
  for (int k = 0; k < 7; ++k) {
    const int in_day = 4 + 4 * k;
    run.push_back({Savings, "2026-02-" + std::to_string(100 + in_day).substr(1), 5000,
                   k == 0 ? "Zed" : "From checking"});
    run.push_back({Checking,
                   k == 6 ? "2026-03-01" : "2026-02-" + std::to_string(101 + in_day).substr(1),
                   -5000, "To savings"});
  }
  run.push_back({Savings, "2026-03-04", 5000, "From checking"});  // 15: no out takes it
  return run;
}

// Outs of Checking and ins of Savings of one amount, each out three days before an in and two
// after the one before: with February closed, each out holds the in after it, the out of 27
// February the in of 2 March, and the out of 5 March, three days after that, none.
std::vector<Line> moving_run() {
  std::vector<Line> run;
  Day out = day("2026-02-02");
  for (int k = 0; k < 6; ++k, out += std::chrono::days(5)) {
    run.push_back({Checking, fin_core::day::format_day(out), -5000, "Zed Moves"});
    run.push_back(
        {Savings, fin_core::day::format_day(out + std::chrono::days(3)), 5000, "Zed Moves"});
  }
  run.push_back({Checking, "2026-03-05", -5000, "Zed Moves"});  // 13
  return run;
}

// A purchase, money back from the same shop filed as pay, and money out of Savings two days
// later of the same amount.
std::vector<Line> salary_back() {
  return {{Checking, "2026-05-01", -5000, "Shoe Hut", "Shopping"},
          {Checking, "2026-05-10", 3000, "Shoe Hut", "Salary"},
          {Savings, "2026-05-12", -3000, "To checking"}};
}

const Case kCases[] = {
    {"ALegPairsWithTheOtherAccountsLeg",
     {{{Savings, "2026-04-02", 5000, "From checking"}}, {}},
     add({Checking, "2026-04-01", -5000, "To savings"}),
     First::Transfers,
     2},
    // Each out of the closed month holds the in three days after it. The new in, two days
    // before the first, takes it, whose in the next out takes, and so on along the month: the
    // out of 5 March takes the in of 2 March, five weeks after the new line.
    {"ALegMovesPairsAlongAClosedMonth",
     {moving_run(), {"2026-02"}},
     add({Savings, "2026-01-31", 5000, "Zed Moves"}),
     First::Transfers,
     2},
    // Netting the in of 4 February with a new payment frees the out after it, which takes the
    // next in, and so on: the out of 1 March takes the in of 4 March.
    {"ANettedLegMovesPairsAlongAClosedMonth",
     {closed_run(), {"2026-02"}},
     add({Savings, "2026-01-20", -5000, "Zed"}),
     First::Refunds,
     4},
    // The same when the transfer pass goes first: it finds nothing until the refund pass nets.
    {"ANettedLegMovesPairsOnceTheRefundPassRan",
     {closed_run(), {"2026-02"}},
     add({Savings, "2026-01-20", -5000, "Zed"}),
     First::Transfers,
     4},
    {"ADeletedLegOfAClosedMonthFreesItsPartner",
     {{{Checking, "2026-03-30", -5000, "To savings"},
       {Savings, "2026-04-02", 5000, "From checking"},
       {Checking, "2026-04-05", -5000, "To savings"}},
      {"2026-03"}},
     remove(1),
     First::Transfers,
     2},
    {"AMovedLegLeavesItsPartnerAndPairsWhereItLands",
     {{{Checking, "2026-03-30", -5000, "To savings"},
       {Savings, "2026-04-02", 5000, "From checking"},
       {Checking, "2026-04-05", -5000, "To savings"},
       {Savings, "2026-06-12", 7000, "From checking"}},
      {"2026-03"}},
     move(1, "2026-06-10", -7000, Checking),
     First::Transfers,
     4},
    // The same line, uncategorised again: a leg of a transfer when that pass goes first, else a
    // refund that takes the purchase's category and so is no leg.
    {"AnUncategorisedLineIsATransferLegFirst",
     {salary_back(), {}},
     file(2, std::nullopt),
     First::Transfers,
     2},
    {"AnUncategorisedLineIsARefundFirst",
     {salary_back(), {}},
     file(2, std::nullopt),
     First::Refunds,
     1},
    {"AReleasedReversalNetsWithAnEarlierPayment",
     {{{Checking, "2026-02-20", -2500, "Cafe Luna", "Dining"},
       {Checking, "2026-03-01", -2500, "Cafe Luna", "Dining"},
       {Checking, "2026-03-10", 2500, "Cafe Luna"}},
      {}},
     release(2, 3),
     First::Refunds,
     2},
    // The reversal nets a refund of 11 February, whose purchase then has enough left for the
    // refund of 1 June, more than four months after the new line.
    {"ANewReversalFreesAPurchaseForALaterRefund",
     {{{Checking, "2026-02-01", -5000, "Shoe Hut", "Shopping"},
       {Checking, "2026-02-11", 3000, "Shoe Hut"},
       {Checking, "2026-06-01", 2500, "Shoe Hut"}},
      {}},
     add({Checking, "2026-01-20", -3000, "Shoe Hut"}),
     First::Refunds,
     3},
    // Lines years apart in one account: each reversal is netted, and nothing between is read.
    {"ReversalsYearsApartAreEachNetted",
     {{{Checking, "2024-03-01", -2500, "Cafe Luna", "Dining"},
       {Checking, "2026-03-20", -4000, "Cafe Luna", "Dining"}},
      {}},
     add_all({{Checking, "2024-03-09", 2500, "Cafe Luna"},
              {Checking, "2026-04-05", 4000, "Cafe Luna"}}),
     First::Refunds,
     4},
    // A purchase moved to the business side takes its refund along (a side is no new mark).
    {"ARefundFollowsItsPurchasesSide",
     {{{Checking, "2026-05-01", -9000, "Lamp Barn", "Home"},
       {Checking, "2026-05-31", 2000, "Lamp Barn"}},
      {}},
     side(1, fin_db::sides::Side::Business),
     First::Refunds,
     0},
    {"ATradeInABrokerageAccountIsFiled",
     {{{Checking, "2026-05-01", -100000, "To brokerage"}}, {}},
     add({Brokerage, "2026-05-04", -100000, "BUY INDEX FUND"}),
     First::Transfers,
     1},
    {"AReversalOfAnEarlierPaymentIsNetted",
     {{{Checking, "2026-03-20", -2500, "Cafe Luna", "Dining"}}, {}},
     add({Checking, "2026-04-05", 2500, "Cafe Luna"}),
     First::Transfers,
     2},
};

class MarkNearCases : public MarkNear, public ::testing::WithParamInterface<Case> {};

TEST_P(MarkNearCases, MarksWhatTheWholePassesMark) {
  const Case& c = GetParam();
  prepare(*app, c.books);
  prepare(*whole, c.books);
  ASSERT_EQ(lines_of(*app), lines_of(*whole));
  EXPECT_EQ(compare(c.change, c.first), c.marked);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkNearCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Dense books (few amounts, few payees, two closed months) and a hundred random changes of
// every kind, both passes first in turn.
TEST_F(MarkNear, EveryChangeOfASequenceMarksWhatTheWholePassesMark) {
  std::mt19937 rng(73);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::int64_t amounts[] = {1500, 2500, 4000};
  const char* payees[] = {"Shoe Hut", "Cafe Luna", "To savings", "BUY FUND"};
  const auto random_line = [&] {
    const int at = pick(150);
    const auto d = day("2026-01-01") + std::chrono::days(at);
    const std::int64_t cents = amounts[pick(3)] * (pick(3) == 0 ? 1 : -1);
    std::optional<std::string> category;
    if (pick(4) == 0) category = pick(2) == 0 ? "Shopping" : "Salary";
    return Line{static_cast<Account>(1 + pick(3)), fin_core::day::format_day(d), cents,
                payees[pick(4)], category};
  };
  Books books;
  books.closed = {"2026-02", "2026-04"};
  for (int i = 0; i < 120; ++i) books.lines.push_back(random_line());
  prepare(*app, books);
  prepare(*whole, books);
  ASSERT_EQ(lines_of(*app), lines_of(*whole));

  std::uint64_t marked = 0;
  for (int step = 0; step < 100; ++step) {
    SCOPED_TRACE("change " + std::to_string(step));
    const auto lines = lines_of(*app);
    const std::int64_t some =
        lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))].id;
    Change change;
    switch (pick(6)) {
      case 0:
      case 1:
        change = add(random_line());
        break;
      case 2:
        change = remove(some);
        break;
      case 3: {
        const Line to = random_line();
        change = move(some, to.day, to.cents, to.account);
        break;
      }
      case 4:
        change = file(some, pick(2) == 0 ? std::nullopt : std::optional<std::string>("Salary"));
        break;
      default:
        change =
            side(some, pick(2) == 0 ? std::nullopt : std::optional(fin_db::sides::Side::Business));
        break;
    }
    marked += compare(change, step % 2 == 0 ? First::Transfers : First::Refunds);
    if (HasFailure()) break;
  }
  EXPECT_GT(marked, 20u);  // the changes made marks to compare
}

struct Operation {
  std::string name;
  Books books;
  First settled = First::Transfers;  // how the books were marked before
  std::function<fin_app::Result<void>(App&)> change;
  std::int64_t line = 0;  // the line the change marks, shown as `marks`
  std::string marks;
};

void PrintTo(const Operation& c, std::ostream* out) {
  *out << c.name;
}

// A line's marks: its category, "netted", "refund" and its own side.
std::string marks_of(const fin_db::marking_reads::MarkLine& l) {
  std::string out = l.category.value_or("-");
  if (l.netted) out += " netted";
  if (l.refund) out += " refund";
  if (l.side) out += " " + std::string(l.side->text());
  return out;
}

template <class F>
fin_app::Result<void> done(F&& step) {
  MARLOW_TRY(std::forward<F>(step)());
  return {};
}

const Operation kOperations[] = {
    // Each out of the closed month holds the in three days after it; the line entered two days
    // before the first moves every pair along, and the out of 5 March takes the in of 2 March.
    {"AHandEnteredLineMovesPairsAlongAClosedMonth",
     {moving_run(), {"2026-02"}},
     First::Transfers,
     [](App& app) {
       return done([&] {
         return fin_app::transactions::add_transaction(app, Savings, day("2026-01-31"), "Zed Moves",
                                                       5000, std::nullopt, "");
       });
     },
     13,
     "Transfer"},
    {"AHandEnteredReversalIsNetted",
     {{{Checking, "2026-03-20", -2500, "Cafe Luna", "Dining"}}, {}},
     First::Transfers,
     [](App& app) {
       return done([&] {
         return fin_app::transactions::add_transaction(app, Checking, day("2026-04-05"),
                                                       "Cafe Luna", 2500, std::nullopt, "");
       });
     },
     1,
     "Dining netted"},
    // The payment deleted releases its reversal, which then pairs with money out of Savings.
    {"ADeletedPaymentFreesItsReversalToPairAsATransfer",
     {{{Checking, "2026-01-10", -2500, "Cafe Luna", "Dining"},
       {Checking, "2026-02-20", 2500, "Cafe Luna"},
       {Savings, "2026-02-22", -2500, "Zed Moves"}},
      {}},
     First::Refunds,
     [](App& app) {
       const std::int64_t ids[] = {1};
       return done([&] { return fin_app::trash::delete_transactions(app, ids); });
     },
     2,
     "Transfer"},
    {"ALineBroughtBackIsNettedAgain",
     {{{Checking, "2026-03-01", -2500, "Cafe Luna", "Dining"},
       {Checking, "2026-03-10", 2500, "Cafe Luna", "Dining"}},
      {}},
     First::Transfers,
     [](App& app) -> fin_app::Result<void> {
       const std::int64_t ids[] = {2};
       MARLOW_TRY(fin_app::trash::delete_transactions(app, ids));
       return fin_app::txn_history::restore_transaction(app, 2);
     },
     2,
     "Dining netted"},
    {"ARefundFollowsItsPurchaseToTheBusinessSide",
     {{{Checking, "2026-05-01", -9000, "Lamp Barn", "Home"},
       {Checking, "2026-05-31", 2000, "Lamp Barn"}},
      {}},
     First::Transfers,
     [](App& app) {
       return done([&] {
         return fin_app::side_books::move_txn_side(app, 1, fin_db::sides::Side::Business, false);
       });
     },
     2,
     "Home refund business"},
    {"MoneyBackFiledOutOfPayIsARefund",
     {{{Checking, "2026-05-01", -5000, "Shoe Hut", "Shopping"},
       {Checking, "2026-05-10", 3000, "Shoe Hut", "Salary"}},
      {}},
     First::Transfers,
     [](App& app) {
       return done([&] { return fin_app::transactions::set_category(app, 2, "Returns", false); });
     },
     2,
     "Returns refund"},
    // Undoing a filing gives back rules that file money in under a category: it becomes an
    // income one, so the refund of 10 May filed under it no longer counts and its purchase is
    // free for the refund of 20 May, far from the line filed.
    {"RulesGivenBackMakeACategoryIncome",
     {{{Checking, "2026-05-01", -5000, "Shoe Hut", "Shopping"},
       {Checking, "2026-05-10", 3000, "Shoe Hut", "Windfalls"},
       {Checking, "2026-05-20", 2500, "Shoe Hut"},
       {Savings, "2026-11-02", 120000, "Acme Works", "Windfalls"}},
      {}},
     First::Transfers,
     [](App& app) {
       const fin_ledger::rules::Rule pay{"acme works", "Windfalls",
                                         fin_ledger::rules::Direction::In, true};
       return fin_app::transactions::undo_category(
           app, {4, std::nullopt, {}, std::vector<fin_ledger::rules::Rule>{pay}});
     },
     3,
     "Shopping refund"},
    {"AFilingUndoneLeavesATransferLeg",
     {{{Checking, "2026-05-10", 3000, "Zed Moves", "Gifts"},
       {Savings, "2026-05-12", -3000, "Zed Moves"}},
      {}},
     First::Transfers,
     [](App& app) {
       return fin_app::transactions::undo_category(app, {1, std::nullopt, {}, std::nullopt});
     },
     1,
     "Transfer"},
    {"AChangeUndoneFromTheHistoryLeavesATransferLeg",
     {{{Checking, "2026-05-10", 3000, "Zed Moves"}, {Checking, "2026-06-30", -1, "Kiosk"}}, {}},
     First::Transfers,
     [](App& app) -> fin_app::Result<void> {
       MARLOW_TRY(fin_app::transactions::set_category(app, 1, "Gifts", false));
       // Money out of Savings comes in while the line is filed: nothing pairs with it then.
       fin_db::ledger::NewTxn out{fin_db::ledger::AccountId{Savings},
                                  day("2026-05-12"),
                                  -3000,
                                  "Zed Moves",
                                  "",
                                  std::nullopt,
                                  std::nullopt};
       MARLOW_TRY(fin_app::from_store(fin_db::manual::add_manual_txn(app.db(), out)));
       MARLOW_ASSIGN_OR_RETURN(auto history, fin_app::txn_history::transaction_history(app, 1));
       return fin_app::txn_history::undo_history(app, history.front().id);
     },
     1,
     "Transfer"},
};

class MarksAfterOperations : public MarkNear, public ::testing::WithParamInterface<Operation> {};

// The whole passes run again after the operation change no line: it left them settled.
TEST_P(MarksAfterOperations, LeaveWhatTheWholePassesLeave) {
  const Operation& c = GetParam();
  prepare(*app, c.books, c.settled);
  const auto changed = c.change(*app);
  ASSERT_TRUE(changed) << changed.error().text();
  const auto after = lines_of(*app);
  const auto marked =
      std::find_if(after.begin(), after.end(), [&](const auto& l) { return l.id == c.line; });
  ASSERT_NE(marked, after.end());
  EXPECT_EQ(marks_of(*marked), c.marks);
  settle(*app, First::Refunds);
  EXPECT_EQ(lines_of(*app), after);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarksAfterOperations, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return info.param.name; });

}  // namespace
