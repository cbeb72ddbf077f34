// Recently deleted: moving lines there, listing, restoring and purging, and the snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fin_db/documents.hpp"
#include "fin_db/history.hpp"
#include "fin_db/trash.hpp"
#include "lines_fixture.hpp"
#include "trash_rows.hpp"

namespace fin_db::testing {
namespace {

using trash::TrashedTxn;

// Moves lines to the trash and back and compares the books before and after. Deleting takes a line
// with its parts and receipt links out of their tables and leaves one txn_trash entry, with the
// rows kept as JSON and the keys in columns of their own; restoring rebuilds the rows from it and
// removes the entry. The helpers turn these calls into a number or a text that a test can compare
// at once. Two tests near the end go a level lower and try the JSON forms of values and rows
// directly.
class TrashTest : public LinesTest {
 protected:
  // A failure is reported with its text and then counts as 0 lines, so a caller that asserts on
  // the number stops there.
  std::uint64_t remove(std::vector<std::int64_t> ids, std::string_view day = "2026-03-10") {
    auto n = fin_db::trash::delete_txns(*db, ids, day);
    EXPECT_TRUE(n) << n.error().text();
    return n.value_or(0);
  }
  // Success and refusal both come back as text, so a test can check the exact words with one
  // comparison.
  std::string restore(std::int64_t id) {
    auto r = fin_db::trash::restore_txn(*db, id);
    return r ? "ok" : r.error().text();
  }
  // Takes every column of the line, its parts and its links, so anything lost or changed on the
  // way back makes the two texts differ.
  std::string everything(std::int64_t id) {
    const std::string i = std::to_string(id);
    return q("SELECT * FROM txn WHERE id = " + i) + "\n" +
           q("SELECT * FROM split WHERE txn_id = " + i) + "\n" +
           q("SELECT * FROM receipt_link WHERE txn_id = " + i);
  }
  // On failure the error is reported and the id is 0.
  std::int64_t document() {
    auto r = fin_db::documents::add_document(*db, "r.pdf", "Receipt", std::nullopt, "2026-03-01", 1,
                                             "[]", "", "x");
    EXPECT_TRUE(r) << r.error().text();
    return r ? r->id : 0;
  }
};

TEST_F(TrashTest, DeleteCountsLinesOnceAndSkipsOthers) {
  const auto a = account();
  const auto x = put(Line(a).key("k1"));
  const auto y = put(Line(a).external("E1"));
  // 99 is no line and x is named twice, so four ids delete two lines, without an error.
  EXPECT_EQ(remove({x, y, 99, x}), 2u);
  EXPECT_EQ(count("txn"), "0");
  // The keys are kept beside the snapshot, and one the line never had is NULL.
  EXPECT_EQ(
      q("SELECT id, deleted_at, dedupe_key, external_id FROM txn_trash ORDER BY id"),
      std::to_string(x) + "|2026-03-10|k1|NULL\n" + std::to_string(y) + "|2026-03-10|NULL|E1");
}

TEST_F(TrashTest, SnapshotIsCompactWithSortedColumns) {
  const auto a = account();
  // The byte ff can't occur in UTF-8, so this payee is not valid text and could not go into JSON
  // as it is.
  const auto id = put(Line(a).payee("CAF\xff").key("k1"));
  ASSERT_EQ(remove({id}), 1u);
  const std::string row = q("SELECT row_json FROM txn_trash");
  // The first 32 characters end just before the account's id. They show the columns in
  // alphabetical order.
  EXPECT_EQ(row.substr(0, 32), "{\"absorbed_bank\":0,\"account_id\":");
  EXPECT_NE(row.find("\"payee\":\"CAF\xef\xbf\xbd\""), std::string::npos);  // U+FFFD
  // A column without a value is written as null and not left out.
  EXPECT_NE(row.find("\"category_id\":null,"), std::string::npos);
  EXPECT_EQ(row.find(' '), std::string::npos);
  // A line without parts or links stores empty lists, not NULL.
  EXPECT_EQ(q("SELECT splits_json, links_json FROM txn_trash"), "[]|[]");
}

TEST_F(TrashTest, RestoreBringsBackTheLineAsItWas) {
  const auto a = account();
  const auto id = add(a, "2026-03-05", -3000, "Food", "MARKET");
  set(id,
      "note = 'weekly', tags = 'home', hidden = 1, refund = 1, side = 'business', owner = 'p1', "
      "merchant = 'Market', private = 1, dedupe_key = 'key-1'");
  // This is the only line, so selecting from txn adds one part. The two parts, -1000 and -2000,
  // make up the line's -3000.
  sql("INSERT INTO split(txn_id, category_id, cents) SELECT id, category_id, -1000 FROM txn");
  sql("INSERT INTO split(txn_id, category_id, cents, side) SELECT id, category_id, -2000, "
      "'personal' FROM txn");
  const auto doc = document();
  ASSERT_TRUE(fin_db::documents::link_receipt(*db, doc, id));
  const std::string before = everything(id);
  const std::string entries = history(id);

  ASSERT_EQ(remove({id}), 1u);
  EXPECT_EQ(count("split"), "0");
  EXPECT_EQ(count("receipt_link"), "0");
  // Set after the deletion, so that what the restore writes to the history can be told from the
  // import.
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, "restore"));
  EXPECT_EQ(restore(id), "ok");
  EXPECT_EQ(everything(id), before);  // same id, gid, fields, parts and link
  // The helper gives the same entries as before, although the table itself has gained a second
  // added record, under the name restore.
  EXPECT_EQ(history(id), entries);
  EXPECT_EQ(q("SELECT who FROM txn_history WHERE txn_id = " + std::to_string(id) +
              " AND field = 'added' ORDER BY id"),
            "import\nrestore");
  EXPECT_EQ(count("txn_trash"), "0");
  // The first restore used up the entry, so a second one finds nothing to bring back.
  EXPECT_EQ(restore(id), "not found: That line is no longer in Recently deleted.");
}

