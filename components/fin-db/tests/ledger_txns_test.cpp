// Line queries and the per-line maps: every line whatever its flags, in day and id order.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <type_traits>
#include <vector>

#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "fin_db/visibility.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::Money;
using ledger::Txn;

using TxnsTest = LedgerTest;

// The lines go in out of day order on purpose. LATE gets the lowest id and is still expected last,
// while FIRST and SECOND share 2026-03-01 and fall back to id order.
TEST_F(TxnsTest, BetweenTwoDaysBothIncluded) {
  const std::int64_t a = account();
  const std::int64_t late = add(a, "2026-03-31", -300, "Food", "LATE");
  const std::int64_t first = add(a, "2026-03-01", -100, "", "FIRST");
  const std::int64_t second = add(a, "2026-03-01", 200, "Pay", "SECOND");
  // One line on the day before the range and one on the day after it. The comparison with the
  // whole vector fails if either bound lets its neighbour in.
  add(a, "2026-02-28", -1);
  add(a, "2026-04-01", -1);
  set(second, "hidden=1, netted=1, memo='m', stream='Job'");

  auto got = fin_db::lines::txns_between(*db, d("2026-03-01"), d("2026-03-31"));
  ASSERT_TRUE(got) << got.error().text();
  // A memo that was not given reads back as an empty string, while a missing category or stream is
  // nullopt. SECOND is hidden and netted and is still listed.
  EXPECT_EQ(*got,
            (std::vector<Txn>{
                {first, a, d("2026-03-01"), Money(-100), "FIRST", "", std::nullopt, std::nullopt},
                {second, a, d("2026-03-01"), Money(200), "SECOND", "m", "Pay", "Job"},
                {late, a, d("2026-03-31"), Money(-300), "LATE", "", "Food", std::nullopt},
            }));
  // A range whose first day lies after its last is an empty result, not an error.
  auto none = fin_db::lines::txns_between(*db, d("2026-04-02"), d("2026-04-01"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Reading one line by id must fill the same fields as the range read, so the result is compared
  // with the second element from above.
  auto one = fin_db::lines::get_txn(*db, second);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, got->at(1));
  auto missing = fin_db::lines::get_txn(*db, 999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "not found: transaction 999");
}

// A statement's end balance is checked against the book balance through its closing day: a line
// of that day counts, a line of the next day and another account's line do not.
TEST_F(TxnsTest, TheBalanceThroughAClosingDayCountsThatDayAndNotTheNext) {
  const std::int64_t a = account();
  const std::int64_t other = account("Savings");
  // Without a WHERE clause this gives both accounts an opening balance of 1000, so the sums below
  // depend on the account filter to keep the -8000 on Savings out.
  sql("UPDATE account SET opening_cents = 1000");
  add(a, "2026-03-30", -100);
  add(a, "2026-03-31", -200);
  add(a, "2026-04-01", -400);
  add(other, "2026-03-31", -8000);
  // Worked through from the opening 1000: before the first line it stands alone, then 1000 - 100 =
  // 900, 900 - 200 = 700 and 700 - 400 = 300.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"2026-03-29", 1000},
      {"2026-03-30", 900},
      {"2026-03-31", 700},  // the closing day's own line is in
      {"2026-04-01", 300},
  };
  for (const auto& [closing, want] : cases) {
    SCOPED_TRACE(closing);
    const auto got = fin_db::listing::balance_through(*db, ledger::AccountId{a}, d(closing));
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, want);
  }
}

TEST_F(TxnsTest, UncategorizedAndFirstDay) {
  // A store without lines has no first day, which is a successful read of nullopt and not an
  // error.
  auto empty = fin_db::lines::first_txn_day(*db);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, std::nullopt);

  const std::int64_t a = account();
  // Added first, so it has the lower id but the later day; the order checked below therefore has
  // to come from the day.
  const std::int64_t later = add(a, "2026-05-02", -1);
  add(a, "2026-05-01", -1, "Food");
  const std::int64_t split = add(a, "2026-05-01", -2);
  // The two parts add up to the line's own -2 cents.
  const std::vector<ledger::SidedSplit> parts = {{"Food", Money(-1), {}}, {"Fun", Money(-1), {}}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(*db, split, parts));
  auto got = fin_db::lines::uncategorized_txns(*db);
  ASSERT_TRUE(got);
  // Two of the three lines are left, since the one filed under Food has a category of its own.
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(got->at(0).id, split);  // split parts do not give the line a category
  EXPECT_EQ(got->at(1).id, later);

  auto first = fin_db::lines::first_txn_day(*db);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, d("2026-05-01"));
}

