// The markers' narrow reads: which lines each hands over, in which order, and that each is served
// by the index meant for it (the wide day index alone for a range of days).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_db/marking_reads.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

namespace mr = marking_reads;

// A small ledger of two accounts that the tests share. They refer to its lines by index in ids,
// and id() turns such an index into the text of the real id.
class MarkingReads : public LedgerTest {
 protected:
  // The inherited SetUp goes first, because account() and add() write into the store that the base
  // fixture holds.
  void SetUp() override {
    LedgerTest::SetUp();
    checking = account("Checking");
    savings = account("Savings");
    ids = {
        add(checking, "2026-03-01", -500),               // 0
        add(savings, "2026-03-02", 500),                 // 1
        add(checking, "2026-03-02", -500, "Groceries"),  // 2: categorised
        add(checking, "2026-03-03", 700),                // 3
        add(savings, "2026-03-01", -700),                // 4
        add(checking, "2026-04-10", -500),               // 5: past the ranges read
        add(checking, "2026-02-27", 900),                // 6
    };
    set(ids[1], "netted = 1");
    set(ids[3], "refund = 1");
  }

  // Each visited line as "id:cents@day", with "n" for netted and "r" for refund.
  static std::string shown(const mr::TransferLine& l) {
    // A line with id 4 and 700 cents on 2026-03-03 that is marked as a refund reads
    // "4:700@2026-03-03r".
    return std::to_string(l.id) + ":" + std::to_string(l.cents) + "@" +
           fin_core::day::format_day(l.day) + (l.netted ? "n" : "") + (l.refund ? "r" : "");
  }
  std::string id(int i) const { return std::to_string(ids[static_cast<std::size_t>(i)]); }

  std::int64_t checking = 0;
  std::int64_t savings = 0;
  std::vector<std::int64_t> ids;
};

