// What the store remembers of household sync: field stamps and values, tombstones, conflicts,
// partner cursors, and the readers for snapshots and for what a partner may see.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fin_db/gids.hpp"
#include "fin_db/sync_apply.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

using sync_apply::FieldValues;
using sync_apply::Json;

// Calls the sync_apply functions on a real store and checks them from two sides: what the readers
// return, and what the tables hold, read as text with q, which puts a bar between columns and a
// newline between rows. Most tests write records first and then ask several readers about the same
// rows. A record is keyed by table, gid and field, and many tests use gids such as t:1 with no
// such row in the books. The tests count on starting from empty tables, since they name ids such
// as 1 and 3 and compare whole tables.
class SyncBookkeepingTest : public StoreTest {};

// The cursor read back is the highest sequence written for the device, so a late smaller write
// changes nothing: after 5 and then 3 it still reads 5.
TEST_F(SyncBookkeepingTest, CursorsNeverMoveBack) {
  const std::pair<std::vector<std::int64_t>, std::int64_t> cases[] = {
      {{}, 0}, {{5}, 5}, {{5, 3}, 5}, {{3, 7}, 7}, {{4, 4}, 4},
  };
  int n = 0;
  for (const auto& [writes, want] : cases) {
    // A device for each case, so that no cursor starts from what an earlier case wrote.
    const std::string device = "device-" + std::to_string(++n);
    SCOPED_TRACE(device);
    for (const auto seq : writes)
      ASSERT_TRUE(fin_db::sync_apply::set_sync_cursor(*db, device, seq));
    // The first case writes nothing, and its device reads as 0 rather than as an error.
    auto got = fin_db::sync_apply::sync_cursor(*db, device);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want);
  }
  // Five devices were read but four were written: reading makes no record, and repeated writes to
  // one device share a record.
  EXPECT_EQ(q("SELECT count(*) FROM sync_cursor"), "4");
}

TEST_F(SyncBookkeepingTest, FieldRecordsAreReplacedAndKeptAsCompactJson) {
  // A field that was never recorded is a successful read with nothing in it, so the result and the
  // optional inside it are checked apart.
  auto never = fin_db::sync_apply::sync_field_at(*db, "txn", "t:1", "note");
  ASSERT_TRUE(never);
  EXPECT_EQ(*never, std::nullopt);

  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "note", "stamp-1", "first"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "note", "stamp-2", "second"));
  // The keys go in as z, a and are stored sorted and without spaces, as {"a":[1,2],"z":1}, so
  // equal values have equal text.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "tags", "stamp-3",
                                                 Json{{"z", 1}, {"a", {1, 2}}}));
  // A null is a value like others: it is stored as the text null with its stamp, which keeps it
  // apart from a field with no record.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:2", "note", "stamp-4", nullptr));
  EXPECT_EQ(q("SELECT gid, field, at, value FROM sync_field ORDER BY gid, field"),
            "t:1|note|stamp-2|\"second\"\n"
            "t:1|tags|stamp-3|{\"a\":[1,2],\"z\":1}\n"
            "t:2|note|stamp-4|null");
  auto at = fin_db::sync_apply::sync_field_at(*db, "txn", "t:1", "note");
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, "stamp-2");

  auto values = fin_db::sync_apply::sync_field_values(*db, "txn", "t:1");
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (FieldValues{{"note", "second"}, {"tags", Json{{"a", {1, 2}}, {"z", 1}}}}));
  auto ats = fin_db::sync_apply::sync_row_ats(*db, "txn", "t:1");
  ASSERT_TRUE(ats);
  // The order of this reader is not part of what is tested, so the pairs are sorted before they
  // are compared.
  std::sort(ats->begin(), ats->end());
  EXPECT_EQ(*ats, (std::vector<std::pair<std::string, std::string>>{{"note", "stamp-2"},
                                                                    {"tags", "stamp-3"}}));

  // Every field of t:1 goes, and the record of the same table under t:2 stays.
  ASSERT_TRUE(fin_db::sync_apply::forget_sync_fields(*db, "txn", "t:1"));
  EXPECT_EQ(q("SELECT gid FROM sync_field"), "t:2");
}

