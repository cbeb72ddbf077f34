// Opening, converting and snapshotting real store files.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fin_core/atomic_file.hpp"
#include "fin_db/accounts.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

// Turns a result into text, so one comparison checks both success and the exact error. The value
// is dropped; a store opened inside the call is a temporary and closes when the statement ends.
template <class T>
std::string outcome(const tl::expected<T, DbError>& r) {
  return r ? "ok" : r.error().text();
}

// The suffix goes after the whole name, as SQLite names its log: "marlow.db" gives
// "marlow.db-wal". Replacing the extension would give another file.
fs::path beside_log(const fs::path& path) {
  return fs::path(path.native() + "-wal");
}

// Reads the number over a raw connection, because Db::open_encrypted would first bring an older
// file up to the latest version. No key reads a plain file.
std::string version_of(const fs::path& path, std::optional<std::string_view> key) {
  auto conn = raw_store(path, key, std::nullopt);
  return rows(conn.get(), "PRAGMA user_version");
}

// An unencrypted database at `version` holding one account with one statement line.
void make_plain(const fs::path& path, int version) {
  auto conn = raw_store(path, std::nullopt, version);
  // A failed ASSERT returns only from this helper, not from the test that called it. The dedupe
  // key begins with the account id 3, which the conversion test relies on when it checks the
  // migrated line.
  ASSERT_EQ(exec(conn.get(),
                 "INSERT INTO account(id, name, kind) VALUES (3, 'Checking', 'checking');"
                 "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                 "cents, payee, dedupe_key) VALUES (3, '2026-01-05', '2026-W02', '2026-01', "
                 "'2026-Q1', '2026', -450, 'CAFE', '3|2026-01-05|-450|CAFE||#0');"),
            "");
}

// A plain database in WAL mode whose setting k = v is committed but still in the log, because
// the connection that wrote it stays open.
detail::Connection plain_with_log(const fs::path& path) {
  make_plain(path, 3);
  // The caller has to hold the returned connection: when the last connection closes, SQLite folds
  // the log into the main file and removes it.
  auto writer = raw_store(path, std::nullopt, std::nullopt);
  EXPECT_EQ(exec(writer.get(), "PRAGMA journal_mode = WAL; INSERT INTO setting VALUES ('k', 'v')"),
            "");
  // Checks the premise. With an empty log the tests built on this would pass without ever needing
  // the log's contents.
  EXPECT_GT(fs::file_size(beside_log(path)), 0u);
  return writer;
}

TEST(Engine, IsSqlCipher46AloneOnSqlite346) {
  TempDir dir;
  auto conn = raw_store(dir / "e.db", kKey, std::nullopt);
  // The trailing dot is part of the match, so any 3.46 patch release passes but another minor
  // version does not. The cipher version below is matched the same way.
  EXPECT_EQ(rows(conn.get(), "SELECT sqlite_version()").substr(0, 5), "3.46.");
  EXPECT_EQ(rows(conn.get(), "PRAGMA cipher_version").substr(0, 4), "4.6.");
}

// A bare connection given only the key: the library's own defaults and nothing else.
detail::Connection bare(const fs::path& path, std::string_view key, const char* setting) {
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  detail::Connection conn(raw);
  // sqlite3_key only takes the key and does not try it, so a wrong key also returns SQLITE_OK. The
  // mismatch appears at the first read of the file.
  EXPECT_EQ(sqlite3_key(raw, key.data(), static_cast<int>(key.size())), SQLITE_OK);
  EXPECT_EQ(exec(raw, "PRAGMA cipher_log_level = NONE"), "");
  // A cipher setting has to come after the key and before the first read, since that read already
  // decrypts with whatever is set by then.
  if (setting != nullptr) {
    EXPECT_EQ(exec(raw, setting), "");
  }
  return conn;
}