TEST_F(TrashTest, RestoreDropsLinksThatCannotComeBack) {
  const auto a = account();
  const auto id = put(Line(a).key("k1"));
  const auto other = put(Line(a).key("k2"));
  const auto gone = document();
  const auto taken = document();
  const auto kept = document();
  for (const auto doc : {gone, taken, kept})
    ASSERT_TRUE(fin_db::documents::link_receipt(*db, doc, id));
  ASSERT_EQ(remove({id}), 1u);
  // The three links now differ: this document no longer exists, the next is linked to another
  // line, and the last is still free.
  ASSERT_TRUE(fin_db::documents::delete_document(*db, gone));
  ASSERT_TRUE(fin_db::documents::link_receipt(*db, taken, other));
  EXPECT_EQ(restore(id), "ok");
  // The restore succeeds with what it can get: taken stays with the other line, kept returns, and
  // gone has no link.
  EXPECT_EQ(q("SELECT document_id, txn_id = " + std::to_string(id) +
              " FROM receipt_link ORDER BY document_id"),
            std::to_string(taken) + "|0\n" + std::to_string(kept) + "|1");
}

TEST_F(TrashTest, RestoreRefusals) {
  const auto a = account();
  const auto b = account("Gone");
  const auto clash = put(Line(a).key("k1"));
  const auto orphan = put(Line(b).key("k2"));
  const auto broken = put(Line(a).key("k3"));
  ASSERT_EQ(remove({clash, orphan, broken}), 3u);
  // The same key is back through another line (a take-over of a hand-entered line, say).
  put(Line(a).key("manual|1|1"));
  // The line goes in under another key and takes k1 afterwards, because an insert with k1 would be
  // ignored while the trash holds that key.
  sql("UPDATE txn SET dedupe_key = 'k1' WHERE dedupe_key = 'manual|1|1'");
  sql(("DELETE FROM account WHERE id = " + std::to_string(b)).c_str());
  // The JSON breaks off after the first key, so the snapshot can't be parsed.
  sql(("UPDATE txn_trash SET row_json = '{\"account_id\":' WHERE id = " + std::to_string(broken))
          .c_str());

  EXPECT_EQ(restore(clash), "invalid: This line is already back in your transactions.");
  EXPECT_EQ(restore(orphan), "invalid: Its account was removed, so this line can't be restored.");
  EXPECT_EQ(restore(broken).substr(0, 9), "invalid: ");
  EXPECT_EQ(count("txn_trash"), "3");  // every refusal leaves its entry

  // A category that went since: the restore is rolled back whole.
  const auto split_line = add(a, "2026-03-05", -500, "Old");
  // Chosen by amount, since the line that took k1 is in the table as well.
  sql("INSERT INTO split(txn_id, category_id, cents) SELECT id, category_id, -500 FROM txn WHERE "
      "cents = -500");
  ASSERT_EQ(remove({split_line}), 1u);
  sql("DELETE FROM category WHERE name = 'Old'");
  // This failure comes up from the database, unlike the refusals above, which have words of their
  // own.
  EXPECT_EQ(restore(split_line).substr(0, 16), "database error: ");
  EXPECT_EQ(count("txn WHERE cents = -500"), "0");
  // The three entries from before and this one: a restore that fails halfway keeps its entry too.
  EXPECT_EQ(count("txn_trash"), "4");
}

