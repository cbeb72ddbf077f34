// The repeating-payment read: a range of lines by day then id, each with its own side or else
// its account's, and left out when netted, a refund or hidden.
#include <gtest/gtest.h>

#include <functional>

#include "fin_db/accounts.hpp"
#include "fin_db/recurring_reads.hpp"
#include "fin_db/sides.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using sides::Side;

class RecurringRead : public LedgerTest {};

TEST_F(RecurringRead, GivesSidesAndLeftOutMarksOfTheRange) {
  const auto personal = account("Checking");
  const auto business = account("Shop card");
  // Lines of this account read as business unless they carry a side of their own, as the Lunch
  // line does.
  ASSERT_TRUE(fin_db::sides::set_account_side(*db, ledger::AccountId{business}, Side::Business));
  add(personal, "2026-03-02", -1500, "Fun", "STREAMLY");
  // Added after the STREAMLY line but dated a day earlier, so sorting by id alone would put it in
  // the wrong place.
  add(business, "2026-03-01", -800, "", "Paper Co");
  const auto own_side = add(business, "2026-03-02", -200, "Fun", "Lunch");
  set(own_side, "side='personal'");
  const auto netted = add(personal, "2026-03-03", 500, "", "Back");
  set(netted, "netted=1");
  const auto refund = add(personal, "2026-03-04", 700, "Fun", "STREAMLY");
  set(refund, "refund=1");
  const auto hidden = add(personal, "2026-03-05", -900, "Fun", "Hidden");
  set(hidden, "hidden=1");
  // This line and the next lie one day outside the range at either end, while Paper Co and Hidden
  // sit on its first and last day. Both ends are thus shown to be included.
  add(personal, "2026-02-28", -100, "Fun", "Before");
  add(personal, "2026-03-06", -100, "Fun", "After");

  // "day cents payee category side" with "left out" at the end where it is.
  const auto shown = [&](std::string_view from, std::string_view to) {
    auto read = recurring_reads::lines_between(*db, d(from), d(to));
    // An error becomes the one element of the list, so a failed read shows its text in the
    // mismatch.
    if (!read) return std::vector<std::string>{read.error().text()};
    std::vector<std::string> out;
    for (const auto& o : read->lines)
      out.push_back(fin_core::day::format_day(o.day) + " " + std::to_string(o.cents) + " " +
                    std::string(o.payee) + " " + std::string(o.category.value_or("-")) + " " +
                    std::string(o.side) + (o.left_out ? " left out" : ""));
    return out;
  };
  // Left-out lines are still returned, with a mark, and do not vanish from the read. The two lines
  // of 2026-03-02 come in id order, and the empty category prints as "-".
  EXPECT_EQ(shown("2026-03-01", "2026-03-05"), (std::vector<std::string>{
                                                   "2026-03-01 -800 Paper Co - business",
                                                   "2026-03-02 -1500 STREAMLY Fun personal",
                                                   "2026-03-02 -200 Lunch Fun personal",
                                                   "2026-03-03 500 Back - personal left out",
                                                   "2026-03-04 700 STREAMLY Fun personal left out",
                                                   "2026-03-05 -900 Hidden Fun personal left out",
                                               }));
  EXPECT_EQ(shown("2026-03-07", "2026-03-31"), std::vector<std::string>{});
}

}  // namespace
}  // namespace fin_db::testing

namespace fin_db::testing {
namespace {

namespace lr = fin_ledger::recurring;
using sides::Side;

// The kept search against a fresh one over the same range, after writes of every kind that move
// a line into, out of or between payment groups, or change what its lines read as.
class KeptRecurring : public LedgerTest {
 protected:
  // The base SetUp must run first, as fill writes into the store it opens.
  void SetUp() override {
    LedgerTest::SetUp();
    fill();
  }

  // Twelve months of a subscription, a business rent and pay.
  void fill() {
    // fill runs again for each new store in the case loop. Without the clear, the ids of an
    // earlier store would stay at the front and streamly[4] would pick one of them.
    streamly.clear();
    personal = account("Checking");
    business = account("Shop card");
    for (int m = 1; m <= 12; ++m) {
      // Pads the month to two digits, 9 giving 2025-09 and 10 giving 2025-10, so the text is a
      // valid day.
      const std::string month = (m < 10 ? "2025-0" : "2025-") + std::to_string(m);
      streamly.push_back(add(personal, month + "-03", -1500, "Fun", "STREAMLY"));
      add(business, month + "-10", -4000, "Rent", "GYM CLUB");
      add(personal, month + "-20", 250000, "", "ACME PAYROLL");
    }
  }

  // The yardstick: reads the lines and searches them from scratch, using nothing kept from earlier
  // calls. A failed read fails the test and gives an empty list.
  static std::vector<lr::Recurring> fresh(const Db& db, std::string_view from,
                                          std::string_view to) {
    auto read = recurring_reads::lines_between(db, d(from), d(to));
    EXPECT_TRUE(read) << read.error().text();
    return read ? lr::find(read->lines) : std::vector<lr::Recurring>{};
  }
  // Asks for the kept search, by default over the whole year that fill covers.
  std::vector<lr::Recurring> kept(std::string_view from = "2025-01-01",
                                  std::string_view to = "2025-12-31") {
    auto found = recurring_reads::found_between(*db, d(from), d(to));
    EXPECT_TRUE(found) << found.error().text();
    return found.value_or(std::vector<lr::Recurring>{});
  }

