// Reading and writing change history, its actor, and the raw field texts behind undo.
#include <gtest/gtest.h>

#include "fin_db/history.hpp"
#include "fin_db/trash.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// Checks a line's change history: entries with their actor, raw field texts read and written back
// for undo, and the purge of entries whose line is gone. The store writes some entries itself,
// such as the "added" one that each new line starts with, and the counts below include them. The
// actor is kept in the store and marks later entries until it is replaced or cleared. The purge
// works from the ids listed in txn_gone and empties that list, so its result depends on the
// deletions and restores made before it.
class HistoryTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The category gets a fixed id so that the tests can write it as the raw text "12".
    sql("INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense')");
    id_ = line(account(), "k");
  }
  // An error becomes its text. "(absent)" stands for a NULL field, an unknown field name and a
  // missing line alike, so it does not tell these apart.
  std::string raw_field(std::int64_t txn, std::string_view field) {
    auto v = fin_db::history::txn_field_raw(*db, txn, field);
    if (!v) return v.error().text();
    return v->value_or("(absent)");
  }
  std::int64_t id_ = 0;
};

TEST_F(HistoryTest, EntriesNewestFirstWithTheirActor) {
  // No actor is set yet, so this entry is recorded as "you".
  ASSERT_TRUE(fin_db::history::add_history(*db, id_, "split", std::nullopt, "Food -4.50"));
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, "rule"));
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, "partner"));  // replaces, never a second row
  ASSERT_TRUE(fin_db::history::add_history(*db, id_, "split", "Food -4.50", std::nullopt));
  EXPECT_EQ(fin_db::history::history_actor(*db).value(), "partner");
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, std::nullopt));
  EXPECT_EQ(fin_db::history::history_actor(*db).value(), std::nullopt);

  auto entries = fin_db::history::txn_history(*db, id_);
  ASSERT_TRUE(entries) << entries.error().text();
  std::string seen;
  for (const auto& e : *entries) {
    seen += e.field + "|" + e.before.value_or("NULL") + "|" + e.after.value_or("NULL") + "|" +
            e.who + "\n";
  }
  // Newest first: the line's own "added" entry comes last, under "import". The top entry still
  // says "partner" although the actor was cleared before reading, because each entry keeps the
  // actor it was written with.
  EXPECT_EQ(seen,
            "split|Food -4.50|NULL|partner\nsplit|NULL|Food -4.50|you\nadded|NULL|NULL|import\n");
  EXPECT_TRUE(fin_db::history::txn_history(*db, id_ + 1).value().empty());

  const auto newest = entries->front();
  EXPECT_EQ(fin_db::history::history_entry(*db, newest.id).value(), newest);
  EXPECT_EQ(fin_db::history::history_entry(*db, newest.id + 100).value(), std::nullopt);
  EXPECT_EQ(fin_db::history::category_name(*db, 12, 0).value(), "Food");
  EXPECT_EQ(fin_db::history::category_name(*db, 13, 0).value(), std::nullopt);
}

TEST_F(HistoryTest, RawFieldTexts) {
  sql(("UPDATE txn SET hidden = 1, note = 'n', merchant = NULL WHERE id = " + std::to_string(id_))
          .c_str());
  const auto other = line(account("Other"), "k2");
  sql(("UPDATE txn SET category_id = 12, side = 'business' WHERE id = " + std::to_string(other))
          .c_str());
  // An unset merchant reads as absent, but unset tags read as empty text. Fields go by their
  // history names, not their columns: "category" gives 12, while "category_id" and "payee", real
  // columns of txn, give nothing.
  const struct {
    std::int64_t txn;
    const char* field;
    const char* want;
  } cases[] = {
      {id_, "hidden", "1"},
      {other, "hidden", "0"},
      {id_, "category", "(absent)"},
      {other, "category", "12"},
      {id_, "note", "n"},
      {id_, "tags", ""},
      {id_, "merchant", "(absent)"},
      {other, "side", "business"},
      {id_, "owner", "(absent)"},
      {id_, "payee", "(absent)"},
      {id_, "category_id", "(absent)"},
      {999, "note", "(absent)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.txn) + " " + c.field);
    EXPECT_EQ(raw_field(c.txn, c.field), c.want);
  }
}

TEST_F(HistoryTest, WritingRawFieldsBack) {
  // The cases run in order on one line, so each starts from what the earlier ones stored. A
  // refused write must leave the old text: "yes" for hidden fails and the "1" from the case before
  // remains.
  const struct {
    const char* field;
    std::optional<std::string_view> value;
    const char* result;
    const char* stored;  // the field's raw text afterwards
  } cases[] = {
      {"category", "12", "ok", "12"},
      {"category", std::nullopt, "ok", "(absent)"},
      {"category", "+12", "ok", "12"},
      {"category", "12 ", "ok", "(absent)"},  // not a whole number: NULL
      {"hidden", "1", "ok", "1"},
      {"hidden", "yes", "database error: NOT NULL constraint failed: txn.hidden", "1"},
      {"note", std::nullopt, "database error: NOT NULL constraint failed: txn.note", ""},
      {"note", "back", "ok", "back"},
      {"merchant", "Cafe", "ok", "Cafe"},
      {"merchant", std::nullopt, "ok", "(absent)"},
      {"payee", "x", "invalid: That change can't be undone here.", "(absent)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::string(c.value.value_or("NULL")));
    auto r = fin_db::history::set_txn_field_raw(*db, id_, c.field, c.value);
    EXPECT_EQ(r ? "ok" : r.error().text(), c.result);
    // Read back after failures too, to show that a refused write changed nothing.
    EXPECT_EQ(raw_field(id_, c.field), c.stored);
  }
  EXPECT_TRUE(
      fin_db::history::set_txn_field_raw(*db, 999, "note", "x"));  // a missing line is no error

  // The undo is itself recorded, by the current actor.
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, "restore"));
  // There is no add_history call here: writing the field is enough to produce the entry read
  // below.
  ASSERT_TRUE(fin_db::history::set_txn_field_raw(*db, id_, "tags", "a"));
  EXPECT_EQ(q("SELECT field, before, after, who FROM txn_history ORDER BY id DESC LIMIT 1"),
            "tags||a|restore");
}