// Writes through Db and reads through a bare connection, so a cipher setting that Db applied
// beyond the key would make the first case fail. The inner scope closes the store before the bare
// connections open it.
TEST(Engine, StoreFilesOpenWithTheLibraryDefaultsAndTheKey) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_TRUE(db->set_setting("a", "b"));
  }
  const struct {
    std::string_view key;
    const char* setting;
    std::string want;
  } cases[] = {
      {kKey, nullptr, "b"},
      {"another key", nullptr, "error: file is not a database"},
      // Not the older file format.
      {kKey, "PRAGMA cipher_compatibility = 3", "error: file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.setting ? c.setting : ""));
    auto conn = bare(path, c.key, c.setting);
    EXPECT_EQ(rows(conn.get(), "SELECT value FROM setting WHERE key = 'a'"), c.want);
  }
}

TEST(Engine, AWrongKeyPrintsNothing) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  // The store is made before the capture starts, so only what the refused open prints is counted.
  ASSERT_TRUE(Db::open_encrypted(path, kKey));
  ::testing::internal::CaptureStderr();
  const auto wrong = Db::open_encrypted(path, "another key");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome(wrong), "invalid: wrong key or not a Marlow database");
  EXPECT_EQ(printed, "");
}

TEST(Open, NewFileIsEncryptedAtTheLatestVersion) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    auto conn = detail::DbAccess::conn(*db);
    // 27 is the latest schema version throughout these tests. foreign_keys belongs to the
    // connection and not to the file, so it has to hold after each open, while WAL mode is stored
    // in the file.
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
    EXPECT_EQ(rows(conn, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(rows(conn, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(rows(conn, "SELECT k, on_, applying FROM sync_state"), "1|0|0");
    ASSERT_TRUE(db->set_setting("a", "b"));
  }
  EXPECT_FALSE(Db::is_plain_file(path));
  // A plain SQLite file begins with this text. The whole file is searched, not just its start.
  EXPECT_EQ(read_file(path).find("SQLite format 3"), std::string::npos);

  // Reopening with the same key finds the data and runs no script again.
  auto again = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->get_setting("a").value(), "b");
}

TEST(Open, Refusals) {
  TempDir dir;
  const auto store = dir / "marlow.db";
  ASSERT_TRUE(Db::open_encrypted(store, kKey));
  const auto plain = dir / "plain.db";
  make_plain(plain, 3);
  // Both files are closed by now, so these bytes are the complete stores; comparing them after the
  // loop shows that no refusal wrote to either.
  const std::string store_bytes = read_file(store);
  const std::string plain_bytes = read_file(plain);

  const std::string wrong = "invalid: wrong key or not a Marlow database";
  // The zero-byte path gives its length, 4 + 1 + 7 = 12, because a string built from the bare
  // literal would end at "with" and the case would test an ordinary name.
  const struct {
    fs::path path;
    std::string_view key;
    std::string want;
  } cases[] = {
      {store, "another key", wrong},
      {store, "", "invalid: the key is empty"},
      {plain, kKey, wrong},  // not converted by opening
      {fs::path(std::string("with\0zero.db", 12)), kKey,
       "database error: path contains a zero byte"},
      {dir / "missing" / "marlow.db", kKey, "database error: unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + " / " + std::string(c.key));
    EXPECT_EQ(outcome(Db::open_encrypted(c.path, c.key)), c.want);
  }
  EXPECT_EQ(read_file(store), store_bytes);
  EXPECT_EQ(read_file(plain), plain_bytes);
  EXPECT_TRUE(Db::is_plain_file(plain));
}

TEST(Open, KeyWithQuotesWorks) {
  TempDir dir;
  const std::string key = "it's a 'key'";
  ASSERT_EQ(outcome(Db::open_encrypted(dir / "a.db", key)), "ok");
  EXPECT_EQ(outcome(Db::open_encrypted(dir / "a.db", key)), "ok");
  // This is the same key as it would be written inside an SQL string literal, with each quote
  // doubled. It must count as a different key.
  EXPECT_EQ(outcome(Db::open_encrypted(dir / "a.db", "it''s a ''key''")),
            "invalid: wrong key or not a Marlow database");
}

TEST(Open, NewerFileIsRefusedAndLeftAlone) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto conn = raw_store(path, kKey, 27);
    // The file is marked 29 and not 28, because a file marked 28 can hold the latest schema and
    // open, as the next test shows.
    ASSERT_EQ(exec(conn.get(), "PRAGMA user_version = 29"), "");
  }
  EXPECT_EQ(outcome(Db::open_encrypted(path, kKey)),
            "invalid: This data was saved by a newer version of Marlow (database version 29; this "
            "copy reads up to 27). Update Marlow to open it.");
  EXPECT_EQ(version_of(path, kKey), "29");
}