// More fields than one statement takes, one of them recorded before: every one lands, the
// earlier record replaced, and no other row is touched.
TEST_F(SyncBookkeepingTest, ManyFieldsOfARowAreRecordedAtOnce) {
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "f07", "old", "before"));
  // The same field name under another gid. The write of fifty fields below must leave it alone,
  // which the last check confirms.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:2", "f07", "other", 1));
  std::vector<std::string> names, stamps;
  std::vector<Json> values;
  for (int i = 0; i < 50; ++i) {
    // The zero in front gives f00 to f49, so that order by text is also order by number and the
    // result can be compared by index.
    names.push_back((i < 10 ? "f0" : "f") + std::to_string(i));
    // Three stamps take turns, s0, s1 and s2, so many fields share one and a stamp mixed up
    // between neighbours would show.
    stamps.push_back("s" + std::to_string(i % 3));
    values.push_back(i % 2 == 0 ? Json(i) : Json{{"n", i}});
  }
  std::vector<fin_db::sync_apply::FieldStamp> fields;
  // A FieldStamp points at its value, so values is filled before any address is taken. Growing it
  // afterwards could move its elements and leave the pointers dangling.
  for (int i = 0; i < 50; ++i) fields.push_back({names[i], stamps[i], &values[i]});
  ASSERT_TRUE(fin_db::sync_apply::set_sync_fields(*db, "txn", "t:1", fields));

  auto got = fin_db::sync_apply::sync_row_fields(*db, "txn", "t:1");
  ASSERT_TRUE(got);
  // Fifty and not fifty-one: the new f07 took the place of the one recorded before.
  ASSERT_EQ(got->size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ((*got)[i], (fin_db::sync_apply::RowField{names[i], stamps[i], values[i]}));
  EXPECT_EQ(q("SELECT at || '|' || value FROM sync_field WHERE gid = 't:2'"), "other|1");
}