  // NOLINTBEGIN(readability-identifier-naming): the cases below name them so
  std::int64_t personal = 0;
  // Both account ids belong to the latest fill and change meaning when another store is opened.
  std::int64_t business = 0;
  // Ids of the monthly STREAMLY lines, where index i is month i + 1: streamly[4] is May and back()
  // is December.
  std::vector<std::int64_t> streamly;
  // NOLINTEND(readability-identifier-naming)
};

TEST_F(KeptRecurring, EachWriteGivesWhatAFreshSearchGives) {
  const struct {
    const char* name;
    // The lambdas read the fixture's members when called, not when the table is built, so they use
    // the ids of the store filled just before.
    std::function<void()> write;
  } cases[] = {
      {"a line joins a group", [&] { add(personal, "2025-12-29", -1500, "Fun", "STREAMLY"); }},
      {"a payee moves a line to another group", [&] { set(streamly[4], "payee='GYM CLUB'"); }},
      {"an amount turns to money in", [&] { set(streamly[5], "cents=1500"); }},
      {"hidden", [&] { set(streamly[7], "hidden=1"); }},
      {"netted", [&] { set(streamly[8], "netted=1"); }},
      {"into Transfer",
       [&] {
         auto id = fin_db::accounts::category_id(*db, "Transfer");
         // ASSERT leaves the lambda alone, not the test. The write is then skipped and the later
         // check that something changed fails as well.
         ASSERT_TRUE(id);
         set(streamly[9], "category_id=" + std::to_string(*id));
       }},
      {"a day out of the range", [&] { set(streamly[10], "day='2026-02-03'"); }},
      {"a line deleted",
       [&] {
         // Takes out a single month of pay, leaving a gap in June, where the last case removes a
         // whole group.
         sql("DELETE FROM txn WHERE payee = 'ACME PAYROLL' AND cents > 0 "
             "AND day = '2025-06-20'");
       }},
      {"a line's own side", [&] { set(streamly.back(), "side='business'"); }},
      {"an account's side",
       [&] {
         // Changes no line itself: the lines of this account have no side of their own, so what
         // they read as changes with the account.
         ASSERT_TRUE(sides::set_account_side(*db, ledger::AccountId{personal}, Side::Business));
       }},
      {"a category renamed",
       [&] { sql("UPDATE category SET name = 'Leisure' WHERE name = 'Fun'"); }},
      {"a group's lines all gone", [&] { sql("DELETE FROM txn WHERE payee = 'GYM CLUB'"); }},
  };
  int store = 0;
  for (const auto& c : cases) {
    // Names the case in each failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    // Each case on a store of its own, warmed before the write.
    auto opened = Db::open_encrypted(dir / (std::to_string(++store) + ".db"), kKey);
    ASSERT_TRUE(opened) << opened.error().text();
    // The fixture's helpers work on db, so the new store has to take its place before fill is
    // called.
    db.emplace(std::move(*opened));
    fill();
    // This call warms the kept result. Without it the call after the write would be a first search
    // and would match a fresh one even if writes went unnoticed.
    const auto before = kept();
    ASSERT_EQ(before, fresh(*db, "2025-01-01", "2025-12-31"));
    c.write();
    const auto after = kept();
    // Guards the case itself: a write that altered no result would let the comparison below pass
    // on a stale answer.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh(*db, "2025-01-01", "2025-12-31"));
  }
}

TEST_F(KeptRecurring, RangesAreKeptApart) {
  // Both ranges are warmed before the writes. The March amount then falls in both, while the
  // December payee falls in the full year alone, so each range must be brought up to date by
  // itself.
  ASSERT_EQ(kept("2025-01-01", "2025-06-30"), fresh(*db, "2025-01-01", "2025-06-30"));
  ASSERT_EQ(kept(), fresh(*db, "2025-01-01", "2025-12-31"));
  set(streamly[2], "cents=-1700");
  set(streamly[11], "payee='OTHER'");
  EXPECT_EQ(kept("2025-01-01", "2025-06-30"), fresh(*db, "2025-01-01", "2025-06-30"));
  EXPECT_EQ(kept(), fresh(*db, "2025-01-01", "2025-12-31"));
  // A range not asked for before the writes, overlapping the two kept ones, must not be answered
  // from either.
  EXPECT_EQ(kept("2025-03-01", "2025-12-31"), fresh(*db, "2025-03-01", "2025-12-31"));
}

// A write that is rolled back leaves nothing kept of it; a write by another connection is seen.
TEST_F(KeptRecurring, RolledBackAndOtherConnectionsWrites) {
  const auto committed = kept();
  sql("BEGIN");
  set(streamly[3], "payee='ELSEWHERE'");
  // Runs inside the open transaction on the same connection, so the uncommitted payee has to be
  // visible in the kept result.
  EXPECT_EQ(kept(), fresh(*db, "2025-01-01", "2025-12-31"));
  EXPECT_NE(kept(), committed);
  sql("ROLLBACK");
  // What was found inside the transaction must be dropped with it. The call also warms the result
  // again for the second half.
  EXPECT_EQ(kept(), committed);

  // Opens a second connection to the fixture's own store file. The update goes through it, so
  // nothing done on db announces the write.
  auto other = Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(other) << other.error().text();
  ASSERT_TRUE(detail::run(detail::DbAccess::conn(*other),
                          "UPDATE txn SET payee='ELSEWHERE' WHERE id=?1", streamly.back()));
  const auto after = kept();
  // First shows that the outside write was noticed at all; the next check shows that the new
  // result is right.
  EXPECT_NE(after, committed);
  EXPECT_EQ(after, fresh(*db, "2025-01-01", "2025-12-31"));
}

}  // namespace
}  // namespace fin_db::testing
