// The change outbox: capture switches, the newest-first fold, settings, clearing and seeding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fin_db/gids.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

using outbox::Change;
using sync_apply::Json;
using sync_apply::SqlBlob;
using sync_apply::SqlValue;

// Covers how a stored column value turns into JSON. What JSON cannot hold becomes null: infinity
// and NaN, since it has no such numbers, and a blob.
TEST(OutboxCol, StoredValuesBecomeJson) {
  // A byte that is not valid UTF-8 is replaced by U+FFFD (EF BF BD) and the text around it kept.
  // The literals are split before "b" because b is a hex digit and would otherwise be read as part
  // of the escape.
  const std::pair<SqlValue, Json> cases[] = {
      {std::monostate{}, Json()},
      {std::int64_t{-1250}, Json(-1250)},
      {2.5, Json(2.5)},
      {std::numeric_limits<double>::infinity(), Json()},
      {std::nan(""), Json()},
      {std::string("CAF\xC3\xA9"), Json("CAF\xC3\xA9")},
      {std::string("a\xFF"
                   "b"),
       Json("a\xEF\xBF\xBD"
            "b")},
      {SqlBlob{"abc"}, Json()},
  };
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(want.dump());
    EXPECT_EQ(outbox::col(stored), want);
  }
}

class OutboxTest : public StoreTest {
 protected:
  // Folds the whole outbox. A failed read marks the test failed and gives an empty list, so a test
  // that expects no changes cannot pass on an error.
  std::vector<Change> changes() {
    auto c = fin_db::outbox::sync_changes(*db);
    EXPECT_TRUE(c) << c.error().text();
    return c ? *c : std::vector<Change>{};
  }
  // The result has two layers, an error outside and a missing gid inside, and both must be present
  // before the double dereference.
  std::string gid(std::string_view table, std::int64_t id) {
    auto g = fin_db::gids::gid_of(*db, table, id);
    EXPECT_TRUE(g && *g) << table << " " << id;
    return g && *g ? **g : "";
  }
  // (seq, ms) of the newest outbox entry.
  std::pair<std::int64_t, std::int64_t> newest_entry() {
    // Descending seq puts the newest entry first, so the row read is the one with the highest seq.
    // Use it once something has been captured: a missing row fails the test.
    auto st =
        detail::Statement::prepare(raw(), "SELECT seq, ms FROM sync_outbox ORDER BY seq DESC");
    EXPECT_TRUE(st);
    auto row = st->one([](const detail::Statement& s) { return std::pair(s.i64(0), s.i64(1)); });
    EXPECT_TRUE(row);
    return row ? *row : std::pair<std::int64_t, std::int64_t>{};
  }
  // ASSERT returns from this helper alone, so after a failed switch the calling test is marked
  // failed but still runs on.
  void capture(bool on) { ASSERT_TRUE(fin_db::outbox::set_sync_enabled(*db, on)); }
  // Leaves out seq and ms, so the expected text depends neither on the counter nor on the clock.
  // Columns are joined by | and NULL is spelled out.
  std::string outbox_rows() {
    return q("SELECT tbl, rid, gid, field, del FROM sync_outbox ORDER BY seq");
  }
};

TEST_F(OutboxTest, EmptyOutbox) {
  EXPECT_TRUE(changes().empty());
  auto settings = fin_db::outbox::sync_changed_settings(*db);
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, outbox::ChangedSettings{});
}

TEST_F(OutboxTest, NothingIsCapturedWhileOffOrApplying) {
  // Account and line are written before capture is on, so they leave no entry themselves but give
  // the later updates rows to change.
  const auto a = account();
  line(a);
  capture(true);
  // Capture stays on here, so the next three writes are kept out by the applying mark alone.
  ASSERT_TRUE(fin_db::outbox::set_sync_applying(*db, true));
  sql("UPDATE txn SET note = 'x'");
  sql("UPDATE account SET name = 'Other'");
  line(a, "k2");
  // Applying is cleared before capture goes off, so the last update is held back by the capture
  // switch alone.
  ASSERT_TRUE(fin_db::outbox::set_sync_applying(*db, false));
  capture(false);
  sql("UPDATE txn SET note = 'y'");
  EXPECT_EQ(outbox_rows(), "");
  EXPECT_EQ(q("SELECT on_, applying FROM sync_state"), "0|0");
}

