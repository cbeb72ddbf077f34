// What each family of the schema's triggers writes: change history with its actor, household
// ids, the trash guard, and the outbox capture (in column order, and never while applying).
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "fin_db/history.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// `text` with every "$NAME" replaced, for statements and expectations naming ids made at run time.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  // Pairs are applied in order over the whole text, so a later name would also match inside a
  // value that an earlier pair put in. No name may be the start of another, and none may be empty:
  // an empty name is found at any position and the inner loop would never end.
  for (const auto& [name, value] : values) {
    // The search resumes after the inserted value, so a value that contains its own name is not
    // expanded again.
    for (auto at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

// Adds nothing to the fixture; the separate type gives these tests their own suite name, and gtest
// builds a new fixture object for each test.
class HistoryTriggers : public StoreTest {};

TEST_F(HistoryTriggers, AddedLinesNameTheirActorOrImport) {
  const auto a = account();
  // Written before an actor is set, so its entry must fall back to 'import'. The order of this
  // line and the next two is what the test compares.
  const auto plain = line(a, "k1");
  ASSERT_TRUE(fin_db::history::set_history_actor(*db, "statement"));
  const auto by_statement = line(a, "k2");
  EXPECT_EQ(q("SELECT txn_id, field, before, after, who FROM txn_history ORDER BY id"),
            std::to_string(plain) + "|added|NULL|NULL|import\n" + std::to_string(by_statement) +
                "|added|NULL|NULL|statement");
  // regex_match has to cover the whole string, so fractional seconds or a zone suffix would fail
  // here.
  EXPECT_TRUE(std::regex_match(q("SELECT at FROM txn_history LIMIT 1"),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST_F(HistoryTriggers, RecordedFieldsWriteBeforeAndAfter) {
  sql("INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense')");
  const auto a = account();
  const struct {
    // Empty means no actor is set, and an edit is then signed 'you', unlike an added line, which
    // is signed 'import'.
    std::optional<std::string_view> actor;
    const char* change;  // on a new line $ID
    // Empty when nothing may be recorded: the new value equals the old one, or the column is not a
    // recorded one. A new line's note and tags start as '' and not NULL, which is why
    // "note||lunch|you" has an empty before and why setting note to '' writes nothing.
    const char* want;    // field|before|after|who of the entries it writes, by field
  } cases[] = {
      {{}, "UPDATE txn SET category_id = 12 WHERE id = $ID", "category|NULL|12|you"},
      {{}, "UPDATE txn SET category_id = NULL WHERE id = $ID", ""},
      {"rule", "UPDATE txn SET hidden = 1 WHERE id = $ID", "hidden|0|1|rule"},
      {{}, "UPDATE txn SET hidden = 0 WHERE id = $ID", ""},
      {{},
       "UPDATE txn SET tags = 'a,b', note = 'lunch' WHERE id = $ID",
       "note||lunch|you\ntags||a,b|you"},
      {{}, "UPDATE txn SET note = '' WHERE id = $ID", ""},
      {{}, "UPDATE txn SET merchant = 'Cafe' WHERE id = $ID", "merchant|NULL|Cafe|you"},
      {"partner", "UPDATE txn SET side = 'business' WHERE id = $ID", "side|NULL|business|partner"},
      {{}, "UPDATE txn SET owner = 'joint' WHERE id = $ID", "owner|NULL|joint|you"},
      {{},
       "UPDATE txn SET payee = 'X', memo = 'Y', cents = 1, day = '2026-02-02', netted = 1, "
       "refund = 1, private = 1, pending = 1 WHERE id = $ID",
       ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new line for each case, so the before values are the column defaults and not what an
    // earlier case left.
    const std::string id = std::to_string(line(a, "key" + std::to_string(++n)));
    const std::string change = fill(c.change, {{"$ID", id}});
    SCOPED_TRACE(change);
    // Called even when the case has no actor, because the connection keeps the last one: without
    // this the tags and note case would still be signed 'rule'. The line above was inserted under
    // the previous case's actor, which does no harm since its 'added' entry is filtered out below.
    ASSERT_TRUE(fin_db::history::set_history_actor(*db, c.actor));
    sql(change.c_str());
    EXPECT_EQ(q("SELECT field, before, after, who FROM txn_history WHERE txn_id = " + id +
                " AND field <> 'added' ORDER BY field"),
              c.want);
  }
}

TEST_F(HistoryTriggers, EntriesOutliveTheirLine) {
  const auto id = std::to_string(line(account(), "k"));
  // The update must come first, as it needs the line. The deletion adds no entry of its own and
  // removes none, so exactly the two earlier ones remain.
  sql(("UPDATE txn SET note = 'x' WHERE id = " + id + "; DELETE FROM txn WHERE id = " + id)
          .c_str());
  EXPECT_EQ(q("SELECT field FROM txn_history WHERE txn_id = " + id + " ORDER BY id"),
            "added\nnote");
}

class GidTriggers : public StoreTest {};

TEST_F(GidTriggers, EveryInsertGetsItsForm) {
  const auto a = account();
  // Goes into the patterns below unescaped, which works because an account's gid is "a:" and hex
  // digits, with nothing special to a regex.
  const std::string g = q("SELECT gid FROM account WHERE id = " + std::to_string(a));
  sql("INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense')");
  const std::string hex32 = "[0-9a-f]{32}";
  const std::string t = std::to_string(line(a, "first"));
  // Left open after cents: a case appends external_id, dedupe_key, gid and the closing bracket, in
  // that order.
  const std::string line_with =
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
      "external_id, dedupe_key, gid) VALUES (" +
      std::to_string(a) +
      ", '2026-01-05', 'w', 'm', "
      "'q', 'y', -450, ";
  const struct {
    const char* table;
    std::string insert;
    // A given gid is kept. Otherwise the external id wins over the dedupe key, so 'abc' with
    // 'bank|item|abc' gives "x:abc". A dedupe key with a bar has the part before its first bar
    // replaced by the account's gid: 'manual|1767225600000000000|0' becomes "d:", that gid, then
    // "|1767225600000000000|0". A key without a bar, or no key, gives a random "t:" id.
    std::string want;  // a pattern for the new row's gid
  } cases[] = {
      {"account", "INSERT INTO account(name, kind) VALUES ('B', 'savings')", "a:" + hex32},
      {"txn", line_with + "'abc', 'bank|item|abc', NULL)", "x:abc"},
      {"txn", line_with + "NULL, '3|2026-01-05|-450|CAFE|', NULL)",
       "d:" + g + R"(\|2026-01-05\|-450\|CAFE\|)"},
      {"txn", line_with + "NULL, 'manual|1767225600000000000|0', NULL)",
       "d:" + g + R"(\|1767225600000000000\|0)"},
      {"txn", line_with + "NULL, 'no bar', NULL)", "t:" + hex32},
      {"txn", line_with + "NULL, NULL, NULL)", "t:" + hex32},
      {"txn", line_with + "NULL, 'restored|1', 't:kept')", "t:kept"},
      {"split", "INSERT INTO split(txn_id, category_id, cents) VALUES (" + t + ", 12, 1)",
       "s:" + hex32},
      {"document",
       "INSERT INTO document(name, kind, added, size, content) VALUES ('r', 'Receipt', "
       "'2026-01-05', 1, x'00')",
       "f:" + hex32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert);
    sql(c.insert.c_str());
    // The row id is read right after the insert. SQLite restores last_insert_rowid when a trigger
    // ends, so rows written by the triggers do not disturb it.
    const std::string gid = q(std::string("SELECT gid FROM ") + c.table +
                              " WHERE rowid = " + std::to_string(last_id()));
    EXPECT_TRUE(std::regex_match(gid, std::regex(c.want))) << gid;
  }
  // The fixture's account and the one from the first case. DISTINCT counts skip NULL, so this
  // shows that both have an id and that the two differ.
  EXPECT_EQ(q("SELECT count(DISTINCT gid) FROM account"), "2");
}

TEST_F(GidTriggers, IdsNeverChangeAndNeverRepeat) {
  const auto a = account();
  const auto id = std::to_string(line(a, {}, "abc"));
  // Changes both columns a gid can be built from; the id made at insert must stay as it was.
  sql(("UPDATE txn SET external_id = 'other', dedupe_key = '9|x' WHERE id = " + id).c_str());
  EXPECT_EQ(q("SELECT gid FROM txn WHERE id = " + id), "x:abc");

  sql("INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense')");
  const std::string part =
      "INSERT INTO split(txn_id, category_id, cents, gid) VALUES (" + id + ", 12, 1, 's:same')";
  // The first insert has to succeed, so that the second fails on the repeated gid alone and leaves
  // one row.
  sql(part.c_str());
  EXPECT_EQ(exec(raw(), part.c_str()), "UNIQUE constraint failed: split.gid");
  EXPECT_EQ(q("SELECT count(*) FROM split"), "1");
}

class TrashGuard : public StoreTest {};

TEST_F(TrashGuard, SkipsLinesOfTrashedKeysSilently) {
  const auto a = account();
  // One trashed row has only a dedupe key, one only an external id and one neither. The last must
  // not match a new line that also has neither.
  sql("INSERT INTO txn_trash(id, deleted_at, row_json, dedupe_key, external_id) VALUES "
      "(900, '2026-03-01', '{}', 'k1', NULL), (901, '2026-03-01', '{}', NULL, 'e1'), "
      "(902, '2026-03-01', '{}', NULL, NULL)");
  // Capture has to be on, or the empty outbox of a skipped line would prove nothing.
  sql("UPDATE sync_state SET on_ = 1");
  const struct {
    std::optional<std::string_view> dedupe_key;
    std::optional<std::string_view> external_id;
    // False when either id matches the trash, even if the other is new, as with "k2" and "e1". Ids
    // are compared within their own column, so "e1" as a dedupe key is stored.
    bool stored;
  } cases[] = {
      {"k1", {}, false}, {{}, "e1", false}, {"k2", "e1", false}, {"k1", "e2", false},
      {"k2", {}, true},  {{}, "e2", true},  {{}, {}, true},      {"e1", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dedupe_key.value_or("-")) + " " +
                 std::string(c.external_id.value_or("-")));
    // Also clears what the previous case's clean-up delete put in the outbox.
    sql("DELETE FROM sync_outbox; DELETE FROM txn_history;");
    const std::string before = q("SELECT count(*) FROM txn");
    // No error either way; a skipped line leaves no history and queues nothing.
    const bool stored = line(a, c.dedupe_key, c.external_id) != 0;
    EXPECT_EQ(stored, c.stored);
    // The two counts are joined as text, not added: one history entry and one outbox entry read
    // "11".
    EXPECT_EQ(q("SELECT count(*) FROM txn_history") + q("SELECT count(*) FROM sync_outbox"),
              c.stored ? "11" : "00");
    // Takes the stored line out again, so the count is back at its starting value for stored and
    // skipped cases alike.
    if (c.stored) sql("DELETE FROM txn WHERE id = (SELECT max(id) FROM txn)");
    EXPECT_EQ(q("SELECT count(*) FROM txn"), before);
  }
}

TEST_F(TrashGuard, TheRestOfTheTransactionGoesOn) {
  const auto a = account();
  sql("INSERT INTO txn_trash(id, deleted_at, row_json, dedupe_key) VALUES (9, 'd', '{}', 'k1')");
  // An explicit transaction shows that a skipped insert neither rolls it back nor stops the next
  // insert; a rollback would leave the COMMIT without a transaction.
  sql("BEGIN");
  EXPECT_EQ(line(a, "k1"), 0);
  EXPECT_NE(line(a, "k2"), 0);
  sql("COMMIT");
  EXPECT_EQ(q("SELECT dedupe_key FROM txn"), "k2");
}

// The outbox capture, run over one store per mode of sync_state.
enum class Capture { On, Off, Applying };

void run_capture_cases(Capture mode) {
  // Declared before the store, so it is destroyed after it.
  TempDir dir;
  auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(opened) << opened.error().text();
  sqlite3* conn = detail::DbAccess::conn(*opened);
  ASSERT_EQ(exec(conn,
                 "INSERT INTO account(id, name, kind) VALUES (1, 'Checking', 'checking');"
                 "INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense');"
                 "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, year_key, "
                 "cents) VALUES (1, 1, '2026-01-05', 'w', 'm', 'q', 'y', -450);"
                 "INSERT INTO document(id, name, kind, added, size, content) VALUES (1, 'r', "
                 "'Receipt', '2026-01-05', 1, x'00');"
                 "INSERT INTO sync_setting_key(key) VALUES ('shared.key');"),
            "");
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"$AG", rows(conn, "SELECT gid FROM account WHERE id = 1")},
      {"$TG", rows(conn, "SELECT gid FROM txn WHERE id = 1")},
      {"$DG", rows(conn, "SELECT gid FROM document WHERE id = 1")},
  };
  // Applying leaves on_ at 1, so that mode proves the applying flag stops capture by itself.
  const char* switches = mode == Capture::On    ? "UPDATE sync_state SET on_ = 1"
                         : mode == Capture::Off ? "UPDATE sync_state SET on_ = 0, applying = 0"
                                                : "UPDATE sync_state SET on_ = 1, applying = 1";
  ASSERT_EQ(exec(conn, switches), "");

  const std::pair<const char*, const char*> cases[] = {
      // Rows: insert '*' without gid, an update one entry per changed column, a delete ''.
      {"INSERT INTO account(id, name, kind, gid) VALUES (2, 'Savings', 'savings', 'a:two')",
       "account|2|NULL|*|0"},
      {"UPDATE account SET closed = 1, kind = 'savings', name = 'Main' WHERE id = 1",
       "account|1|$AG|name|0\naccount|1|$AG|kind|0\naccount|1|$AG|closed|0"},
      {"UPDATE account SET name = 'Main', gid = gid WHERE id = 1", ""},
      {"UPDATE account SET visibility = 'private', owner = 'p1', side = 'business', "
       "amounts_reversed = 1, opening_cents = 500, last4 = '1234', institution = 'Bank' WHERE id = "
       "1",
       "account|1|$AG|institution|0\naccount|1|$AG|last4|0\naccount|1|$AG|opening_cents|0\n"
       "account|1|$AG|amounts_reversed|0\naccount|1|$AG|side|0\naccount|1|$AG|owner|0\n"
       "account|1|$AG|visibility|0"},
      {"UPDATE txn SET tags = 'b', note = 'a' WHERE id = 1", "txn|1|$TG|note|0\ntxn|1|$TG|tags|0"},
      {"UPDATE txn SET note = 'a' WHERE id = 1", ""},
      {"UPDATE txn SET category_id = 12, account_id = 2 WHERE id = 1",
       "txn|1|$TG|account|0\ntxn|1|$TG|category|0"},
      {"UPDATE txn SET week_key = 'x', month_key = 'x', dedupe_key = 'zz', netted = 1, refund = 1, "
       "absorbed_bank = 1, gid = gid WHERE id = 1",
       ""},
      {"UPDATE txn SET external_id = 'E', private = 1, hidden = 1, merchant = 'M', side_by = "
       "'rule', "
       "owner = 'o', side = 'business', pending = 1, stream = 'S', memo = 'M', payee = 'P', "
       "cents = 1, day = '2026-02-01' WHERE id = 1",
       "txn|1|$TG|day|0\ntxn|1|$TG|cents|0\ntxn|1|$TG|payee|0\ntxn|1|$TG|memo|0\n"
       "txn|1|$TG|stream|0\ntxn|1|$TG|pending|0\ntxn|1|$TG|side|0\ntxn|1|$TG|owner|0\n"
       "txn|1|$TG|side_by|0\ntxn|1|$TG|merchant|0\ntxn|1|$TG|hidden|0\ntxn|1|$TG|private|0\n"
       "txn|1|$TG|external_id|0"},
      {"INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, year_key, cents, "
       "gid) VALUES (2, 1, '2026-01-05', 'w', 'm', 'q', 'y', 1, 't:two')",
       "txn|2|NULL|*|0"},
      {"DELETE FROM txn WHERE id = 2", "txn|2|t:two||1"},
      // Split parts travel as their line's field 'splits'.
      {"INSERT INTO split(id, txn_id, category_id, cents) VALUES (1, 1, 12, -1), (2, 1, 12, 2)",
       "txn|1|NULL|splits|0\ntxn|1|NULL|splits|0"},
      {"UPDATE split SET cents = 3 WHERE id = 2", "txn|1|NULL|splits|0"},
      {"DELETE FROM split WHERE txn_id = 1", "txn|1|NULL|splits|0\ntxn|1|NULL|splits|0"},
      // A receipt link travels as its document's field 'txn'.
      {"INSERT INTO receipt_link(document_id, txn_id) VALUES (1, 1)", "document|1|NULL|txn|0"},
      {"UPDATE receipt_link SET txn_id = 1", "document|1|NULL|txn|0"},
      {"DELETE FROM receipt_link", "document|1|NULL|txn|0"},
      {"UPDATE document SET size = 9, body = 'text', content = x'01', fields = '[1]', name = 'n' "
       "WHERE id = 1",
       "document|1|$DG|name|0\ndocument|1|$DG|fields|0"},
      {"UPDATE document SET added = '2026-01-06', year = 2026, kind = 'Bill' WHERE id = 1",
       "document|1|$DG|kind|0\ndocument|1|$DG|year|0\ndocument|1|$DG|added|0"},
      {"INSERT INTO document(id, name, kind, added, size, content, gid) VALUES (2, 'd', 'Bill', "
       "'2026-01-05', 0, x'', 'f:two')",
       "document|2|NULL|*|0"},
      {"DELETE FROM document WHERE id = 2", "document|2|f:two||1"},
      {"DELETE FROM account WHERE id = 2", "txn|1|$TG||1\naccount|2|a:two||1"},
      // Settings: only listed keys, only real changes; a deletion is an ordinary entry.
      {"INSERT INTO setting(key, value) VALUES ('shared.key', 'v')", "setting|NULL|shared.key|*|0"},
      {"UPDATE setting SET value = 'v' WHERE key = 'shared.key'", ""},
      {"UPDATE setting SET value = 'w' WHERE key = 'shared.key'", "setting|NULL|shared.key|*|0"},
      {"DELETE FROM setting WHERE key = 'shared.key'", "setting|NULL|shared.key|*|0"},
      {"INSERT INTO setting(key, value) VALUES ('local', 'v'); UPDATE setting SET value = 'w'; "
       "DELETE FROM setting;",
       ""},
  };
  for (const auto& [change, want] : cases) {
    SCOPED_TRACE(change);
    // Drops entries from the seeding or the case before, so what is read back belongs to this
    // change alone.
    ASSERT_EQ(exec(conn, "DELETE FROM sync_outbox"), "");
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(exec(conn, change), "");
    const auto after = std::chrono::system_clock::now();
    // Sorted by seq, the order of writing, so that column order is really tested: setting tags
    // before note must still give note first. The other modes run the same changes and expect no
    // rows.
    EXPECT_EQ(rows(conn, "SELECT tbl, rid, gid, field, del FROM sync_outbox ORDER BY seq"),
              mode == Capture::On ? fill(want, ids) : "");
    const auto ms = [](auto t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    };
    // Both bounds are cut to whole milliseconds, and one more is allowed on each side for rounding
    // in the stored time. With a start of 1000.9 ms, the cut gives 1000 and entries from 999 on
    // pass.
    EXPECT_EQ(
        rows(conn, "SELECT count(*) FROM sync_outbox WHERE ms < " + std::to_string(ms(before) - 1) +
                       " OR ms > " + std::to_string(ms(after) + 1)),
        "0");
  }
}

TEST(OutboxTriggers, CaptureEveryChangeInColumnOrder) {
  run_capture_cases(Capture::On);
}
TEST(OutboxTriggers, CaptureNothingWhileOff) {
  run_capture_cases(Capture::Off);
}
TEST(OutboxTriggers, CaptureNothingWhileApplying) {
  run_capture_cases(Capture::Applying);
}

}  // namespace
}  // namespace fin_db::testing