// A row recorded whole reads back field by field, exactly, whatever its stamp texts share; a
// later record of one of its fields takes that field's place, in every reader.
TEST_F(SyncBookkeepingTest, ARowRecordedWholeReadsAsItsFields) {
  // Each inner list stamps cents, day and payee in turn. The first sets have stamps with a long
  // common start and end, equal ones, ones with nothing in common, ones that begin alike and an
  // empty one. The last sets try the edges of counting: s8, s9, s10 grows by a digit, s07 has a
  // leading zero, s7, s8, s8 stops and s9, s8, s7 runs backwards.
  const std::vector<std::vector<std::string>> stamp_sets = {
      {R"({"ms":1797336000000,"n":7,"dev":"ab12"})", R"({"ms":1797336000000,"n":8,"dev":"ab12"})",
       R"({"ms":1797336000001,"n":0,"dev":"ab12"})"},
      {"same", "same", "same"},
      {"x1", "y22", "z"},
      {"s1", "s12", "s1"},
      {"", "a", "ab"},
      // Numbered one after another, stored in the shorter form; then not quite so.
      {R"({"ms":1797336000000,"n":7,"dev":"ab12"})", R"({"ms":1797336000000,"n":8,"dev":"ab12"})",
       R"({"ms":1797336000000,"n":9,"dev":"ab12"})"},
      {"s8", "s9", "s10"},
      {"s07", "s08", "s09"},
      {"s7", "s8", "s8"},
      {"s9", "s8", "s7"},
  };
  // In alphabetical order, because the readers' results are compared with this list position by
  // position.
  const std::vector<std::string> names = {"cents", "day", "payee"};
  // The last value has an accent, quotes and a newline, so it comes back right only if it is
  // escaped and read back properly.
  const std::vector<Json> values = {-1250, "2026-01-02", "Caf\u00e9 \"Q\"\n"};
  int n = 0;
  for (const auto& stamps : stamp_sets) {
    const std::string gid = "t:whole" + std::to_string(++n);
    SCOPED_TRACE(gid);
    std::vector<sync_apply::FieldStamp> fields;
    for (std::size_t i = 0; i < names.size(); ++i)
      fields.push_back({names[i], stamps[i], &values[i]});
    ASSERT_TRUE(fin_db::sync_apply::set_sync_new_row(*db, "txn", gid, fields));
    // Three fields make one record here, whatever their stamps, which is what sets this apart from
    // recording them one at a time.
    EXPECT_EQ(q("SELECT count(*) FROM sync_field WHERE gid = '" + gid + "'"), "1");
    // The sixth set counts 7, 8, 9 inside otherwise equal text. Its record holds the text before
    // the number, the text after it, the first number and the values by name. The stamp of day is
    // then 7 plus its place, 1, which gives 8.
    if (n == 6) {
      EXPECT_EQ(q("SELECT value FROM sync_field WHERE gid = '" + gid + "'"),
                R"(["{\"ms\":1797336000000,\"n\":",",\"dev\":\"ab12\"}",7,)"
                R"({"cents":-1250,"day":"2026-01-02","payee":"Café \"Q\"\n"}])");
    }
    auto got = fin_db::sync_apply::sync_row_fields(*db, "txn", gid);
    ASSERT_TRUE(got);
    std::vector<sync_apply::RowField> want;
    for (std::size_t i = 0; i < names.size(); ++i) want.push_back({names[i], stamps[i], values[i]});
    EXPECT_EQ(*got, want);
    // The reader of a single stamp has to look inside the whole record too, since no record stands
    // under the field's own name.
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto at = fin_db::sync_apply::sync_field_at(*db, "txn", gid, names[i]);
      ASSERT_TRUE(at);
      EXPECT_EQ(*at, stamps[i]);
    }
  }

  // One field recorded again, and one the whole record lacks.
  ASSERT_TRUE(
      fin_db::sync_apply::set_sync_field(*db, "txn", "t:whole1", "day", "later", "2026-02-03"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:whole1", "note", "n1", "hi"));
  auto at = fin_db::sync_apply::sync_field_at(*db, "txn", "t:whole1", "day");
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, "later");
  // The row has a whole record and single ones, yet a field in neither still reads as nothing and
  // not as an error.
  auto missing = fin_db::sync_apply::sync_field_at(*db, "txn", "t:whole1", "memo");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);
  auto fields = fin_db::sync_apply::sync_field_values(*db, "txn", "t:whole1");
  ASSERT_TRUE(fields);
  EXPECT_EQ(
      *fields,
      (FieldValues{{"cents", -1250}, {"day", "2026-02-03"}, {"note", "hi"}, {"payee", values[2]}}));
  auto ats = fin_db::sync_apply::sync_row_ats(*db, "txn", "t:whole1");
  ASSERT_TRUE(ats);
  std::sort(ats->begin(), ats->end());
  EXPECT_EQ(*ats, (std::vector<std::pair<std::string, std::string>>{{"cents", stamp_sets[0][0]},
                                                                    {"day", "later"},
                                                                    {"note", "n1"},
                                                                    {"payee", stamp_sets[0][2]}}));
  // The reader for snapshots must unpack whole records as well, and must list day once, with its
  // later stamp and value.
  auto all = fin_db::sync_apply::sync_everything(*db);
  ASSERT_TRUE(all);
  std::vector<std::string> listed;
  // Collected in the order given, without sorting, so the comparison also checks that note,
  // recorded on its own, falls between day and payee.
  for (const auto& f : all->fields)
    if (f.gid == "t:whole1") listed.push_back(f.field + "|" + f.at + "|" + f.value.dump());
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "cents|" + stamp_sets[0][0] + "|-1250", "day|later|\"2026-02-03\"",
                        "note|n1|\"hi\"", "payee|" + stamp_sets[0][2] + "|" + values[2].dump()}));
  // The first row now has four fields and the nine others three each: 4 + 3 * 9 = 31.
  EXPECT_EQ(all->fields.size(), 4u + 3u * (stamp_sets.size() - 1));

  // Forgetting the row forgets it whole; settings keep one record a field.
  ASSERT_TRUE(fin_db::sync_apply::forget_sync_fields(*db, "txn", "t:whole1"));
  // The whole record and the two single ones laid over it must all go. If either kind stayed
  // behind, its fields would turn up here.
  auto gone = fin_db::sync_apply::sync_row_fields(*db, "txn", "t:whole1");
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->empty());
  std::vector<sync_apply::FieldStamp> paths;
  for (std::size_t i = 0; i < names.size(); ++i) paths.push_back({names[i], "s", &values[i]});
  // The table decides the form. Three fields with one stamp made a single record under txn, in the
  // second set above, but under setting they make three.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_new_row(*db, "setting", "goals", paths));
  EXPECT_EQ(q("SELECT group_concat(field) FROM sync_field WHERE tbl = 'setting'"),
            "cents,day,payee");
}

