// Split parts: replaced whole, read in the order written, owners set per part.
#include <gtest/gtest.h>

#include "fin_db/owners.hpp"
#include "fin_db/splits.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using ledger::Money;
using ledger::SidedSplit;
using ledger::Split;
using owners::Owner;
using sides::Side;

class SplitsTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    line_ = add(account(), "2026-05-01", -3000);
  }
  // The helper returns void because ASSERT_TRUE leaves the function with a bare return. A failure
  // here ends the helper only; the test that called it goes on.
  void split(std::int64_t id, const std::vector<SidedSplit>& parts) {
    auto r = fin_db::splits::set_sided_splits(*db, id, parts);
    ASSERT_TRUE(r) << r.error().text();
  }
  // This one returns a value, so it uses EXPECT_TRUE and falls back to an empty list. A failed
  // read then looks like a line without parts, but the test is already marked as failed.
  std::vector<Split> parts_of(std::int64_t id) {
    auto r = fin_db::splits::splits_of(*db, id);
    EXPECT_TRUE(r) << r.error().text();
    return r.value_or(std::vector<Split>{});
  }
  std::int64_t line_ = 0;
};

TEST_F(SplitsTest, ReplacedWholeInTheOrderGiven) {
  split(line_, {{" Food ", Money(-1000), {}}, {"Rent", Money(-2000), Side::Business}});
  EXPECT_EQ(parts_of(line_), (std::vector<Split>{{"Food", Money(-1000)}, {"Rent", Money(-2000)}}));
  // The same two parts in reverse order show that reading follows the order given, not the name or
  // the amount.
  split(line_, {{"Rent", Money(-2000), Side::Business}, {"Food", Money(-1000), {}}});
  EXPECT_EQ(parts_of(line_), (std::vector<Split>{{"Rent", Money(-2000)}, {"Food", Money(-1000)}}));
  auto sided = fin_db::splits::all_sided_splits(*db);
  ASSERT_TRUE(sided);
  EXPECT_EQ(*sided,
            (std::map<std::int64_t, std::vector<SidedSplit>>{
                {line_,
                 {{"Rent", Money(-2000), Side::Business}, {"Food", Money(-1000), std::nullopt}}}}));
  // Names are trimmed, and categories are created when first used, here with the kind expense. The
  // second write reuses both, so there are still two.
  EXPECT_EQ(q("SELECT name || '/' || kind FROM category ORDER BY name"),
            "Food/expense\nRent/expense");
  // Two rows and not four: the parts of the first write are gone.
  EXPECT_EQ(q("SELECT count(*) FROM split WHERE gid LIKE 's:%'"), "2");

  // An empty list removes the parts, and the line then drops out of the map altogether instead of
  // staying with an empty list. Reading an id that has no line also gives an empty list, not an
  // error.
  split(line_, {});
  EXPECT_TRUE(parts_of(line_).empty());
  auto all = fin_db::splits::all_splits(*db);
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
  EXPECT_TRUE(parts_of(999).empty());
}

TEST_F(SplitsTest, AllSplitsKeepEachLinesOrder) {
  const std::int64_t second = add(account("Other"), "2026-05-02", 10);
  split(line_, {{"A", Money(-1), {}}});
  split(second, {{"B", Money(4), {}}, {"C", Money(6), {}}});
  // Rewriting the first line last puts its new parts after those of the second, so the map has to
  // group by line and keep the order within each. The parts need not add up to the line: -2 and -1
  // are accepted on a line of -3000.
  split(line_, {{"D", Money(-2), {}}, {"A", Money(-1), {}}});
  auto all = fin_db::splits::all_splits(*db);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::map<std::int64_t, std::vector<Split>>{
                      {line_, {{"D", Money(-2)}, {"A", Money(-1)}}},
                      {second, {{"B", Money(4)}, {"C", Money(6)}}}}));
}