// Days are stored as text, so a value that is no date can sit in the column and shows up when a
// reader turns it into a day.
TEST_F(TxnsTest, ADamagedStoredDayIsADatabaseError) {
  const std::int64_t a = account();
  set(add(a, "2026-05-01", -1), "day='2026-05-32'");
  // Compared as text, 2026-05-32 lies between the two bounds, so the range picks the row up and
  // the failure comes from reading its day.
  auto between = fin_db::lines::txns_between(*db, d("2026-01-01"), d("2026-12-31"));
  ASSERT_FALSE(between);
  EXPECT_EQ(between.error().text(), "database error: stored day \"2026-05-32\" is not a date");
  auto first = fin_db::lines::first_txn_day(*db);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind(), DbError::Kind::Sqlite);
}

TEST_F(TxnsTest, PerLineMaps) {
  const std::int64_t a = account();
  const std::int64_t plain = add(a, "2026-05-01", -1);
  const std::int64_t netted = add(a, "2026-05-01", -1);
  const std::int64_t refund = add(a, "2026-05-01", 1);
  const std::int64_t noted = add(a, "2026-05-01", -1);
  const std::int64_t tagged = add(a, "2026-05-01", -1);
  set(netted, "netted=1, merchant=''");
  set(refund, "refund=1, netted=1, merchant='Acme'");
  set(noted, "note='lunch'");
  set(tagged, "tags='a, b'");

  auto flags = fin_db::lines::txn_flags(*db);
  ASSERT_TRUE(flags);
  // The pair is netted, then refund. A line with neither flag has no entry, so plain, noted and
  // tagged are absent.
  EXPECT_EQ(*flags, (std::map<std::int64_t, ledger::TxnFlags>{{netted, {true, false}},
                                                              {refund, {true, true}}}));
  auto extras = fin_db::lines::txn_extras(*db);
  ASSERT_TRUE(extras);
  // The pair is note, then tags. A line that has one of them gets an entry, with an empty string
  // for the other.
  EXPECT_EQ(*extras, (std::map<std::int64_t, ledger::NoteTags>{{noted, {"lunch", ""}},
                                                               {tagged, {"", "a, b"}}}));
  auto merchants = fin_db::lines::txn_merchants(*db);
  ASSERT_TRUE(merchants);
  // An empty merchant that was stored is kept as an entry, which sets it apart from a line whose
  // merchant was not set and which is missing from the map.
  EXPECT_EQ(*merchants, (std::map<std::int64_t, std::string>{{netted, ""}, {refund, "Acme"}}));
  EXPECT_FALSE(merchants->contains(plain));
}