// Rows recorded together are stored as recorded one by one, in order: more than a statement's
// worth of whole rows, with a setting and a row of one field among them.
TEST_F(SyncBookkeepingTest, RowsRecordedTogetherAreStoredAsOneByOne) {
  const std::vector<Json> values = {-1250, "2026-01-02", "SHOP"};
  const std::vector<std::string> names = {"cents", "day", "payee"};
  std::vector<std::string> gids;
  for (int i = 0; i < 40; ++i) gids.push_back("t:" + std::to_string(i));
  // Given its full size at once, because rows keeps pointers to the inner vectors, and growing the
  // outer one could move them.
  std::vector<std::vector<sync_apply::FieldStamp>> fields(gids.size());
  std::vector<sync_apply::NewRowStamps> rows;
  for (std::size_t r = 0; r < gids.size(); ++r) {
    // Row 20 has one field and row 5 is a setting. Both lie inside the batch, with ordinary rows
    // before and after them, so their place in the order is tested too.
    const std::size_t count = r == 20 ? 1 : names.size();
    for (std::size_t i = 0; i < count; ++i)
      fields[r].push_back({names[i], r % 2 == 0 ? "s" : "t", &values[i]});
    rows.push_back({r == 5 ? "setting" : "txn", gids[r], &fields[r]});
  }
  // Stores the same rows in one of the two ways, takes the whole table as text and rolls back, so
  // that the second way starts from the same state as the first.
  const auto stored = [&](bool together) {
    sql("BEGIN");
    if (together) {
      EXPECT_TRUE(sync_apply::set_sync_new_rows(*db, rows));
    } else {
      for (const auto& r : rows)
        EXPECT_TRUE(sync_apply::set_sync_new_row(*db, r.table, r.gid, *r.fields));
    }
    // The rowid is in the text so that the order of storing is compared, and not the contents
    // alone.
    std::string out = q("SELECT rowid, * FROM sync_field ORDER BY rowid");
    sql("ROLLBACK");
    return out;
  };
  const std::string one_by_one = stored(false);
  EXPECT_EQ(stored(true), one_by_one);
  // Two empty tables would be equal too, so this makes sure that something was stored, and that
  // the setting kept a record for each field.
  EXPECT_NE(one_by_one.find("setting|t:5|payee"), std::string::npos);
}