// Two entries of the trash can hold one key. The trash guard would ignore the restored line's
// insert, and the restore must still bring it back rather than report a line that never came.
TEST_F(TrashTest, RestoreWhileAnotherEntryHoldsTheKey) {
  const auto a = account();
  const auto first = put(Line(a).key("k1").external("E1"));
  ASSERT_EQ(remove({first}), 1u);
  const auto second = put(Line(a).key("manual|1|1"));
  sql("UPDATE txn SET dedupe_key = 'k1' WHERE dedupe_key = 'manual|1|1'");
  ASSERT_EQ(remove({second}), 1u);
  // The entry of the second line still holds k1 at this point, and must not get in the way.
  EXPECT_EQ(restore(first), "ok");
  EXPECT_EQ(q("SELECT id, dedupe_key, external_id FROM txn"), std::to_string(first) + "|k1|E1");
  // Now k1 belongs to a line in the books, so the second is refused and its entry stays.
  EXPECT_EQ(restore(second), "invalid: This line is already back in your transactions.");
  EXPECT_EQ(q("SELECT id FROM txn_trash"), std::to_string(second));
}

TEST_F(TrashTest, ListNewestFirst) {
  const auto a = account("Checking");
  const auto b = account("Closed");
  const auto old = put(Line(a).payee("OLD").key("k1"));
  const auto low = put(Line(a).day("2026-03-06").cents(-200).payee("LOW").key("k2"));
  const auto high = put(Line(b).cents(-300).payee("HIGH").key("k3"));
  const auto odd = put(Line(a).key("k4"));
  ASSERT_EQ(remove({old}, "2026-03-09"), 1u);
  // Within one day of deletion the entries come back by falling id, here odd, high, low, and not
  // in the order in which they are passed.
  ASSERT_EQ(remove({high, low, odd}, "2026-03-10"), 3u);
  sql(("DELETE FROM account WHERE id = " + std::to_string(b)).c_str());
  // An entry that can't be read is still listed, with empty texts and 0 cents. Its account shows
  // as removed although Checking exists, because the snapshot was what named it.
  sql(("UPDATE txn_trash SET row_json = 'not json' WHERE id = " + std::to_string(odd)).c_str());

  auto list = fin_db::trash::trashed_txns(*db);
  ASSERT_TRUE(list) << list.error().text();
  EXPECT_EQ(*list,
            (std::vector<TrashedTxn>{
                {odd, "2026-03-10", "", "", 0, "An account that was removed"},
                {high, "2026-03-10", "2026-03-05", "HIGH", -300, "An account that was removed"},
                {low, "2026-03-10", "2026-03-06", "LOW", -200, "Checking"},
                {old, "2026-03-09", "2026-03-05", "OLD", -1500, "Checking"},
            }));
  // ordered_json keeps the members in the order they were added, so the text below checks their
  // order as well as their names.
  nlohmann::ordered_json j = list->back();
  EXPECT_EQ(
      j.dump(),
      R"({"id":)" + std::to_string(old) +
          R"(,"deletedAt":"2026-03-09","day":"2026-03-05","payee":"OLD","cents":-1500,"account":"Checking"})");
}

