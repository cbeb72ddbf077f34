// The schema a new store gets, the migration of older files, and what the schema itself enforces.
#include <gtest/gtest.h>

#include <regex>

#include "fin_db/trash.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// Reads the schema back as plain strings, so that a whole list of names can be compared in one
// expectation and a mismatch prints both lists.
class SchemaTest : public StoreTest {
 protected:
  std::string names(const char* type) {
    // The inner query sorts before the outer one joins the names. SQLite's own objects, such as
    // sqlite_sequence and the automatic indexes, begin with sqlite_ and are left out.
    return q(std::string("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                         "WHERE type = '") +
             type + "' AND name NOT LIKE 'sqlite_%' ORDER BY name)");
  }
  std::string columns(const char* table) {
    auto st = detail::Statement::prepare(raw(), std::string("PRAGMA table_info(") + table + ")");
    std::string out;
    // Column 1 of table_info is the column's name, and the rows come in the table's own column
    // order. If the walk fails, the error text is returned, so that the failing comparison shows
    // it.
    auto walked =
        st->each([&](const detail::Statement& s) { out += (out.empty() ? "" : " ") + s.text(1); });
    return walked ? out : walked.error().detail();
  }
};

TEST_F(SchemaTest, NewStoreHasEveryTableIndexAndTrigger) {
  // The lists are complete, so a script that adds or drops a table, index or trigger needs the
  // matching change here.
  EXPECT_EQ(names("table"),
            "account account_block_kept account_block_sum bank_account bank_reconciled category "
            "category_former_name document "
            "history_actor import_span "
            "person receipt_link setting split sync_conflict sync_cursor sync_field sync_origin "
            "sync_outbox sync_setting_key sync_state sync_tomb sync_waiting "
            "txn txn_gone txn_history txn_trash");
  EXPECT_EQ(names("index"),
            "account_gid category_former_name_at document_gid import_span_account "
            "receipt_link_txn split_category "
            "split_gid split_txn sync_waiting_for "
            "txn_account txn_account_cents txn_bank txn_category txn_cents_day "
            "txn_day txn_day_lines "
            "txn_external txn_flagged txn_gid txn_hidden txn_history_txn txn_manual txn_merchant "
            "txn_netted txn_noted txn_own_owner txn_own_side txn_private txn_refund "
            "txn_trash_dedupe txn_trash_external");
  EXPECT_EQ(names("trigger"),
            "account_gid_new document_gid_new split_gid_new sync_account_del sync_account_ins "
            "sync_account_upd sync_document_del sync_document_ins sync_document_upd "
            "sync_receipt_delete sync_receipt_insert sync_receipt_update sync_setting_del "
            "sync_setting_ins sync_setting_upd sync_split_delete sync_split_insert "
            "sync_split_update sync_txn_del sync_txn_ins sync_txn_upd txn_block_unkept_del "
            "txn_block_unkept_ins txn_block_unkept_replaced txn_block_unkept_retaken "
            "txn_block_unkept_upd txn_gid_new "
            "txn_gone_from_ledger txn_gone_from_trash txn_history_added txn_history_category "
            "txn_history_hidden txn_history_merchant "
            "txn_history_note txn_history_owner txn_history_side txn_history_tags "
            "txn_trash_keeps_deleted txn_whole_amount_ins txn_whole_amount_upd");
  // The order counts too. ALTER TABLE puts an added column at the end, so columns that came with
  // later scripts stand behind the earlier ones.
  EXPECT_EQ(columns("account"),
            "id name kind institution last4 closed opening_cents amounts_reversed side owner gid "
            "visibility");
  EXPECT_EQ(columns("txn"),
            "id account_id day week_key month_key quarter_key year_key cents payee memo "
            "category_id stream dedupe_key external_id pending note tags netted refund side owner "
            "side_by absorbed_bank merchant hidden gid private");
  EXPECT_EQ(columns("split"), "id txn_id category_id cents side owner gid");
  EXPECT_EQ(columns("document"), "id name kind year added size fields body content gid");
  // The single row has to exist from the start, because sync is switched on with an UPDATE, which
  // would change nothing in an empty table.
  EXPECT_EQ(q("SELECT count(*) FROM sync_state"), "1");
}

TEST_F(SchemaTest, ChecksRefuseValuesOutsideTheLists) {
  const auto id = account();
  // The line has to be there: an UPDATE checks constraints on the rows it changes, so on an empty
  // table the txn cases would pass unnoticed. Its key 'k' is also what the last case collides
  // with.
  const auto l = line(id, "k");
  // Each statement with the error it must give. 'Expense' and 'Business' differ from allowed
  // values by their capital letter alone, so the lists are case-sensitive. The two k = 1 checks
  // hold their tables to one row.
  const std::pair<std::string, std::string> cases[] = {
      {"INSERT INTO account(name, kind) VALUES ('x', 'wallet')",
       "CHECK constraint failed: kind IN "
       "('checking','savings','credit','investment','retirement','loan','property','other')"},
      {"UPDATE account SET side = 'both'",
       "CHECK constraint failed: side IN ('personal','business')"},
      {"UPDATE account SET visibility = 'hidden'",
       "CHECK constraint failed: visibility IN ('shared','balance','private')"},
      {"INSERT INTO category(name, kind) VALUES ('x', 'Expense')",
       "CHECK constraint failed: kind IN ('income','expense','transfer')"},
      {"UPDATE txn SET side = 'Business'",
       "CHECK constraint failed: side IS NULL OR side IN ('personal','business')"},
      {"UPDATE txn SET side_by = 'hand'",
       "CHECK constraint failed: side_by IS NULL OR side_by IN ('rule','refund')"},
      {"INSERT INTO history_actor(k, who) VALUES (2, 'x')", "CHECK constraint failed: k = 1"},
      {"INSERT INTO sync_state(k) VALUES (2)", "CHECK constraint failed: k = 1"},
      {"UPDATE txn SET category_id = 999", "FOREIGN KEY constraint failed"},
      {"INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
       "dedupe_key) VALUES (" +
           std::to_string(id) + ", 'd', 'w', 'm', 'q', 'y', 1, 'k')",
       "UNIQUE constraint failed: txn.dedupe_key"},
  };
  for (const auto& [statement, want] : cases) {
    SCOPED_TRACE(statement);
    // exec returns the error text, or an empty string on success, so a statement that got through
    // would show up as a mismatch.
    EXPECT_EQ(exec(raw(), statement.c_str()), want);
  }
  // The refused INSERT left no second line behind.
  EXPECT_EQ(q("SELECT count(*) FROM txn"), "1");
  EXPECT_GT(l, 0);
}

TEST_F(SchemaTest, LineAndSplitIdsAreNeverReused) {
  const auto id = account();
  const auto first = line(id, "a");
  // Deleting the line with the highest id is the case that matters: a plain INTEGER PRIMARY KEY
  // takes the highest id present plus one and would hand this one out again.
  const auto newest = line(id, "b");
  sql("INSERT INTO category(id, name, kind) VALUES (12, 'Food', 'expense')");
  // Hangs on the first line, which stays, so the same statement can run again after the split has
  // been deleted.
  const std::string split = "INSERT INTO split(txn_id, category_id, cents) VALUES (" +
                            std::to_string(first) + ", 12, -450)";
  sql(split.c_str());
  const auto split_id = last_id();

  sql("DELETE FROM txn WHERE dedupe_key = 'b'; DELETE FROM split;");
  EXPECT_GT(line(id, "c"), newest);
  sql(split.c_str());
  EXPECT_GT(last_id(), split_id);
}

TEST_F(SchemaTest, DeletingAnAccountCascadesAndQueuesEachLine) {
  const auto a = account();
  const auto keep = account("Other");
  const auto l1 = line(a, "k1");
  const auto l2 = line(a, "k2");
  const auto other = line(keep, "k3");
  // One row in each of three tables that refer to the account. Sync is switched on last, so the
  // queue read below shows the deletion and not the setup.
  const std::string setup = "INSERT INTO bank_account VALUES ('ba', 'item', " + std::to_string(a) +
                            "); INSERT INTO bank_reconciled VALUES ('e', " + std::to_string(a) +
                            "); INSERT INTO import_span(account_id, first_day, last_day) VALUES (" +
                            std::to_string(a) +
                            ", '2026-01-01', '2026-01-31'); UPDATE sync_state SET on_ = 1;";
  sql(setup.c_str());

  // The statement names just the account; its lines and the three other rows go through the
  // foreign keys' cascade.
  sql(("DELETE FROM account WHERE id = " + std::to_string(a)).c_str());
  for (const char* table : {"bank_account", "bank_reconciled", "import_span"}) {
    EXPECT_EQ(q(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  EXPECT_EQ(q("SELECT group_concat(id) FROM txn"), std::to_string(other));
  // The account and both of its lines are queued with del = 1, although the lines were removed by
  // the cascade and not by a DELETE of their own.
  EXPECT_EQ(q("SELECT tbl, rid, del FROM sync_outbox WHERE field = '' ORDER BY tbl, rid"),
            "account|" + std::to_string(a) + "|1\ntxn|" + std::to_string(l1) + "|1\ntxn|" +
                std::to_string(l2) + "|1");
  // History has no foreign key: the deleted lines' entries stay.
  EXPECT_EQ(q("SELECT count(*) FROM txn_history WHERE field = 'added'"), "3");
}

TEST(Migrate, OlderFileGainsHistoryIdsAndSyncTables) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    // Builds the file with the scripts up to 11 and then fills it by hand. The inner block closes
    // this connection before the store is opened below.
    auto conn = raw_store(path, kKey, 11);
    // The four lines cover the kinds of key: a statement key that begins with the account id, a
    // bank-feed key with its external id, a manual key, and no key at all.
    ASSERT_EQ(
        exec(conn.get(),
             "INSERT INTO account(id, name, kind) VALUES (3, 'Checking', 'checking'), (5, "
             "'Card', 'credit');"
             "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
             "year_key, cents, dedupe_key, external_id) VALUES "
             "(1, 3, '2026-01-05', 'w', 'm', 'q', 'y', -450, '3|2026-01-05|-450|CAFE|', NULL),"
             "(2, 3, '2026-01-09', 'w', 'm', 'q', 'y', -900, 'bank|abc', 'abc'),"
             "(3, 3, '2026-01-02', 'w', 'm', 'q', 'y', 100, 'manual|77|0', NULL),"
             "(4, 5, '2026-02-01', 'w', 'm', 'q', 'y', 5, NULL, NULL);"
             "INSERT INTO category(id, name, kind) VALUES (1, 'Food', 'expense');"
             "INSERT INTO split(txn_id, category_id, cents) VALUES (1, 1, -450);"
             "INSERT INTO document(name, kind, added, size, content) VALUES ('r', 'Receipt', "
             "'2026-01-05', 1, x'00');"),
        "");
  }
  auto db = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(db) << db.error().text();
  auto conn = detail::DbAccess::conn(*db);
  EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
  // Spans of the statement lines (no bank-feed id) per account.
  EXPECT_EQ(
      rows(conn, "SELECT account_id, first_day, last_day FROM import_span ORDER BY account_id"),
      "3|2026-01-02|2026-01-05\n5|2026-02-01|2026-02-01");
  // The old rows were written before these columns existed and read back with their defaults.
  EXPECT_EQ(rows(conn, "SELECT side, visibility, opening_cents FROM account WHERE id = 3"),
            "personal|shared|0");

  // Read from the store because the part after "a:" differs from account to account. The line gids
  // below are built on it.
  const std::string g3 = rows(conn, "SELECT gid FROM account WHERE id = 3");
  const std::regex hex32_account("a:[0-9a-f]{32}");
  EXPECT_TRUE(std::regex_match(g3, hex32_account)) << g3;
  EXPECT_NE(g3, rows(conn, "SELECT gid FROM account WHERE id = 5"));
  EXPECT_EQ(rows(conn, "SELECT gid FROM txn WHERE id IN (1, 2, 3) ORDER BY id"),
            "d:" + g3 + "|2026-01-05|-450|CAFE|\nx:abc\nd:" + g3 + "|77|0");
  // Without a key or a bank id there is nothing to derive from, so the line gets 32 hex digits
  // like an account does.
  EXPECT_TRUE(std::regex_match(rows(conn, "SELECT gid FROM txn WHERE id = 4"),
                               std::regex("t:[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(rows(conn, "SELECT gid FROM split"), std::regex("s:[0-9a-f]{32}")));
  EXPECT_TRUE(
      std::regex_match(rows(conn, "SELECT gid FROM document"), std::regex("f:[0-9a-f]{32}")));
  EXPECT_EQ(rows(conn, "SELECT count(*) FROM sync_state"), "1");
  // The backfill wrote no history: only lines added from now on have an "added" entry.
  EXPECT_EQ(rows(conn, "SELECT count(*) FROM txn_history"), "0");
}

// The first and eighth scripts as they were first released, before line and split-part ids
// were AUTOINCREMENT.
constexpr const char* kOriginalFirstScript = R"(
CREATE TABLE account (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('checking','savings','credit','investment','retirement','loan','property','other')),
  institution TEXT,
  last4 TEXT,
  closed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE category (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  parent INTEGER REFERENCES category(id),
  kind TEXT NOT NULL CHECK (kind IN ('income','expense','transfer'))
);
CREATE TABLE txn (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
  day TEXT NOT NULL,
  week_key TEXT NOT NULL,
  month_key TEXT NOT NULL,
  quarter_key TEXT NOT NULL,
  year_key TEXT NOT NULL,
  cents INTEGER NOT NULL,
  payee TEXT NOT NULL DEFAULT '',
  memo TEXT NOT NULL DEFAULT '',
  category_id INTEGER REFERENCES category(id),
  stream TEXT,
  dedupe_key TEXT UNIQUE
);
CREATE INDEX txn_day ON txn(day);
CREATE INDEX txn_week ON txn(week_key);
CREATE INDEX txn_month ON txn(month_key);
CREATE INDEX txn_quarter ON txn(quarter_key);
CREATE INDEX txn_year ON txn(year_key);
CREATE INDEX txn_account ON txn(account_id, day);
PRAGMA user_version = 1;
)";
// Takes the place of script 8. It ends by setting user_version to 8, so that run_to carries on
// with script 9.
constexpr const char* kOriginalSplitScript = R"(
CREATE TABLE split (
  id INTEGER PRIMARY KEY,
  txn_id INTEGER NOT NULL REFERENCES txn(id) ON DELETE CASCADE,
  category_id INTEGER NOT NULL REFERENCES category(id),
  cents INTEGER NOT NULL
);
CREATE INDEX split_txn ON split(txn_id);
PRAGMA user_version = 8;
)";

// A store made by the original scripts, at `version` (8 or later).
detail::Connection original_store(const fs::path& path, int version) {
  // With nullopt the file is opened and no script is run, so the scripts below decide its form.
  auto conn = raw_store(path, kKey, std::nullopt);
  EXPECT_EQ(exec(conn.get(), kOriginalFirstScript), "");
  // The two early scripts replace numbers 1 and 8, and the regular ones fill the gaps: 2 to 7
  // here, then 9 up to the requested version. For version 8 the last call has nothing left to run.
  EXPECT_TRUE(migrations::run_to(conn.get(), 7));
  EXPECT_EQ(exec(conn.get(), kOriginalSplitScript), "");
  EXPECT_TRUE(migrations::run_to(conn.get(), version));
  return conn;
}

TEST(Migrate, StoresFromTheOriginalScriptsNeverHandOutAnIdTwice) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto conn = original_store(path, 8);
    ASSERT_EQ(exec(conn.get(),
                   "INSERT INTO account(id, name, kind) VALUES (1, 'Checking', 'checking');"
                   "INSERT INTO category(id, name, kind) VALUES (1, 'Food', 'expense');"
                   "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
                   "year_key, cents, payee, dedupe_key) VALUES "
                   "(1, 1, '2026-01-05', 'w', 'm', 'q', 'y', -450, 'CAFE', 'k1'),"
                   "(2, 1, '2026-01-06', 'w', 'm', 'q', 'y', -900, 'DELI', 'k2'),"
                   "(3, 1, '2026-01-07', 'w', 'm', 'q', 'y', -120, 'KIOSK', 'k3');"
                   "INSERT INTO split(id, txn_id, category_id, cents) VALUES "
                   "(1, 1, 1, -200), (2, 1, 1, -250), (3, 3, 1, -120);"),
              "");
  }
  // Declared outside the block because the list is compared again after the store has been closed
  // and reopened.
  std::string schema;
  {
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    auto conn = detail::DbAccess::conn(*db);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
    // sqlite_master keeps the text each table was created with, so finding AUTOINCREMENT there
    // shows that both tables were made anew.
    EXPECT_EQ(rows(conn,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('txn', "
                   "'split') AND sql LIKE '%AUTOINCREMENT%' ORDER BY name"),
              "split\ntxn");
    // Rows keep their ids through the rebuild, which the split parts' txn_id values depend on.
    EXPECT_EQ(rows(conn, "SELECT group_concat(id || payee, ' ') FROM txn"), "1CAFE 2DELI 3KIOSK");
    EXPECT_EQ(rows(conn, "SELECT group_concat(id || ':' || txn_id, ' ') FROM split"),
              "1:1 2:1 3:3");
    // Every index and trigger of the two tables is back, and nothing else changed.
    schema = rows(conn, "SELECT type, name FROM sqlite_master ORDER BY type, name");
    // A store created from nothing is the yardstick. The comparison covers the type and name of
    // each object, not its SQL text.
    TempDir fresh_dir;
    auto fresh = Db::open_encrypted(fresh_dir / "marlow.db", kKey);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(schema, rows(detail::DbAccess::conn(*fresh),
                           "SELECT type, name FROM sqlite_master ORDER BY type, name"));
    // In SQLite this setting belongs to the connection. It has to be on once the rebuild is over,
    // or deleting a line would leave its split parts behind.
    EXPECT_EQ(rows(conn, "PRAGMA foreign_keys"), "1");

    // The newest line and a split part go; new ones take ids of their own.
    const std::int64_t newest[] = {3};
    // On failure value_or gives 0, which does not match the one deleted line expected, so an error
    // stops the test as well.
    ASSERT_EQ(fin_db::trash::delete_txns(*db, newest, "2026-02-01").value_or(0), 1u);
    ASSERT_EQ(exec(conn, "DELETE FROM split WHERE id = 2"), "");
    ASSERT_EQ(exec(conn,
                   "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                   "cents, payee, dedupe_key) VALUES (1, '2026-01-08', 'w', 'm', 'q', 'y', -75, "
                   "'NEWS', 'k4');"
                   "INSERT INTO split(txn_id, category_id, cents) VALUES (2, 1, -900);"),
              "");
    EXPECT_EQ(rows(conn, "SELECT id FROM txn WHERE payee = 'NEWS'"), "4");
    // Part 1 alone is left, so 2 would be next without the sequence; the new part gets 4, past the
    // deleted 2 and 3.
    EXPECT_EQ(rows(conn, "SELECT id FROM split WHERE txn_id = 2"), "4");
    // The line was inserted with plain SQL, so this entry comes from the history trigger, which
    // must therefore be attached to the rebuilt table.
    EXPECT_EQ(rows(conn, "SELECT field FROM txn_history WHERE txn_id = 4"), "added");
    const auto trashed = fin_db::trash::trashed_txns(*db);
    ASSERT_TRUE(trashed && trashed->size() == 1u);
    EXPECT_EQ((*trashed)[0].payee, "KIOSK");
    // The line deleted from the rebuilt table comes back under its own id.
    ASSERT_TRUE(fin_db::trash::restore_txn(*db, 3));
    // This works because id 3 was not given to NEWS in the meantime. The line's split part also
    // returns under its old id.
    EXPECT_EQ(rows(conn, "SELECT payee FROM txn WHERE id = 3"), "KIOSK");
    EXPECT_EQ(rows(conn, "SELECT id FROM split WHERE txn_id = 3"), "3");
  }
  // The next opening finds the tables as they should be and leaves them.
  auto again = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(again) << again.error().text();
  auto conn = detail::DbAccess::conn(*again);
  EXPECT_EQ(rows(conn, "SELECT type, name FROM sqlite_master ORDER BY type, name"), schema);
  // Both sequences still stand at 4. Restoring the line and the part with id 3 did not lower them,
  // and reopening did not reset them.
  EXPECT_EQ(rows(conn,
                 "SELECT name, seq FROM sqlite_sequence WHERE name IN ('txn', 'split') "
                 "ORDER BY name"),
            "split|4\ntxn|4");
}

TEST(Migrate, TheSequenceStartsAboveIdsOnlyTheTrashAndHistoryRemember) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    // The file already says 27, but its two tables have the early form. No script is left to run,
    // so the rebuild has to go by how the tables look and not by the version number.
    auto conn = original_store(path, 27);
    // Line 9 and its part 7 are in Recently deleted; line 12 only in the change history.
    ASSERT_EQ(exec(conn.get(),
                   "INSERT INTO account(id, name, kind) VALUES (1, 'Checking', 'checking');"
                   "INSERT INTO txn(id, account_id, day, week_key, month_key, quarter_key, "
                   "year_key, cents, dedupe_key) VALUES (2, 1, '2026-01-05', 'w', 'm', 'q', "
                   "'y', -450, 'k2');"
                   "INSERT INTO txn_trash(id, deleted_at, row_json, splits_json) VALUES (9, "
                   "'2026-02-01', '{}', '[{\"id\":7,\"txn_id\":9}]');"
                   "INSERT INTO txn_history(txn_id, at, field, who) VALUES (12, "
                   "'2026-02-01 10:00:00', 'added', 'you');"),
              "");
  }
  auto db = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(db) << db.error().text();
  // seq holds the highest id handed out. For txn that is the largest of 2 in the table, 9 in the
  // trash and 12 in the history. For split it is the 7 inside the trashed line's JSON, as the
  // table itself is empty. The next ids are 13 and 8.
  EXPECT_EQ(rows(detail::DbAccess::conn(*db),
                 "SELECT name, seq FROM sqlite_sequence WHERE name IN ('txn', 'split') ORDER BY "
                 "name"),
            "split|7\ntxn|12");
}