// A stored value that can't be read becomes null and the read still succeeds, so one bad record
// does not take the others down with it.
TEST_F(SyncBookkeepingTest, StoredTextThatIsNotJsonReadsAsNull) {
  // The second value names the key a twice. That counts as unreadable as well, rather than one of
  // the two numbers being picked.
  sql("INSERT INTO sync_field(tbl, gid, field, at, value) VALUES ('txn', 't:1', 'note', 's', "
      "'{not json'), ('txn', 't:1', 'tags', 's', '{\"a\":1,\"a\":2}')");
  // One side of this conflict reads and the other does not, so the two must be parsed apart: kept
  // turns to null and lost stays [1].
  sql("INSERT INTO sync_conflict(tbl, gid, field, kept, lost, lost_at, at) VALUES "
      "('txn', 't:1', 'note', 'nope', '[1]', 's0', 's1')");
  auto values = fin_db::sync_apply::sync_field_values(*db, "txn", "t:1");
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (FieldValues{{"note", nullptr}, {"tags", nullptr}}));
  auto conflicts = fin_db::sync_apply::sync_conflicts(*db);
  ASSERT_TRUE(conflicts);
  ASSERT_EQ(conflicts->size(), 1u);
  EXPECT_EQ((*conflicts)[0].kept, Json());
  EXPECT_EQ((*conflicts)[0].lost, Json::array({1}));
  auto all = fin_db::sync_apply::sync_everything(*db);
  ASSERT_TRUE(all);
  // Records that don't read are still listed. Both fields are here, with null for a value.
  ASSERT_EQ(all->fields.size(), 2u);
  EXPECT_EQ(all->fields[0].value, Json());
}

TEST_F(SyncBookkeepingTest, Tombstones) {
  // A row that was never deleted has no stamp, and asking for it is not a failure.
  auto none = fin_db::sync_apply::sync_tomb(*db, "txn", "t:1");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  ASSERT_TRUE(fin_db::sync_apply::set_sync_tomb(*db, "txn", "t:1", "s1"));
  // The second stamp replaces the first, so a row has one tombstone however often it is recorded.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_tomb(*db, "txn", "t:1", "s2"));
  auto at = fin_db::sync_apply::sync_tomb(*db, "txn", "t:1");
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, "s2");
  EXPECT_EQ(q("SELECT count(*) FROM sync_tomb"), "1");
}

TEST_F(SyncBookkeepingTest, ConflictsAreListedUntilSettled) {
  ASSERT_TRUE(
      fin_db::sync_apply::add_sync_conflict(*db, "txn", "t:1", "note", "kept", "lost", "s0", "s1"));
  // A value in a conflict may be any JSON. The object is stored with its keys sorted, as field
  // values are.
  ASSERT_TRUE(fin_db::sync_apply::add_sync_conflict(*db, "account", "a:1", "name",
                                                    Json{{"b", 2}, {"a", 1}}, 7, "s2", "s3"));
  EXPECT_EQ(q("SELECT kept, lost, lost_at, at, settled FROM sync_conflict ORDER BY id"),
            "\"kept\"|\"lost\"|s0|s1|0\n{\"a\":1,\"b\":2}|7|s2|s3|0");
  // Ids are given out from 1 in the order of adding, so this settles the conflict over the note.
  ASSERT_TRUE(fin_db::sync_apply::settle_sync_conflict(*db, 1));
  // Settling an id that doesn't exist succeeds and changes nothing; the conflict with id 2 is
  // still open below.
  ASSERT_TRUE(fin_db::sync_apply::settle_sync_conflict(*db, 99));
  auto open = fin_db::sync_apply::sync_conflicts(*db);
  ASSERT_TRUE(open);
  EXPECT_EQ(*open, (std::vector<sync_apply::Conflict>{
                       {2, "account", "a:1", "name", Json{{"a", 1}, {"b", 2}}, 7}}));
  // Settling marks a conflict and does not delete it: two are stored while one is listed.
  EXPECT_EQ(q("SELECT count(*) FROM sync_conflict"), "2");
}