// An earlier copy wrote the latest schema with one more index as version 28: the file opens,
// keeps its lines and index, and is written back at the version the other copies read.
TEST(Open, FileOfTheLatestSchemaWithTheDayIndexOpensAsTheLatest) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  {
    auto conn = raw_store(path, kKey, 27);
    // CREATE INDEX has no IF NOT EXISTS, so its success also shows that the raw version 27 schema
    // comes without this index.
    ASSERT_EQ(exec(conn.get(),
                   "CREATE INDEX txn_day_lines ON txn(day, id, month_key, cents, category_id, "
                   "account_id, side, netted, refund, hidden, payee);"
                   "INSERT INTO account(id, name, kind) VALUES (1, 'Main', 'checking');"
                   "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                   "cents, payee, dedupe_key) VALUES (1, '2026-01-05', '2026-W02', '2026-01', "
                   "'2026-Q1', '2026', -450, 'CAFE', 'k1');"
                   "PRAGMA user_version = 28"),
              "");
  }
  {
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    auto conn = detail::DbAccess::conn(*db);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
    EXPECT_EQ(rows(conn, "SELECT payee, cents FROM txn"), "CAFE|-450");
    EXPECT_EQ(rows(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'txn_day_lines'"), "1");
  }
  // Read again once the store is closed, so the number is the one a new connection finds in the
  // file.
  EXPECT_EQ(version_of(path, kKey), "27");
}

TEST(IsPlainFile, Cases) {
  TempDir dir;
  make_plain(dir / "plain.db", 1);
  ASSERT_TRUE(Db::open_encrypted(dir / "enc.db", kKey));
  std::ofstream(dir / "empty.db").flush();
  // The header is 15 characters and a closing zero byte. These 15 bytes lack the zero and do not
  // count as plain; the 16 of header.db do, though nothing follows them, so the answer rests on
  // the header alone.
  std::ofstream(dir / "short.db", std::ios::binary) << std::string("SQLite format 3", 15);
  std::ofstream(dir / "header.db", std::ios::binary) << std::string("SQLite format 3\0", 16);
  const std::pair<const char*, bool> cases[] = {
      {"plain.db", true},  {"header.db", true}, {"enc.db", false},
      {"empty.db", false}, {"short.db", false}, {"missing.db", false},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Db::is_plain_file(dir / name), want);
  }
}

TEST(Convert, KeepsVersionAndDataThenMigrates) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  make_plain(path, 12);
  // Stands for the remains of an earlier conversion. It must neither stop this one nor survive it.
  std::ofstream(dir / "marlow.db.enc-tmp") << "left over";
  const std::string key = "it's";

  ASSERT_EQ(outcome(Db::encrypt_plain_file(path, key)), "ok");
  EXPECT_FALSE(Db::is_plain_file(path));
  // Conversion changes only the encryption and keeps version 12; the move to 27 happens in the
  // open further down.
  EXPECT_EQ(version_of(path, key), "12");
  // A log left from the plain file would not belong to the encrypted file now under the same name.
  for (const char* gone : {"marlow.db.enc-tmp", "marlow.db-wal", "marlow.db-shm"}) {
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  }

  auto db = Db::open_encrypted(path, key);
  ASSERT_TRUE(db) << db.error().text();
  auto conn = detail::DbAccess::conn(*db);
  EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
  // The line's gid is "d:", then 34 characters standing where the dedupe key had account id 3,
  // then the rest of that key. Characters 3 to 36 are left out of the comparison, and substr from
  // 37 starts at the "|" before the day.
  EXPECT_EQ(rows(conn, "SELECT payee, substr(gid, 1, 2), substr(gid, 37) FROM txn"),
            "CAFE|d:||2026-01-05|-450|CAFE||#0");
}