TEST_F(OutboxTest, InsertedLineIsSentWholeWithItsCurrentValues) {
  const auto a = account();
  // Switched on after the account is made, so the line is the one row with entries.
  capture(true);
  const auto t = line(a, "3|2026-01-05|-450|CAFE||#0");
  sql("UPDATE txn SET note = 'lunch', hidden = 1");
  sql("UPDATE txn SET note = 'team lunch'");
  // The insert and both updates leave entries for one row. The folded change must carry the seq
  // and time of the newest of them.
  const auto [seq, ms] = newest_entry();

  const auto got = changes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].table, "txn");
  EXPECT_EQ(got[0].gid, gid("txn", t));
  EXPECT_EQ(got[0].seq, seq);
  EXPECT_EQ(got[0].ms, ms);
  EXPECT_FALSE(got[0].deleted);
  // The account goes out as its gid, as a local row id means nothing in another store. The
  // comparison is exact, so an extra field such as week_key or dedupe_key would fail it.
  const Json want = {{"account", gid("account", a)},
                     {"day", "2026-01-05"},
                     {"cents", -450},
                     {"payee", "CAFE"},
                     {"memo", ""},
                     {"category", nullptr},
                     {"stream", nullptr},
                     {"pending", 0},
                     {"note", "team lunch"},
                     {"tags", ""},
                     {"side", nullptr},
                     {"owner", nullptr},
                     {"side_by", nullptr},
                     {"merchant", nullptr},
                     {"hidden", 1},
                     {"private", 0},
                     {"external_id", nullptr},
                     {"splits", Json::array()}};
  EXPECT_EQ(Json(got[0].fields), want);
}

TEST_F(OutboxTest, DeletionDropsEarlierChangesAndARecreatedRowFollowsIt) {
  const auto a = account();
  const auto t = line(a);
  // Read before the delete, as the gid can no longer be looked up from the row afterwards.
  const std::string g = gid("txn", t);
  capture(true);
  sql("UPDATE txn SET memo = 'm'");
  sql("DELETE FROM txn");
  auto got = changes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].deleted);
  EXPECT_EQ(got[0].gid, g);
  EXPECT_TRUE(got[0].fields.empty());

  // Puts a new row under the gid just deleted, which is the case where deletion and insert must
  // both survive the fold.
  ASSERT_TRUE(detail::run(raw(),
                          "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, "
                          "year_key, cents, gid) VALUES (?1, '2026-02-01', '2026-W05', '2026-02', "
                          "'2026-Q1', '2026', 99, ?2)",
                          a, g));
  got = changes();
  // The deletion comes first and the row follows whole. Applied in this order the row ends up
  // present; the other way round it would be removed again.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].deleted);
  EXPECT_FALSE(got[1].deleted);
  EXPECT_EQ(got[1].gid, g);
  EXPECT_EQ(got[1].fields.at("cents"), 99);
  EXPECT_EQ(got[1].fields.size(), outbox::kTxnFields.size());
}

// The outbox is folded a part at a time: a part ends at its nth entry (or the last), holds only
// the entries up to there, and a row changed on both sides of the end goes with each part.
TEST_F(OutboxTest, APartHoldsTheEntriesUpToItsEnd) {
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(*db, std::vector<std::string>{"goals"}));
  const auto a = account();
  capture(true);
  const auto one = line(a, "k1");
  ASSERT_TRUE(db->set_setting("goals", "[]"));
  line(a, "k2");
  sql(("UPDATE txn SET note = 'later' WHERE id = " + std::to_string(one)).c_str());
  // Maps a count of entries to the seq where such a part ends. The count covers settings as well
  // as rows.
  const auto end_of = [&](std::size_t entries) {
    return *fin_db::outbox::sync_part_end(*db, entries);
  };
  // Four entries were captured: k1 at last - 3, goals at last - 2, k2 at last - 1 and the note at
  // last. A count beyond four ends at last.
  const std::int64_t last = newest_entry().first;
  EXPECT_EQ(end_of(1), last - 3);
  EXPECT_EQ(end_of(2), last - 2);
  EXPECT_EQ(end_of(4), last);
  EXPECT_EQ(end_of(100), last);

  const auto first = *fin_db::outbox::sync_changes(*db, end_of(1));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].gid, gid("txn", one));
  EXPECT_EQ(first[0].fields.at("note"), "later");  // values are read as they are now
  // The goals entry is the second, so a part of one entry must not report it.
  EXPECT_TRUE(fin_db::outbox::sync_changed_settings(*db, end_of(1))->keys.empty());
  const auto settings = *fin_db::outbox::sync_changed_settings(*db, end_of(2));
  EXPECT_EQ(settings.keys, std::vector<std::string>{"goals"});
  // The highest seq is that of the whole outbox, even though this part ends at last - 2. It is
  // therefore not the place to clear up to after sending a part.
  EXPECT_EQ(settings.highest_seq, last);
  // Three entries give two changes, the two lines, because the setting is not folded among them.
  EXPECT_EQ(fin_db::outbox::sync_changes(*db, end_of(3))->size(), 2u);

  // Clears up to and including last - 1, which leaves the note entry of the first line.
  ASSERT_TRUE(fin_db::outbox::clear_sync_changes(*db, end_of(3)));
  const auto rest = *fin_db::outbox::sync_changes(*db, end_of(100));
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].gid, gid("txn", one));
  // The insert entry is gone, so the line is no longer sent whole but with the one field its
  // remaining entry names.
  EXPECT_EQ(Json(rest[0].fields), Json({{"note", "later"}}));
  ASSERT_TRUE(fin_db::outbox::clear_sync_changes(*db, last));
  // An empty outbox has no entry to end at and gives 0, and clearing up to 0 removes nothing.
  EXPECT_EQ(end_of(5), 0);
}