TEST_F(SyncBookkeepingTest, EverythingInOrder) {
  auto empty = fin_db::sync_apply::sync_everything(*db);
  ASSERT_TRUE(empty);
  // Empty books give two empty lists, not an error.
  EXPECT_TRUE(empty->fields.empty() && empty->tombs.empty());

  // The fields are written in the order t:2, a:1, t:1 and come back by table and then by gid, so
  // the order is the reader's own and not that of writing.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:2", "note", "s1", "b"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "account", "a:1", "name", "s2", "Joint"));
  // An empty text is a value, and its field is listed like the others.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", "t:1", "tags", "s3", ""));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_tomb(*db, "txn", "t:9", "s4"));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_tomb(*db, "document", "f:1", "s5"));
  auto all = fin_db::sync_apply::sync_everything(*db);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->fields,
            (std::vector<sync_apply::FieldRecord>{{"account", "a:1", "name", "s2", "Joint"},
                                                  {"txn", "t:1", "tags", "s3", ""},
                                                  {"txn", "t:2", "note", "s1", "b"}}));
  EXPECT_EQ(all->tombs,
            (std::vector<sync_apply::TombRecord>{{"document", "f:1", "s5"}, {"txn", "t:9", "s4"}}));
}

// A line or document is listed when it belongs to the account and has a gid. Each list is given a
// row that fails on the account and one that fails on the gid.
TEST_F(SyncBookkeepingTest, RowsOfAnAccount) {
  const auto mine = account("Mine");
  const auto other = account("Other");
  const auto t1 = line(mine, "k1");
  const auto t2 = line(other, "k2");
  line(mine, "k3");
  sql("UPDATE txn SET gid = NULL WHERE dedupe_key = 'k3'");
  // Three documents in an otherwise empty table get the ids 1, 2 and 3, which the statements below
  // use as they are.
  for (int i = 0; i < 3; ++i) {
    sql("INSERT INTO document(name, kind, added, size, content) VALUES ('r', 'Receipt', '', 0, "
        "x'')");
  }
  sql("UPDATE document SET gid = NULL WHERE id = 3");
  // Document 1 is on a line of this account, 2 on a line of the other one, and 3 on a line of this
  // account but without a gid. That leaves document 1.
  ASSERT_TRUE(detail::run(raw(),
                          "INSERT INTO receipt_link(document_id, txn_id) VALUES (1, ?1), (2, ?2), "
                          "(3, ?3)",
                          t1, t2, t1));

  auto txns = fin_db::sync_apply::sync_account_txns(*db, ledger::AccountId{mine});
  ASSERT_TRUE(txns);
  // gid_of gives a result around an optional, hence the two stars: one for a read that worked, one
  // for a row that has a gid.
  EXPECT_EQ(*txns, (std::vector<sync_apply::RowGid>{{t1, **fin_db::gids::gid_of(*db, "txn", t1)}}));
  auto docs = fin_db::sync_apply::sync_account_documents(*db, ledger::AccountId{mine});
  ASSERT_TRUE(docs);
  EXPECT_EQ(*docs,
            (std::vector<sync_apply::RowGid>{{1, **fin_db::gids::gid_of(*db, "document", 1)}}));
}

TEST_F(SyncBookkeepingTest, MissingRows) {
  const auto a = account();
  const auto kept = line(a, "k1");
  const auto gone = line(a, "k2");
  // The third line put into the table, which the update below finds as id 3.
  sql("INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents) "
      "VALUES (1, '2026-01-05', '2026-W02', '2026-01', '2026-Q1', '2026', 1)");
  // In SQL, NOT IN is never true for a list that holds a NULL, so a query built that way would
  // find no missing rows at all here.
  sql("UPDATE txn SET gid = NULL WHERE id = 3");  // a row without a gid hides nothing
  const std::string kept_gid = **fin_db::gids::gid_of(*db, "txn", kept);
  // Read while the line is still there, as its gid goes with it when it is deleted below.
  const std::string gone_gid = **fin_db::gids::gid_of(*db, "txn", gone);
  for (const auto& g : {kept_gid, gone_gid, std::string("t:never-here")}) {
    // Two fields under each gid, so that a reader giving one result a field instead of one a row
    // would be caught by a repeat.
    ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", g, "note", "s", ""));
    ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, "txn", g, "tags", "s", ""));
  }
  sql("DELETE FROM txn WHERE dedupe_key = 'k2'");
  auto missing = fin_db::sync_apply::sync_missing_rows(*db, "txn");
  ASSERT_TRUE(missing);
  std::vector<std::string> want = {gone_gid, "t:never-here"};
  // The store makes gone_gid, so it may sort before or after t:never-here. The wanted list is
  // sorted to match the reader's order in both cases.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(*missing, want);

  // A table that isn't synced is refused by name, so the caller can't take it for a table with
  // nothing missing.
  auto split = fin_db::sync_apply::sync_missing_rows(*db, "split");
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().text(), "invalid: split is not synced");
}