TEST_F(TrashTest, PurgeKeepsTheCutOffDay) {
  const auto a = account();
  const auto x = put(Line(a).key("k1"));
  const auto y = put(Line(a).key("k2"));
  ASSERT_EQ(remove({x}, "2026-02-28"), 1u);
  ASSERT_EQ(remove({y}, "2026-03-01"), 1u);
  // An entry goes if its day is before the one given: the one of 2026-02-28 is purged and the one
  // of 2026-03-01 stays.
  EXPECT_EQ(fin_db::trash::purge_trash(*db, "2026-03-01").value(), 1u);
  EXPECT_EQ(q("SELECT id FROM txn_trash"), std::to_string(y));
}

TEST_F(TrashTest, TheGuardKeepsDeletedKeysOut) {
  const auto a = account();
  const auto id = put(Line(a).key("k1").external("E1"));
  ASSERT_EQ(remove({id}), 1u);
  auto by_key = detail::run(
      raw(),
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
      "dedupe_key) VALUES (?1, '2026-03-05', 'w', 'm', 'q', 'y', 1, 'k1')",
      a);
  ASSERT_TRUE(by_key);
  // The insert is ignored, not refused: the statement succeeds and changes 0 rows, so a caller
  // learns of it from the count alone.
  EXPECT_EQ(*by_key, 0);
  EXPECT_EQ(count("txn"), "0");
}

TEST(TrashSnapshot, StoredValuesAsJson) {
  using sync_apply::SqlBlob;
  using sync_apply::SqlValue;
  // JSON has no NaN or infinity, so both become null. A bad byte in a text is replaced by U+FFFD,
  // while a blob is written as two hex digits a byte and loses nothing, its closing zero included.
  const std::pair<SqlValue, std::string> cases[] = {
      {std::monostate{}, "null"},
      {std::int64_t{std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {1.5, "1.5"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::string("a\xff"), "\"a\xef\xbf\xbd\""},
      {SqlBlob{std::string("\x01\xab\x00", 3)}, "\"01ab00\""},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(trash::to_json(value).dump(), want);
}

TEST_F(TrashTest, SnapshotsRoundTripAndRefusals) {
  const auto a = account();
  const auto id = add(a, "2026-03-05", -3000, "Food");
  sql("INSERT INTO split(txn_id, category_id, cents, side) SELECT id, category_id, -3000, "
      "'business' FROM txn");
  const std::string before = everything(id);
  auto line = trash::rows_json(raw(), "txn", "id", id);
  auto parts = trash::rows_json(raw(), "split", "txn_id", id);
  ASSERT_TRUE(line && parts);
  sql("DELETE FROM txn");
  auto row = line->front();
  row["no_such_column"] = "x";  // a column dropped since: left out
  EXPECT_EQ(trash::insert_row(raw(), "txn", row).value(), 1);
  // The line goes in before its part, which refers to it by id.
  EXPECT_EQ(trash::insert_row(raw(), "split", parts->front()).value(), 1);
  EXPECT_EQ(everything(id), before);
  // Printed values would look alike whether stored as numbers or as texts, so the types are
  // checked too.
  EXPECT_EQ(q("SELECT typeof(cents), typeof(category_id), typeof(stream) FROM txn"),
            "integer|integer|null");

  // A row has to be a JSON object, and an array is turned away before any insert.
  EXPECT_EQ(trash::insert_row(raw(), "txn", nlohmann::json::array()).error().text(),
            "invalid: a deleted row could not be read");
  // With unknown columns left out nothing remains to insert, and that ends as an Sqlite error
  // instead of an Invalid one.
  EXPECT_EQ(trash::insert_row(raw(), "txn", nlohmann::json{{"nothing", 1}}).error().kind(),
            DbError::Kind::Sqlite);
  // Both the table and the column are checked: account is refused as a table, and account_id as
  // the column to find lines by.
  EXPECT_EQ(trash::rows_json(raw(), "account", "id", 1).error().kind(), DbError::Kind::Invalid);
  EXPECT_EQ(trash::rows_json(raw(), "txn", "account_id", 1).error().kind(), DbError::Kind::Invalid);
  // The columns come in the table's own order, with id first, whereas a snapshot has them sorted.
  EXPECT_EQ(trash::columns(raw(), "split").value().front(), "id");
}

}  // namespace
}  // namespace fin_db::testing