TEST_F(OutboxTest, SplitsAndReceiptLinksTravelAsFieldsOfTheirRows) {
  const auto a = account();
  const auto t = line(a);
  sql("INSERT INTO category(name, kind) VALUES ('Food', 'expense')");
  sql("INSERT INTO document(name, kind, added, size, content) VALUES ('r.pdf', 'Receipt', "
      "'2026-01-05', 3, x'616263')");
  sql("INSERT INTO receipt_link(document_id, txn_id) VALUES (1, 1)");
  // The line, document and link exist by now, so the writes to split and receipt_link below are
  // the ones captured.
  capture(true);
  sql("INSERT INTO split(txn_id, category_id, cents, side) VALUES (1, 1, -450, 'business')");
  auto got = changes();
  ASSERT_EQ(got.size(), 1u);
  // A write to split shows up as the splits field of its line, with no change of its own. The
  // category goes by name, not by local id.
  EXPECT_EQ(Json(got[0].fields), Json({{"splits", Json::array({{{"category", "Food"},
                                                                {"cents", -450},
                                                                {"side", "business"},
                                                                {"owner", nullptr}}})}}));
  // A part's fields travel in their own order.
  EXPECT_EQ(got[0].fields.at("splits").dump(),
            R"([{"category":"Food","cents":-450,"side":"business","owner":null}])");

  sql("DELETE FROM split");
  sql("DELETE FROM receipt_link");
  got = changes();
  // Removing the last split sends an empty array and removing the link sends null. Leaving the
  // fields out would not tell the receiver that anything was removed.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].gid, gid("txn", t));
  EXPECT_EQ(Json(got[0].fields), Json({{"splits", Json::array()}}));
  EXPECT_EQ(got[1].table, "document");
  EXPECT_EQ(Json(got[1].fields), Json({{"txn", nullptr}}));
}

TEST_F(OutboxTest, EntriesOfMissingRowsGiveNothing) {
  const auto a = account();
  line(a);
  sql("UPDATE txn SET gid = NULL");
  // Entries are written by hand as capture was not switched on. Each lacks something a change
  // needs, and the fold must skip it without returning an error.
  sql("INSERT INTO sync_outbox(tbl, rid, gid, field, del, ms) VALUES "
      "('txn', 1, NULL, 'note', 0, 1),"       // the row has no gid
      "('txn', 42, 'x:gone', 'note', 0, 1),"  // the row is gone
      "('txn', 1, NULL, '', 1, 1)");          // a deletion without a gid
  EXPECT_TRUE(changes().empty());
}