TEST_F(MarkingReads, EachReadHandsOverItsUncategorisedLinesInItsOrder) {
  std::vector<std::string> seen;
  // The visitor appends, so seen has to be cleared before the next read.
  const auto visit = [&](const mr::TransferLine& l) { seen.push_back(shown(l)); };

  ASSERT_TRUE(mr::each_uncategorised(*db, d("2026-03-01"), d("2026-03-31"), visit));
  EXPECT_EQ(seen,
            (std::vector<std::string>{id(0) + ":-500@2026-03-01", id(4) + ":-700@2026-03-01",
                                      id(1) + ":500@2026-03-02n", id(3) + ":700@2026-03-03r"}));

  seen.clear();
  // The bound is an id and is itself excluded. No days limit this read, so the lines of February
  // and April appear, in id order and not by day.
  ASSERT_TRUE(mr::each_uncategorised_after(*db, ids[3], visit));
  EXPECT_EQ(seen, (std::vector<std::string>{id(4) + ":-700@2026-03-01", id(5) + ":-500@2026-04-10",
                                            id(6) + ":900@2026-02-27"}));

  // Amount by amount as asked, each by day; an amount without lines hands over none.
  seen.clear();
  const std::int64_t amounts[] = {700, -500, 123};
  ASSERT_TRUE(mr::each_uncategorised_of(*db, d("2026-03-01"), d("2026-03-31"), amounts, visit));
  EXPECT_EQ(seen,
            (std::vector<std::string>{id(3) + ":700@2026-03-03r", id(0) + ":-500@2026-03-01"}));

  // Each account's days among the lines added after one.
  const auto spans = mr::added_spans(*db, ids[3]);
  ASSERT_TRUE(spans);
  EXPECT_EQ(*spans, (std::vector<mr::AddedSpan>{{checking, d("2026-02-27"), d("2026-04-10")},
                                                {savings, d("2026-03-01"), d("2026-03-01")}}));

  // Counts amounts above zero on the one account: 900 and 700 here. The -500 lines and the 500 on
  // savings are left out, and being a refund does not exclude the 700.
  const auto in_days = mr::money_in_days(*db, checking, d("2026-02-01"), d("2026-03-31"));
  ASSERT_TRUE(in_days);
  EXPECT_EQ(*in_days, (std::vector<fin_core::day::Day>{d("2026-02-27"), d("2026-03-03")}));
  // The one checking line from 2026-03-04 on is the -500 in April, so no day qualifies.
  const auto none = mr::money_in_days(*db, checking, d("2026-03-04"), d("2026-12-31"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The lines the passes after a change look up by id and by one account's amount, and the kinds
// they tell investment accounts by.
TEST_F(MarkingReads, LinesByIdAndByAmountAndTheAccountsKinds) {
  // Hides the fixture's shown() for this test, because a MarkLine can have a category and marks it
  // with "c".
  const auto shown = [](const std::vector<mr::MarkLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      out.push_back(std::to_string(l.id) + ":" + std::to_string(l.cents) + "@" +
                    fin_core::day::format_day(l.day) + (l.category ? "c" : "") +
                    (l.netted ? "n" : "") + (l.refund ? "r" : ""));
    return out;
  };
  // The answer follows the question: same order, the repeated id twice, and nothing for the
  // unknown 999.
  const std::int64_t wanted[] = {ids[3], 999, ids[1], ids[3]};
  const auto by_id = mr::lines_of(*db, wanted);
  ASSERT_TRUE(by_id);
  EXPECT_EQ(shown(*by_id),
            (std::vector<std::string>{id(3) + ":700@2026-03-03r", id(1) + ":500@2026-03-02n",
                                      id(3) + ":700@2026-03-03r"}));
  const auto by_amount = mr::lines_of_amount(*db, checking, -500);
  ASSERT_TRUE(by_amount);
  EXPECT_EQ(shown(*by_amount),
            (std::vector<std::string>{id(0) + ":-500@2026-03-01", id(2) + ":-500@2026-03-02c",
                                      id(5) + ":-500@2026-04-10"}));
  // Read through the amount, never through every line.
  const std::string plan =
      q("EXPLAIN QUERY PLAN SELECT t.id FROM txn t LEFT JOIN category c ON c.id=t.category_id "
        "WHERE t.account_id = ?1 AND t.cents = ?2 ORDER BY t.day, t.id");
  // SQLite names the columns an index search is bound by, so "cents=?" shows the amount narrowing
  // the search, while "SCAN t" would mean a walk through the whole table.
  EXPECT_NE(plan.find("cents=?"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN t"), std::string::npos) << plan;

  sql(("UPDATE account SET kind = 'investment' WHERE id = " + std::to_string(savings)).c_str());
  const auto kinds = mr::open_account_kinds(*db);
  ASSERT_TRUE(kinds);
  EXPECT_EQ(*kinds,
            (std::vector<mr::AccountKind>{{checking, "checking"}, {savings, "investment"}}));
  // Closing an account takes it out of the answer, whatever its kind.
  sql(("UPDATE account SET closed = 1 WHERE id = " + std::to_string(checking)).c_str());
  EXPECT_EQ(*mr::open_account_kinds(*db), (std::vector<mr::AccountKind>{{savings, "investment"}}));
}

TEST_F(MarkingReads, EachReadTakesItsIndex) {
  // The lines themselves do not matter here; the reads run so that their statements are prepared
  // on the connection.
  const auto visit = [](const mr::TransferLine&) {};
  const std::int64_t amounts[] = {700};
  ASSERT_TRUE(mr::each_uncategorised(*db, d("2026-03-01"), d("2026-03-31"), visit));
  ASSERT_TRUE(mr::each_uncategorised_after(*db, ids[3], visit));
  ASSERT_TRUE(mr::each_uncategorised_of(*db, d("2026-03-01"), d("2026-03-31"), amounts, visit));
  ASSERT_TRUE(mr::money_in_days(*db, checking, d("2026-02-01"), d("2026-03-31")));

  // The plans of the statements the reads left prepared on the connection.
  std::vector<std::string> plans;
  // Starting from nullptr, sqlite3_next_stmt walks the statements that exist on this connection,
  // which include those kept after the reads returned.
  for (sqlite3_stmt* st = sqlite3_next_stmt(raw(), nullptr); st != nullptr;
       st = sqlite3_next_stmt(raw(), st)) {
    const std::string_view text = sqlite3_sql(st);
    // The first prefix belongs to the three uncategorised reads and the second to money_in_days.
    // Other statements are passed over, among them the EXPLAIN ones that q() runs inside this
    // loop.
    if (!text.starts_with("SELECT id, account_id, day, cents, payee, netted, refund FROM txn") &&
        !text.starts_with("SELECT day FROM txn WHERE account_id"))
      continue;
    plans.push_back(q("EXPLAIN QUERY PLAN " + std::string(text)));
  }
  // One statement for each of the four reads. If the start of a read's SQL changes, its plan is
  // not collected and this fails before the counts are looked at.
  ASSERT_EQ(plans.size(), 4u);
  int covered = 0, by_amount = 0, by_id = 0, by_account = 0;
  for (const auto& plan : plans) {
    // A temporary B-tree in a plan means that SQLite sorts the rows itself. Without one, the order
    // comes straight from the index or the table.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    // The comparison adds 0 or 1. A covering index holds every column the statement needs, so the
    // table itself is not read.
    covered += plan.find("COVERING INDEX txn_day_lines") != std::string::npos;
    by_amount +=
        plan.find("INDEX txn_cents_day (cents=? AND day>? AND day<?)") != std::string::npos;
    // The read after an id walks the table by its primary key from that id on, which also gives
    // its id order.
    by_id += plan.find("INTEGER PRIMARY KEY (rowid>?)") != std::string::npos;
    by_account +=
        plan.find("INDEX txn_account_cents (account_id=? AND cents>?)") != std::string::npos;
  }
  EXPECT_EQ(covered, 1);
  EXPECT_EQ(by_amount, 1);
  EXPECT_EQ(by_id, 1);
  EXPECT_EQ(by_account, 1);
}

}  // namespace
}  // namespace fin_db::testing