TEST(Convert, KeepsChangesStillInTheLog) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  auto writer = plain_with_log(path);

  ASSERT_EQ(outcome(Db::encrypt_plain_file(path, kKey)), "ok");
  // Closed only after the conversion, so that the setting was still in the log while the file was
  // converted.
  writer.reset();
  auto db = Db::open_encrypted(path, kKey);
  ASSERT_TRUE(db) << db.error().text();
  EXPECT_EQ(db->get_setting("k").value(), "v");
}

TEST(Convert, BusyLogFailsAndKeepsEverything) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  auto writer = plain_with_log(path);
  // A reader in the middle of a read keeps the log from being folded in.
  auto reader = raw_store(path, std::nullopt, std::nullopt);
  // BEGIN alone takes no read lock in SQLite; the SELECT starts the read that holds the log.
  ASSERT_EQ(exec(reader.get(), "BEGIN; SELECT count(*) FROM setting;"), "");

  EXPECT_EQ(outcome(Db::encrypt_plain_file(path, kKey)), "database error: database is busy");
  EXPECT_TRUE(Db::is_plain_file(path));
  EXPECT_FALSE(fs::exists(dir / "marlow.db.enc-tmp"));
  ASSERT_EQ(exec(reader.get(), "COMMIT"), "");
  // After COMMIT this is a new read, so it shows the setting is still in the store and not just in
  // the reader's old view.
  EXPECT_EQ(rows(reader.get(), "SELECT value FROM setting WHERE key = 'k'"), "v");
}

TEST(Convert, FailedRenameKeepsTheEncryptedCopy) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  make_plain(path, 12);
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 1);
  EXPECT_EQ(outcome(Db::encrypt_plain_file(path, kKey)), "invalid: Input/output error");
  // Set back to 0 so that later renames go through, in this test and the ones after it.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 0);

  EXPECT_TRUE(Db::is_plain_file(path));
  EXPECT_EQ(version_of(path, std::nullopt), "12");
  const auto tmp = dir / "marlow.db.enc-tmp";
  // The finished copy stays when only the rename failed, and it is a complete store under the new
  // key. A failed snapshot, by contrast, removes its temporary file.
  ASSERT_TRUE(fs::exists(tmp));
  EXPECT_FALSE(Db::is_plain_file(tmp));
  auto copy = raw_store(tmp, kKey, std::nullopt);
  EXPECT_EQ(rows(copy.get(), "SELECT payee FROM txn"), "CAFE");
}

class SnapshotTest : public StoreTest {};

TEST_F(SnapshotTest, HoldsChangesStillInTheLog) {
  const auto id = account();
  line(id, "a");
  line(id, "b");
  sql("DELETE FROM txn WHERE dedupe_key = 'b'");  // the next line id must still not reuse it
  ASSERT_TRUE(db->set_setting("recent", "yes"));
  // Shows there are changes in the log, so a copy of the main file alone would not be enough.
  ASSERT_GT(fs::file_size(dir / "marlow.db-wal"), 0u);

  const auto target = dir / "backups-marlow-backup-1.db";
  ASSERT_EQ(outcome(db->snapshot_to(target)), "ok");
  EXPECT_FALSE(Db::is_plain_file(target));
  EXPECT_FALSE(fs::exists(dir / ".backups-marlow-backup-1.db.tmp"));

  EXPECT_EQ(outcome(Db::open_encrypted(target, "another key")),
            "invalid: wrong key or not a Marlow database");
  auto copy = Db::open_encrypted(target, kKey);
  ASSERT_TRUE(copy) << copy.error().text();
  auto conn = detail::DbAccess::conn(*copy);
  EXPECT_EQ(rows(conn, "PRAGMA user_version"), "27");
  EXPECT_EQ(copy->get_setting("recent").value(), "yes");
  // The two lines took ids 1 and 2. With the second deleted the highest id left is 1, but the kept
  // sequence is still 2, so the copy's next line gets 3.
  EXPECT_EQ(rows(conn, "SELECT name, seq FROM sqlite_sequence WHERE name = 'txn'"), "txn|2");
  // The triggers came along.
  EXPECT_EQ(rows(conn, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "38");
}

TEST_F(SnapshotTest, Refusals) {
  const auto existing = dir / "taken.db";
  std::ofstream(existing) << "keep me";
  EXPECT_EQ(outcome(db->snapshot_to(existing)),
            "invalid: " + existing.string() + " already exists");
  EXPECT_EQ(read_file(existing), "keep me");

  const auto nowhere = dir / "missing" / "snap.db";
  // The error names ".snap.db.tmp" because the snapshot is first written under that name beside
  // its target and then renamed. The missing directory is not created.
  EXPECT_EQ(outcome(db->snapshot_to(nowhere)), "database error: unable to open database: " +
                                                   (dir / "missing" / ".snap.db.tmp").string());
  EXPECT_FALSE(fs::exists(dir / "missing"));

  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 1);
  EXPECT_EQ(outcome(db->snapshot_to(dir / "snap.db")), "database error: Input/output error");
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 0);
  EXPECT_FALSE(fs::exists(dir / "snap.db"));
  EXPECT_FALSE(fs::exists(dir / ".snap.db.tmp"));
}