TEST_F(SplitsTest, AFailedReplacementLeavesEverythingAsItWas) {
  split(line_, {{"Food", Money(-3000), {}}});
  // The line does not exist: the parts are refused by the schema, the new category goes too.
  auto missing = fin_db::splits::set_sided_splits(
      *db, 999, std::vector<SidedSplit>{{"Brand new", Money(1), {}}});
  ASSERT_FALSE(missing);
  // The refusal comes from the database itself, so its kind is Sqlite; this writer has no "not
  // found" answer of its own, unlike the side and owner writers.
  EXPECT_EQ(missing.error().kind(), DbError::Kind::Sqlite);
  // The trigger refuses only the part of -13 cents, the second one below. By then "Fun" has been
  // handled, so the write fails part-way and must be undone as a whole.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON split WHEN NEW.cents = -13 BEGIN SELECT RAISE(ABORT, "
      "'no'); END;");
  auto refused = fin_db::splits::set_sided_splits(
      *db, line_, std::vector<SidedSplit>{{"Fun", Money(-2987), {}}, {"Odd", Money(-13), {}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "database error: no");
  EXPECT_EQ(parts_of(line_), (std::vector<Split>{{"Food", Money(-3000)}}));
  // Neither "Brand new", "Fun" nor "Odd" is left: categories created for a failed write are rolled
  // back with its parts.
  EXPECT_EQ(q("SELECT group_concat(name) FROM category"), "Food");
}

TEST_F(SplitsTest, Owners) {
  split(line_, {{"A", Money(-1000), {}}, {"B", Money(-1000), {}}, {"C", Money(-1000), {}}});
  const std::int64_t unowned = add(account("Other"), "2026-05-02", 10);
  split(unowned, {{"A", Money(10), {}}});

  // Owners are matched to parts by position: A gets none, B gets ann and C is joint. As on lines,
  // joint is stored as a word and NULL means no owner.
  const std::vector<std::optional<Owner>> owners = {std::nullopt, Owner(Owner::Person{"ann"}),
                                                    Owner(Owner::Joint{})};
  ASSERT_TRUE(fin_db::splits::set_split_owners(*db, line_, owners));
  EXPECT_EQ(
      q("SELECT group_concat(coalesce(owner,'NULL')) FROM (SELECT owner FROM split WHERE txn_id=" +
        std::to_string(line_) + " ORDER BY id)"),
      "NULL,ann,joint");
  auto got = fin_db::splits::split_owners(*db);
  ASSERT_TRUE(got);
  // One owned part is enough to list the line, with an empty place for each part that has none.
  // The other line has a part but no owners, so it is left out.
  EXPECT_EQ(*got, (std::map<std::int64_t, std::vector<std::optional<Owner>>>{{line_, owners}}));

  const std::vector<std::optional<Owner>> two = {std::nullopt, std::nullopt};
  auto wrong = fin_db::splits::set_split_owners(*db, line_, two);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(),
            "invalid: transaction " + std::to_string(line_) + " has 3 split parts, not 2");
  // The list of two was refused before anything changed: ann and joint are still stored.
  EXPECT_EQ(q("SELECT count(*) FROM split WHERE owner IS NOT NULL"), "2");
  // An empty list fits a line without parts, since zero equals zero.
  EXPECT_TRUE(fin_db::splits::set_split_owners(*db, add(account("Third"), "2026-05-03", 1), {}));

  // New parts start without owners.
  split(line_, {{"A", Money(-3000), {}}});
  got = fin_db::splits::split_owners(*db);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

TEST_F(SplitsTest, OutboxQueuesTheLinesSplitsField) {
  // These two parts are written while sync is off, so they queue nothing themselves.
  split(line_, {{"A", Money(-1000), {}}, {"B", Money(-2000), {}}});
  sql("UPDATE sync_state SET on_=1");
  split(line_, {{"C", Money(-3000), {}}});
  // Three entries fit two parts removed and one added. Each names the line's field "splits" and,
  // as the 1 shows, carries the line's id and not that of a part.
  EXPECT_EQ(q("SELECT group_concat(tbl || '.' || field || '.' || (rid = " + std::to_string(line_) +
              ")) FROM (SELECT * FROM sync_outbox ORDER BY seq)"),
            "txn.splits.1,txn.splits.1,txn.splits.1");
}

}  // namespace
}  // namespace fin_db::testing
