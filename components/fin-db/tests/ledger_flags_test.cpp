// Line flags and editable fields: what each writer stores, and what history and outbox see.
#include <gtest/gtest.h>

#include <set>

#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

// Calls each writer of line flags and editable fields on stored lines, then reads back the column,
// the history entries and, for the netted and refund flags, the outbox. SetUp gives each test the
// same two uncategorised lines on one account, -1000 and 500, so a change can be told from an
// untouched neighbour. Stored values are mostly compared as text, in which a NULL column shows as
// the word NULL.
class FlagsTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    acct_ = account();
    line_ = add(acct_, "2026-05-01", -1000);
    other_ = add(acct_, "2026-05-02", 500);
  }
  // group_concat over no rows still yields one row holding NULL, so an empty outbox reads as
  // "NULL" and not as an empty string.
  std::string outbox() {
    return q("SELECT group_concat(field) FROM (SELECT field FROM sync_outbox ORDER BY seq)");
  }

  std::int64_t acct_ = 0;
  std::int64_t line_ = 0;
  std::int64_t other_ = 0;
};

TEST_F(FlagsTest, SingleLineWritersRefuseAMissingLine) {
  // All four writers run while this array is built, before the loop looks at the first result.
  const std::pair<std::string_view, tl::expected<void, DbError>> cases[] = {
      {"hidden", fin_db::flags::set_txn_hidden(*db, 999, true)},
      {"category", fin_db::flags::set_txn_category(*db, 999, "Food")},
      {"merchant", fin_db::flags::set_txn_merchant(*db, 999, "Acme")},
      {"note and tags", fin_db::flags::set_txn_note_tags(*db, 999, "n", "t")},
  };
  for (const auto& [name, r] : cases) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "not found: transaction 999");
  }
  // The category was made before the line was looked for, and stays.
  EXPECT_EQ(q("SELECT name, kind FROM category"), "Food|expense");
}

TEST_F(FlagsTest, Category) {
  ASSERT_TRUE(fin_db::flags::set_txn_category(*db, line_, "  Dining "));
  EXPECT_EQ(q("SELECT c.name, c.kind FROM txn t JOIN category c ON c.id=t.category_id"),
            "Dining|expense");
  ASSERT_TRUE(fin_db::flags::set_txn_category(*db, line_, " \t"));
  // The count is 2 because other_ was never given a category.
  EXPECT_EQ(q("SELECT count(*) FROM txn WHERE category_id IS NULL"), "2");
  ASSERT_TRUE(fin_db::flags::set_txn_category(*db, line_, "Dining"));
  ASSERT_TRUE(fin_db::flags::set_txn_category(*db, line_, std::nullopt));
  // History keeps the category's id, not its name. The same id in all four entries shows that
  // naming Dining again reuses the first row.
  const std::string id = q("SELECT id FROM category WHERE name='Dining'");
  EXPECT_EQ(history(line_), "category NULL>" + id + " you\ncategory " + id +
                                ">NULL you\ncategory NULL>" + id + " you\ncategory " + id +
                                ">NULL you");
}

TEST_F(FlagsTest, MerchantIsTrimmedAndBlankClears) {
  ASSERT_TRUE(fin_db::flags::set_txn_merchant(*db, line_, "  Corner Cafe "));
  EXPECT_EQ(q("SELECT merchant FROM txn WHERE id=" + std::to_string(line_)), "Corner Cafe");
  // U+3000 is the ideographic space, so trimming has to cover blanks outside ASCII. Nothing is
  // left of the text, and the column becomes NULL.
  ASSERT_TRUE(fin_db::flags::set_txn_merchant(*db, line_, "\u3000 "));
  EXPECT_EQ(q("SELECT merchant FROM txn WHERE id=" + std::to_string(line_)), "NULL");
  EXPECT_EQ(history(line_), "merchant NULL>Corner Cafe you\nmerchant Corner Cafe>NULL you");
}

TEST_F(FlagsTest, NoteAndTagsAreStoredUnchanged) {
  ASSERT_TRUE(fin_db::flags::set_txn_note_tags(*db, line_, " lunch ", " Work,,work ,"));
  ASSERT_TRUE(fin_db::flags::set_txn_note_tags(*db, line_, " lunch ",
                                               " Work,,work ,"));  // the same again: no entry
  EXPECT_EQ(q("SELECT note || '|' || tags FROM txn WHERE id=" + std::to_string(line_)),
            " lunch | Work,,work ,");
  EXPECT_EQ(
      q("SELECT field || '=' || after FROM txn_history WHERE field <> 'added' ORDER BY field"),
      "note= lunch \ntags= Work,,work ,");
}

TEST_F(FlagsTest, HidingTwiceRecordsOnce) {
  ASSERT_TRUE(fin_db::flags::set_txn_hidden(*db, line_, true));
  ASSERT_TRUE(fin_db::flags::set_txn_hidden(*db, line_, true));
  auto hidden = fin_db::flags::hidden_ids(*db);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(*hidden, (std::set<std::int64_t>{line_}));
  EXPECT_EQ(history(line_), "hidden 0>1 you");
}

TEST_F(FlagsTest, NettedAndRefundAreLocalAndSkipMissingIds) {
  sql("UPDATE sync_state SET on_=1");
  const std::vector<std::int64_t> ids = {line_, 999, other_};
  ASSERT_TRUE(fin_db::flags::set_netted(*db, ids, true));
  auto netted = fin_db::flags::netted_ids(*db);
  ASSERT_TRUE(netted);
  EXPECT_EQ(std::set<std::int64_t>(netted->begin(), netted->end()),
            (std::set<std::int64_t>{line_, other_}));

  // Refund goes on and netted comes off for the same line; the flags read back below as netted
  // false, refund true, so clearing one leaves the other.
  const std::vector<std::int64_t> one = {other_};
  ASSERT_TRUE(fin_db::flags::set_refund(*db, one, true));
  ASSERT_TRUE(fin_db::flags::set_netted(*db, one, false));
  auto refunds = fin_db::flags::refund_ids(*db);
  ASSERT_TRUE(refunds);
  EXPECT_EQ(*refunds, one);
  auto flags = fin_db::lines::txn_flags(*db);
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->at(other_), (ledger::TxnFlags{false, true}));
  EXPECT_EQ(outbox(), "NULL");  // nothing for the partner
  EXPECT_EQ(history(other_), "");
}

TEST_F(FlagsTest, AFailedFlagUpdateWritesNone) {
  sql("CREATE TRIGGER refuse BEFORE UPDATE OF netted ON txn WHEN NEW.id = 999999 BEGIN SELECT "
      "RAISE(ABORT, 'no'); END;");
  sql("UPDATE sqlite_sequence SET seq = 999998 WHERE name = 'txn'");
  const std::int64_t third = add(acct_, "2026-05-03", 1);
  ASSERT_EQ(third, 999999);
  const std::vector<std::int64_t> ids = {line_, third};
  auto r = fin_db::flags::set_netted(*db, ids, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "database error: no");
  EXPECT_EQ(q("SELECT count(*) FROM txn WHERE netted=1"), "0");
}

}  // namespace
}  // namespace fin_db::testing