// What a row the apply could not create waits for, and which waiting rows may be created now:
// those waiting for nothing, and those whose account is here, a window at a time in gid order
// within each.
TEST_F(SyncBookkeepingTest, TheWaitingListSaysWhatEachRowWaitsFor) {
  const auto here = account();
  const std::string here_gid = **fin_db::gids::gid_of(*db, "account", here);
  // The answer has three forms. No value means the recorded fields can't make a line, as with no
  // day or an amount of 12.5 cents. A gid names the account that has to come first. An empty text
  // means nothing is in the way.
  const struct {
    const char* what;
    std::string table;
    FieldValues fields;
    std::optional<std::string> want;
  } cases[] = {
      {"a line naming no account", "txn", {{"day", "2026-01-05"}, {"cents", -5}}, std::nullopt},
      {"a line of an account not here",
       "txn",
       {{"account", "a:absent"}, {"day", "2026-01-05"}, {"cents", -5}},
       "a:absent"},
      {"a line without a day", "txn", {{"account", here_gid}, {"cents", -5}}, std::nullopt},
      {"a line whose amount does not read",
       "txn",
       {{"account", here_gid}, {"day", "2026-01-05"}, {"cents", 12.5}},
       std::nullopt},
      {"a whole line held back here",
       "txn",
       {{"account", here_gid}, {"day", "2026-01-05"}, {"cents", -5}},
       ""},
      {"a document", "document", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = fin_db::sync_apply::sync_waits_for(*db, c.table, c.fields);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, c.want);
  }

  EXPECT_EQ(fin_db::sync_apply::sync_any_waiting(*db), false);
  // t:1 and t:5 wait for nothing, t:3 and t:6 for an account that is here, t:2 for one that is
  // not, and t:4 can't be created as it stands. The last member says whether the row is counted.
  const std::tuple<const char*, std::optional<std::string_view>, bool> listed[] = {
      {"t:1", "", true},           {"t:2", "a:absent", true}, {"t:3", here_gid, true},
      {"t:4", std::nullopt, true}, {"t:5", "", false},        {"t:6", here_gid, true},
  };
  for (const auto& [gid, waits_for, counted] : listed)
    ASSERT_TRUE(fin_db::sync_apply::set_sync_waiting(*db, "txn", gid, waits_for, counted));
  ASSERT_TRUE(fin_db::sync_apply::set_sync_waiting(*db, "document", "f:1", "", true));
  EXPECT_EQ(fin_db::sync_apply::sync_any_waiting(*db), true);
  // Six of the seven entries: t:5 is listed but not counted, while t:4 counts though it can't be
  // created yet.
  EXPECT_EQ(fin_db::sync_apply::sync_waiting_count(*db), 6u);
  // Each group of rows that may be created now, a window at a time.
  const auto ready = [&](std::string_view table, std::size_t limit) {
    std::vector<std::string> out;
    // This gives the values of waits_for that are ready, and the loop then reads the gids under
    // each.
    const auto groups = *fin_db::sync_apply::sync_waiting_ready(*db, table);
    for (const auto& waits_for : groups) {
      std::string after;
      // Each window starts after the last gid of the one before. A full window may be the last, so
      // it takes a short one to end the loop: with a limit of 1 the reads give t:1, t:5 and then
      // nothing.
      for (bool more = true; more;) {
        const auto gids =
            *fin_db::sync_apply::sync_waiting_for(*db, table, waits_for, after, limit);
        more = gids.size() == limit;
        for (const auto& gid : gids) out.push_back(waits_for + ">" + gid);
        // An empty window has no last gid, and back() on an empty vector is undefined.
        if (!gids.empty()) after = gids.back();
      }
    }
    return out;
  };
  using Gids = std::vector<std::string>;
  // t:2 is left out because its account is absent, and t:4 because it has no value to wait for.
  EXPECT_EQ(ready("txn", 10), (Gids{">t:1", ">t:5", here_gid + ">t:3", here_gid + ">t:6"}));
  // Windows of one row must add up to the same list, with nothing lost or repeated where one ends
  // and the next begins.
  EXPECT_EQ(ready("txn", 1), (Gids{">t:1", ">t:5", here_gid + ">t:3", here_gid + ">t:6"}));
  EXPECT_EQ(ready("document", 10), Gids{">f:1"});
  // The account arrives: what waited for it may be created.
  sql("UPDATE account SET gid = 'a:absent' WHERE id = 1");
  // The only account now goes by another gid, so t:2 is ready and t:3 and t:6 no longer are. What
  // is ready depends on the accounts at the time of asking.
  EXPECT_EQ(ready("txn", 10), (Gids{">t:1", ">t:5", "a:absent>t:2"}));
  ASSERT_TRUE(fin_db::sync_apply::clear_sync_waiting(*db, "txn", "t:1"));
  // Recording a row again replaces what it waits for. With no value t:2 is not ready, although its
  // account is here.
  ASSERT_TRUE(fin_db::sync_apply::set_sync_waiting(*db, "txn", "t:2", std::nullopt, true));
  EXPECT_EQ(ready("txn", 10), Gids{">t:5"});
  ASSERT_TRUE(fin_db::sync_apply::sync_reset(*db));
  EXPECT_EQ(fin_db::sync_apply::sync_any_waiting(*db), false);
}