TEST_F(OutboxTest, SettingsAreListedOnceAndNeverFolded) {
  ASSERT_TRUE(
      fin_db::outbox::set_sync_setting_keys(*db, std::vector<std::string>{"budgets", "goals"}));
  capture(true);
  ASSERT_TRUE(db->set_setting("budgets", "{}"));
  ASSERT_TRUE(db->set_setting("budgets", "{\"a\":1}"));
  ASSERT_TRUE(db->delete_setting("budgets"));
  ASSERT_TRUE(db->set_setting("goals", "[]"));
  ASSERT_TRUE(db->set_setting("theme", "dark"));  // not a synced key
  EXPECT_TRUE(changes().empty());
  auto settings = fin_db::outbox::sync_changed_settings(*db);
  ASSERT_TRUE(settings);
  // Budgets was written twice and then deleted, yet it is listed once, and the deletion does not
  // take it off the list.
  EXPECT_EQ(settings->keys, (std::vector<std::string>{"budgets", "goals"}));
  // Three writes to budgets and one to goals make four entries; theme makes none.
  EXPECT_EQ(settings->highest_seq, 4);

  auto none = fin_db::outbox::clear_sync_changes(*db, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);
  ASSERT_TRUE(db->set_setting("goals", "[1]"));  // captured after the read: stays
  // Clears entries 1 to 4 and reports that count. The fifth has a key already read but a higher
  // seq, so the newer value still gets sent.
  auto cleared = fin_db::outbox::clear_sync_changes(*db, settings->highest_seq);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, 4u);
  EXPECT_EQ(outbox_rows(), "setting|NULL|goals|*|0");
}

TEST_F(OutboxTest, SettingKeysAreReplacedWhole) {
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(*db, std::vector<std::string>{"a", "b"}));
  // The repeated c is accepted and stored once, and a is gone because the second call does not add
  // to the first list.
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(*db, std::vector<std::string>{"c", "c", "b"}));
  EXPECT_EQ(q("SELECT key FROM sync_setting_key ORDER BY key"), "b\nc");
}

TEST_F(OutboxTest, SyncValuesRefusesWhatIsNotSynced) {
  const auto a = account();
  const auto t = line(a);
  const std::string_view dedupe[] = {"dedupe_key"};
  const std::string_view note[] = {"note"};
  const std::pair<tl::expected<std::optional<outbox::Values>, DbError>, std::string> cases[] = {
      {fin_db::outbox::sync_values(*db, "split", 1, note), "invalid: split is not synced"},
      {fin_db::outbox::sync_values(*db, "txn", t, dedupe), "invalid: txn.dedupe_key is not synced"},
      {fin_db::outbox::sync_values(*db, "txn", 99, dedupe),
       "absent"},  // no row: nothing else is read
  };
  for (const auto& [got, want] : cases) {
    SCOPED_TRACE(want);
    // Flattens the three outcomes, error, no row and values, into one text to compare.
    EXPECT_EQ(got ? (*got ? "values" : "absent") : got.error().text(), want);
  }
  auto values = fin_db::outbox::sync_values(*db, "txn", t, note);
  ASSERT_TRUE(values && *values);
  EXPECT_EQ(Json(**values), Json({{"note", ""}}));
}

TEST_F(OutboxTest, SeedingQueuesOnlyWhatWasNeverExchanged) {
  const auto a = account();
  line(a);
  ASSERT_TRUE(fin_db::outbox::set_sync_setting_keys(
      *db, std::vector<std::string>{"budgets", "goals", "user_rules"}));
  ASSERT_TRUE(db->set_setting("budgets", "{}"));
  ASSERT_TRUE(db->set_setting("goals", "[]"));
  ASSERT_TRUE(db->set_setting("theme", "dark"));
  // Gives the account, the line and budgets a stored sync field, which marks them as already
  // exchanged.
  for (const auto& [table, g] : {std::pair<std::string, std::string>{"account", gid("account", a)},
                                 {"txn", gid("txn", 1)},
                                 {"setting", "budgets"}}) {
    ASSERT_TRUE(fin_db::sync_apply::set_sync_field(*db, table, g, "x", "stamp", Json()));
  }
  auto seeded = fin_db::sync_apply::sync_seed_outbox(*db);
  ASSERT_TRUE(seeded);
  // Goals is the one left: theme is not a synced key, and user_rules is a synced key with no
  // value.
  EXPECT_EQ(*seeded, 1u);
  EXPECT_EQ(outbox_rows(), "setting|NULL|goals|*|0");

  ASSERT_TRUE(fin_db::sync_apply::forget_sync_fields(*db, "txn", gid("txn", 1)));
  seeded = fin_db::sync_apply::sync_seed_outbox(*db);
  ASSERT_TRUE(seeded);
  // The line counts as unexchanged again, and goals still has no sync field, so both are queued.
  // The account keeps its field and stays out.
  EXPECT_EQ(*seeded, 2u);
  const auto got = changes();  // seeded twice, folded once
  ASSERT_EQ(got.size(), 1u);
  // A seeded row is sent whole, like a newly inserted one.
  EXPECT_EQ(got[0].fields.size(), outbox::kTxnFields.size());
}

}  // namespace
}  // namespace fin_db::testing