class CheckpointTest : public StoreTest {};

TEST_F(CheckpointTest, FoldsTheLogInUnlessAReaderHoldsIt) {
  line(account(), "a");
  const auto log = dir / "marlow.db-wal";
  ASSERT_GT(fs::file_size(log), 0u);
  auto reader = db->reader_opener().open();
  ASSERT_TRUE(reader) << reader.error().text();
  const auto held = reader->in_transaction([&]() -> tl::expected<void, DbError> {
    // This read fixes the reader's view, and the write after it adds to the log past that view, so
    // the log cannot be emptied until the transaction ends. The lambda uses EXPECT because ASSERT
    // needs a function returning void.
    EXPECT_EQ(fin_db::accounts::accounts(*reader)->size(), 1u);
    EXPECT_TRUE(db->set_setting("during", "read"));
    EXPECT_EQ(outcome(db->checkpoint()), "database error: database is busy");
    return {};
  });
  ASSERT_TRUE(held);
  // The reader is still connected; only its open read stood in the way.
  EXPECT_EQ(outcome(db->checkpoint()), "ok");
  // The log is cut to zero length, which a checkpoint that merely copies its pages would not do.
  EXPECT_EQ(fs::file_size(log), 0u);
  EXPECT_EQ(db->get_setting("during").value(), "read");
}

class ReaderTest : public StoreTest {
 protected:
  // Each account's balance in cents as the store `of` answers it.
  static std::string balances(const Db& of) {
    auto accounts = fin_db::accounts::accounts(of);
    // An error becomes the answer, so a failed read shows up in the comparison as text.
    if (!accounts) return accounts.error().text();
    std::string out;
    for (const auto& a : *accounts) out += fmt::format("{}={} ", a.name, a.balance.cents());
    return out;
  }
};

TEST_F(ReaderTest, SeesTheLastCommitAndNeverAnOpenTransaction) {
  const auto id = account();
  line(id, "a");
  auto reader = db->reader_opener().open();
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(balances(*reader), "Checking=-450 ");
  // SQLite's data_version changes on a connection when another one commits, so it should stay
  // equal through the open transaction below and differ after COMMIT.
  const auto before = reader->data_version();
  ASSERT_TRUE(before);

  sql("BEGIN");
  line(id, "b");
  sql("UPDATE account SET name = 'Spending'");
  // The writer sees its own open change: two lines of -450 make -900.
  EXPECT_EQ(balances(*db), "Spending=-900 ");
  EXPECT_EQ(balances(*reader), "Checking=-450 ");  // the open change is not seen
  EXPECT_EQ(reader->data_version(), before);
  sql("COMMIT");

  EXPECT_NE(reader->data_version(), before);
  EXPECT_EQ(balances(*reader), "Spending=-900 ");  // kept sums dropped on the other's commit
  // A second commit, made without BEGIN, shows that the reader refreshes its sums each time and
  // not only once: -900 less one line of -450 leaves -450.
  sql("DELETE FROM txn WHERE dedupe_key = 'a'");
  EXPECT_EQ(balances(*reader), "Spending=-450 ");
}