// Books whose bookkeeping came before the waiting list are given every recorded row missing
// here, to be tried at the next apply.
TEST_F(SyncBookkeepingTest, BooksFromBeforeTheWaitingListListEveryMissingRow) {
  const auto a = account();
  const std::string held = **fin_db::gids::gid_of(*db, "txn", line(a, "k1"));
  // The first gid belongs to a line that exists, so it must not be listed. The other three have
  // records and no row.
  for (const auto& [table, gid] : std::vector<std::pair<std::string, std::string>>{
           {"txn", held}, {"txn", "t:gone"}, {"account", "a:gone"}, {"document", "f:gone"}}) {
    ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, table, gid, "note", "s", ""));
    ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, table, gid, "name", "s", ""));
  }
  // Without this table the file looks like books made before the list, and opening it has to make
  // the table and fill it.
  sql("DROP TABLE sync_waiting");
  db.reset();
  auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(opened) << opened.error().text();
  db.emplace(std::move(*opened));
  // waits_for is an empty text and not NULL, so the rows wait for nothing and can be tried at
  // once. The two fields of a row give it one entry.
  EXPECT_EQ(q("SELECT tbl, gid, waits_for, counted FROM sync_waiting ORDER BY tbl, gid"),
            "account|a:gone||1\ndocument|f:gone||1\ntxn|t:gone||1");
  // Once made, the list is never filled again.
  ASSERT_TRUE(fin_db::sync_apply::clear_sync_waiting(*db, "txn", "t:gone"));
  db.reset();
  opened = Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(opened) << opened.error().text();
  db.emplace(std::move(*opened));
  EXPECT_EQ(q("SELECT count(*) FROM sync_waiting WHERE gid = 't:gone'"), "0");
}

}  // namespace
}  // namespace fin_db::testing