// The facts of some lines are exactly what each per-line reader gives for those lines.
TEST_F(TxnsTest, LineFactsAreEachReadersOwnForTheGivenLines) {
  const std::int64_t a = account();
  std::vector<std::int64_t> ids;
  // One set of columns for each line, spread so that the lines left out of the question below, the
  // first and the third, carry facts too. A reader that ignored the given ids would return those
  // as well.
  const char* const sets[] = {
      "netted=1, merchant=''",
      "refund=1, note='lunch', side='business', side_by='rule'",
      "tags='a, b', side='personal', owner='joint', hidden=1",
      "owner='alice', private=1, dedupe_key='manual|7|0', merchant='Acme'",
      "hidden=2, owner=' Joint '",
  };
  for (const char* columns : sets) {
    ids.push_back(add(a, "2026-05-01", -100));
    set(ids.back(), columns);
  }
  // The parts make up the line's -100 as -60 and -40, one with a side and one without.
  ASSERT_TRUE(fin_db::splits::set_sided_splits(
      *db, ids[1],
      std::vector<ledger::SidedSplit>{{"Food", Money(-60), sides::Side::Business},
                                      {"Home", Money(-40), std::nullopt}}));
  ASSERT_TRUE(fin_db::splits::set_sided_splits(
      *db, ids[4], std::vector<ledger::SidedSplit>{{"Food", Money(-100), std::nullopt}}));

  // Every other line, a line that is not there, and one id twice.
  const std::vector<std::int64_t> asked = {ids[1], ids[3], ids[4], 9999, ids[3]};
  // The set drops the repeated id. The 9999 can stay in it, since the filter removes entries and
  // adds none.
  const std::set<std::int64_t> in(asked.begin(), asked.end());
  // Cuts a reader's full result down to the asked ids. It takes its container by value, so it can
  // erase from its own copy.
  auto only = [&](auto all) {
    for (auto it = all.begin(); it != all.end();) {
      const std::int64_t id = [&] {
        // The branch is chosen at compile time because a set of ids has plain integers as
        // elements, for which it->first would not compile.
        if constexpr (std::is_integral_v<std::decay_t<decltype(*it)>>) {
          return *it;
        } else {
          return it->first;
        }
      }();
      // erase returns the iterator after the removed element, so the loop moves on in both cases
      // without touching an invalid iterator.
      it = in.contains(id) ? std::next(it) : all.erase(it);
    }
    return all;
  };
  // Some readers return a vector of ids where the facts hold a set, so the vector is turned into a
  // set before it is filtered and compared.
  auto as_set = [](const std::vector<std::int64_t>& v) {
    return std::set<std::int64_t>(v.begin(), v.end());
  };
  auto facts = fin_db::listing::line_facts(*db, asked);
  ASSERT_TRUE(facts) << facts.error().text();
  EXPECT_EQ(facts->splits, only(*fin_db::splits::all_sided_splits(*db)));
  EXPECT_EQ(facts->extras, only(*fin_db::lines::txn_extras(*db)));
  // The one netted line is ids[0], which was not asked for, so this expects an empty set.
  EXPECT_EQ(facts->netted, only(as_set(*fin_db::flags::netted_ids(*db))));
  EXPECT_EQ(facts->refunds, only(as_set(*fin_db::flags::refund_ids(*db))));
  EXPECT_EQ(facts->sides, only(*fin_db::sides::txn_sides(*db)));
  EXPECT_EQ(facts->side_by, only(*fin_db::sides::txn_side_by(*db)));
  EXPECT_EQ(facts->owners, only(*fin_db::owners::txn_owners(*db)));
  EXPECT_EQ(facts->merchants, only(*fin_db::lines::txn_merchants(*db)));
  EXPECT_EQ(facts->hidden, only(*fin_db::flags::hidden_ids(*db)));
  EXPECT_EQ(facts->manual, only(as_set(*fin_db::manual::manual_ids(*db))));
  EXPECT_EQ(facts->private_lines, only(as_set(*fin_db::visibility::private_txn_ids(*db))));
  // Two empty results would also compare equal above; these two checks make sure there was
  // something to compare.
  EXPECT_FALSE(facts->sides.empty());
  EXPECT_FALSE(facts->splits.empty());

  // A text that does not read fails the lines it belongs to, not others.
  set(ids[0], "owner='not a key!'");
  // The damaged line is ids[0], which is not among the asked ids, so this read still succeeds.
  // Asked for by itself it fails as Invalid, not as the Sqlite kind that a damaged day gives.
  EXPECT_TRUE(fin_db::listing::line_facts(*db, asked));
  auto damaged = fin_db::listing::line_facts(*db, std::vector<std::int64_t>{ids[0]});
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), DbError::Kind::Invalid);
  // Asking for no lines at all succeeds as well.
  EXPECT_TRUE(fin_db::listing::line_facts(*db, {}));
}

}  // namespace
}  // namespace fin_db::testing