TEST_F(HistoryTest, PurgeKeepsEntriesOfTrashedLines) {
  const auto gone = std::to_string(line(account("B"), "k2"));
  // The line leaves the ledger but has a trash entry under the same id, so it could still come
  // back and its history must stay.
  sql(("DELETE FROM txn WHERE id = " + gone + ";" +
       "INSERT INTO txn_trash(id, deleted_at, row_json) VALUES (" + gone + ", 'd', '{}')")
          .c_str());
  EXPECT_EQ(fin_db::history::purge_orphan_history(*db).value(), 0u);
  // Without its trash entry the line is gone for good, and its history may now be purged.
  sql("DELETE FROM txn_trash");
  sql(("INSERT INTO txn_history(txn_id, at, field, who) VALUES (" + gone + ", 'a', 'note', 'you')")
          .c_str());
  // Two entries go: the "added" one and the note inserted just above. The one left belongs to the
  // fixture's own line.
  EXPECT_EQ(fin_db::history::purge_orphan_history(*db).value(), 2u);
  EXPECT_EQ(q("SELECT count(*) FROM txn_history"), "1");
}

// The purge reads only the lines gone since the last one (deleted outside the trash, or whose
// trash entry went), so its cost follows what was deleted, not the history's size; a line that
// came back keeps its entries.
TEST_F(HistoryTest, PurgeLooksAtTheLinesGoneSinceTheLastOne) {
  const auto a = account("B");
  const std::int64_t gone = line(a, "k2");
  const std::int64_t back = line(a, "k3");
  const std::int64_t trashed = line(a, "k4");
  sql(("DELETE FROM txn WHERE id = " + std::to_string(gone)).c_str());
  const std::int64_t ids[] = {back, trashed};
  ASSERT_TRUE(trash::delete_txns(*db, ids, "2026-01-01"));
  ASSERT_TRUE(trash::restore_txn(*db, back));
  // The restored line is listed too, since it left the trash, although it is back in the ledger.
  // The line still in the trash is not listed.
  EXPECT_EQ(q("SELECT group_concat(id) FROM (SELECT id FROM txn_gone ORDER BY id)"),
            std::to_string(gone) + "," + std::to_string(back));
  // Only the "added" entry of the deleted line goes. The purge finds the restored line in the
  // ledger and passes over its entries, yet clears both ids from the list.
  EXPECT_EQ(fin_db::history::purge_orphan_history(*db).value(), 1u);
  EXPECT_EQ(q("SELECT count(*) FROM txn_gone"), "0");
  // The second entry comes from the restore; the line started with "added" alone.
  EXPECT_EQ(q("SELECT count(*) FROM txn_history WHERE txn_id = " + std::to_string(back)), "2");

  // An entry no deletion listed stays; the trash's purge lists its entries.
  sql("INSERT INTO txn_history(txn_id, at, field, who) VALUES (999, 'a', 'note', 'you')");
  // The cutoff lies after the deletion date of 2026-01-01, so the one line left in the trash is
  // dropped and its id is listed for the next purge.
  ASSERT_EQ(trash::purge_trash(*db, "2026-02-01").value(), 1u);
  EXPECT_EQ(fin_db::history::purge_orphan_history(*db).value(), 1u);
  // The entry that remains is the one for 999, which was never listed as gone.
  EXPECT_EQ(
      q("SELECT count(*) FROM txn_history WHERE txn_id IN (999, " + std::to_string(trashed) + ")"),
      "1");
}

// Books from before the list: every line their history outlived is listed once, as they open.
TEST(HistoryMigrate, OlderBooksListTheLinesTheirHistoryOutlived) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    // The inner scope closes the store before it is opened again, since the list is rebuilt on
    // opening.
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    // Puts the store back into its older shape, without the list or its triggers. Neither 41 nor
    // 42 is in the ledger, but 42 has a trash entry.
    ASSERT_EQ(exec(detail::DbAccess::conn(*db),
                   "DROP TABLE txn_gone; DROP TRIGGER txn_gone_from_ledger; DROP TRIGGER "
                   "txn_gone_from_trash; INSERT INTO txn_history(txn_id, at, field, who) VALUES "
                   "(41, 'a', 'added', 'you'), (42, 'a', 'added', 'you');"
                   "INSERT INTO txn_trash(id, deleted_at, row_json) VALUES (42, 'd', '{}')"),
              "");
  }
  auto db = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(db) << db.error().text();
  // Opening made the table again and listed 41 alone, because 42 can still be restored. The purge
  // then removes the single entry of 41.
  EXPECT_EQ(rows(detail::DbAccess::conn(*db), "SELECT group_concat(id) FROM txn_gone"), "41");
  EXPECT_EQ(fin_db::history::purge_orphan_history(*db).value(), 1u);
}

}  // namespace
}  // namespace fin_db::testing