TEST_F(ReaderTest, OpensWithTheRawKeyTheLibraryDerivesAndRefusesAWrongPassphrase) {
  line(account(), "a");
  const auto path = dir / "marlow.db";
  const std::string raw = detail::derived_key(path, kKey);
  // The length fits SQLCipher's raw key form, x'...' around 64 hex digits of key and 32 of salt: 3
  // + 96 = 99.
  ASSERT_EQ(raw.size(), 99u) << raw;
  // The raw key opens the store as the passphrase does, and each reader is keyed with it.
  auto keyed = Db::open_encrypted(path, raw);
  ASSERT_TRUE(keyed) << keyed.error().text();
  EXPECT_EQ(balances(*keyed), "Checking=-450 ");
  const auto opener = db->reader_opener();
  for (int i = 0; i < 2; ++i) {
    auto reader = opener.open();
    ASSERT_TRUE(reader) << reader.error().text();
    EXPECT_EQ(detail::DbAccess::impl(*reader).key, raw);
    EXPECT_EQ(balances(*reader), "Checking=-450 ");
  }
  // Building an opener with a wrong passphrase reports nothing; the refusal comes from open().
  EXPECT_EQ(outcome(ReaderOpener(path, "not the key").open()),
            "invalid: wrong key or not a Marlow database");
}

// A start derives the key from the passphrase once: the store's own open does it, for a new
// store and for one made before, and hands the raw key to its readers, their copies and the
// connection that folds its log.
TEST(Open, AStartDerivesTheKeyOnceForTheStoreItsReadersAndItsLogFolder) {
  TempDir dir;
  const auto path = dir / "marlow.db";
  // The first pass creates the file and the second opens it again. The store closes at the end of
  // each pass, so each is a full start.
  for (const char* start : {"the first", "the next"}) {
    SCOPED_TRACE(start);
    // Other opens in the same process also add to this counter, so only the difference is
    // compared.
    const auto before = detail::key_derivations();
    auto db = Db::open_encrypted(path, kKey);
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_TRUE(db->set_setting("a", "b"));
    const auto opener = db->reader_opener();
    const ReaderOpener copy(opener);
    // Opening from the original, its copy and the original again shows that neither copying an
    // opener nor using it twice costs another derivation.
    for (const auto* one : {&opener, &copy, &opener}) {
      auto reader = one->open();
      ASSERT_TRUE(reader) << reader.error().text();
      EXPECT_EQ(reader->get_setting("a").value(), "b");
    }
    // Past the fold's threshold its thread opens a connection of its own and folds the log in.
    const auto size = fs::file_size(path);
    // 1500 blobs of 4000 bytes come to 6,000,000 bytes, which go to the log first. The main file
    // can pass the 4,000,000 waited for only once the log is folded in. The table stays for the
    // second pass, which adds as much again.
    ASSERT_EQ(exec(detail::DbAccess::conn(*db),
                   "CREATE TABLE IF NOT EXISTS big(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < 1500) INSERT INTO big SELECT randomblob(4000) "
                   "FROM n"),
              "");
    EXPECT_TRUE(eventually([&] { return fs::file_size(path) > size + 4'000'000; }));
    // Checked last, after the fold, so that its connection is counted too.
    EXPECT_EQ(detail::key_derivations() - before, 1u);
  }
}

TEST_F(ReaderTest, WritesNothing) {
  auto reader = db->reader_opener().open();
  ASSERT_TRUE(reader) << reader.error().text();
  EXPECT_EQ(outcome(reader->set_setting("k", "v")),
            "database error: attempt to write a readonly database");
  // value() throws if the read itself failed, so a false here means the setting is truly absent.
  EXPECT_FALSE(db->get_setting("k").value());
  // Opening a reader migrates nothing: a store at another schema is refused.
  sql("PRAGMA user_version = 26");
  EXPECT_EQ(outcome(db->reader_opener().open()),
            "invalid: the store's schema is not this program's");
  // An ordinary open would have brought an older store up to 27; the refused reader left it at 26.
  EXPECT_EQ(q("PRAGMA user_version"), "26");
}

}  // namespace
}  // namespace fin_db::testing
