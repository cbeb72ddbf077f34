// The passes after a change, over what the change can reach: each case makes one change to books
// the whole passes left settled, then compares every line's marks with twin books where the same
// change was made and the passes then ran over the whole ledger, in turn until neither marked
// more. A sequence of random changes on denser books does the same after every change.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "books/twin_books.hpp"
#include "fin_app/books/marking.hpp"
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

// The whole passes in turn until neither marks more; the lines they marked.
std::uint64_t settle(App& books, First first) {
  std::uint64_t marked = 0;
  bool transfers = first == First::Transfers;
  for (int quiet = 0; quiet < 2; transfers = !transfers) {
    auto r =
        transfers ? fin_app::marking::mark_transfers(books) : fin_app::marking::mark_refunds(books);
    EXPECT_TRUE(r) << r.error().text();
    const std::uint64_t here = r.value_or(0);
    marked += here;
    quiet = here == 0 ? quiet + 1 : 0;
  }
  return marked;
}

class MarkNear : public fin_app::testing::TwinBooks {
 protected:
  static void prepare(App& books, const Books& b) {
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
    settle(books, First::Transfers);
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
     {{{Checking, "2026-02-02", -5000, "To savings"},
       {Savings, "2026-02-05", 5000, "From checking"},
       {Checking, "2026-02-07", -5000, "To savings"},
       {Savings, "2026-02-10", 5000, "From checking"},
       {Checking, "2026-02-12", -5000, "To savings"},
       {Savings, "2026-02-15", 5000, "From checking"},
       {Checking, "2026-02-17", -5000, "To savings"},
       {Savings, "2026-02-20", 5000, "From checking"},
       {Checking, "2026-02-22", -5000, "To savings"},
       {Savings, "2026-02-25", 5000, "From checking"},
       {Checking, "2026-02-27", -5000, "To savings"},
       {Savings, "2026-03-02", 5000, "From checking"},
       {Checking, "2026-03-05", -5000, "To savings"}},
      {"2026-02"}},
     add({Savings, "2026-01-31", 5000, "From checking"}),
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

}  // namespace