TEST(Migrate, ReleasedScriptsKeepTheirTextToTheByte) {
  // Stores already migrated were made by these texts; a script whose text changed would give a
  // new store a schema that differs from theirs. Length and FNV-1a hash of each released script.
  const struct {
    int version;
    std::size_t size;
    std::uint64_t hash;
  } released[] = {
      {1, 1155, 0x9309f619f52f0010u},  {2, 141, 0xdd7aaade1a980f09u},
      {3, 73, 0x122e3b1a0c76e9c6u},    {4, 74, 0x2576b7adf30eaf3du},
      {5, 256, 0xbbcf831c91b503c9u},   {6, 356, 0xaf21c744765b1fe4u},
      {7, 117, 0x55a0b18901e5f252u},   {8, 251, 0xc1f93da16d7021f0u},
      {9, 227, 0x717d55e93d7e975fu},   {10, 63, 0xce231c2cc3a847d4u},
      {11, 138, 0xca169c75addad3c5u},  {12, 395, 0x0d51ceb6ba950438u},
      {13, 58, 0x74226a72afd4056au},   {14, 63, 0xe6bdb93bff2da492u},
      {15, 301, 0xaaf72228ef266093u},  {16, 124, 0x09f5924575ec7708u},
      {17, 98, 0xf9fcfaa3e40a8d86u},   {18, 70, 0xe2d30be1f1647965u},
      {19, 105, 0x092ec8926bc824ebu},  {20, 653, 0x3cc71cf31252af19u},
      {21, 2779, 0xff9ef9ea0c653c58u}, {22, 1676, 0x8cac1535f5d96e9fu},
      {23, 191, 0xff2d2f7b2f0afa9au},  {24, 9648, 0xac8263d1ad7dc488u},
      {25, 629, 0x630d4e544dc4bb9fu},  {26, 1179, 0x4a95e2434690c57au},
      {27, 98, 0x76cfe9ef9b8c40bdu},
  };
  // The list must be as long as the number of scripts, so a new script fails here until its length
  // and hash are added.
  ASSERT_EQ(std::size(released), static_cast<std::size_t>(migrations::latest));
  for (const auto& r : released) {
    SCOPED_TRACE(r.version);
    const std::string text = migrations::script(r.version);
    std::uint64_t hash = 0xcbf29ce484222325u;
    // FNV-1a takes in each byte by XOR before it multiplies. The bytes are read as unsigned char
    // so that values above 127 are not sign-extended, and the 64-bit product is meant to wrap
    // around.
    for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001b3u;
    EXPECT_EQ(text.size(), r.size);
    EXPECT_EQ(hash, r.hash);
  }
}

TEST(Migrate, FailingScriptLeavesNoTraceAndIsRetried) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto conn = raw_store(path, kKey, 19);
    // A table of this name stands in the way of the script that creates the trash, so migrating
    // from 19 has to fail.
    ASSERT_EQ(exec(conn.get(), "CREATE TABLE txn_trash (x)"), "");
  }
  auto first = Db::open_encrypted(path, kKey);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "database error: table txn_trash already exists");
  {
    auto conn = raw_store(path, kKey, std::nullopt);
    // Opened without migrating, to see the file as the failure left it: the version has not moved.
    EXPECT_EQ(rows(conn.get(), "PRAGMA user_version"), "19");
    // The index and the trigger that belong to the trash table are missing too, so nothing was
    // kept from the script that failed.
    EXPECT_EQ(rows(conn.get(),
                   "SELECT count(*) FROM sqlite_master WHERE name IN "
                   "('txn_trash_dedupe', 'txn_trash_keeps_deleted')"),
              "0");
    // With the obstacle gone, the next opening starts again from 19 and goes through to the latest
    // version. That works because no half-made object is left for the scripts to run into.
    ASSERT_EQ(exec(conn.get(), "DROP TABLE txn_trash"), "");
  }
  auto second = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(rows(detail::DbAccess::conn(*second), "PRAGMA user_version"), "27");
}

}  // namespace
}  // namespace fin_db::testing
