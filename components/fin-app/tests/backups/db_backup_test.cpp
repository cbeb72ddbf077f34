// Snapshots of the books: the stored schedule and status, backups on request and when due,
// retention, and what a copy holds, on real encrypted files with fixed moments.
#include "fin_app/backups/db_backup.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_db/lines.hpp"

namespace fin_app {
namespace {

namespace fs = std::filesystem;
using db_backup::BackupSettings;
using db_backup::LocalDateTime;
using osprey_backup::Frequency;

// The result of make is dereferenced without a check, so the arguments must form a real calendar
// moment.
LocalDateTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi = 0, unsigned s = 0) {
  return *LocalDateTime::make(y, mo, d, h, mi, s);
}

// 2026-03-15 is a Sunday.
const LocalDateTime kSunday10 = at(2026, 3, 15, 10);

// An absent moment becomes the word none, so one string comparison covers both the set and the
// unset case and a failure prints readably.
std::string text_of(const std::optional<LocalDateTime>& t) {
  return t ? t->iso() : "none";
}

// Blanks and newlines around the machine id do not change the result: the second case gives the
// same 1e430ee7 as the first. A blank or empty id gives an empty result rather than the digits of
// an empty text.
TEST(ComputerId, EightHexDigitsOfTheMachineId) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0123456789abcdef0123456789abcdef", "1e430ee7"},
      {"  0123456789abcdef0123456789abcdef\n", "1e430ee7"},
      {"fedcba9876543210fedcba9876543210\n", "5d2ff3d2"},
      {" \n", ""},
      {"", ""},
  };
  for (const auto& [machine, id] : cases) EXPECT_EQ(db_backup::computer_id(machine), id) << machine;
}

class DbBackupTest : public testing::AppTest {
 protected:
  // The second value is the computer id that ends up in each file name, as in
  // marlow-backup-2026-03-15-100000.c0ffee01.db. The folder is only named here; the backup itself
  // creates it.
  db_backup::Place place() const { return {dir / "data" / "Backups", "c0ffee01"}; }

  // Takes values outside the allowed ranges as well, such as hour 24 or keep 0, so that a test can
  // hand them on and see them refused.
  BackupSettings settings(Frequency f, unsigned hour, std::uint32_t keep = 10) {
    BackupSettings s;
    s.frequency = f;
    s.hour = static_cast<std::uint8_t>(hour);
    s.keep = keep;
    return s;
  }

  // A failed look is reported but does not stop the test: the caller goes on with an empty
  // overview, whose moments then show as none.
  db_backup::BackupOverview overview(const LocalDateTime& now) {
    auto o = db_backup::backup_overview(*app, place(), now);
    EXPECT_TRUE(o) << o.error().text();
    return o ? *o : db_backup::BackupOverview{};
  }

  // Lists what the program itself counts as this computer's copies, newest first. Other files in
  // the folder do not show up here, so a check for leftovers has to read the directory itself.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& f :
         osprey_backup::list_backups(place().default_folder, db_backup::naming(place())))
      out.push_back(f.name);
    return out;
  }
};

TEST_F(DbBackupTest, AFreshLookStampsSinceAndMakesUpNoSlot) {
  const auto first = overview(kSunday10);
  EXPECT_EQ(text_of(first.status.since), "2026-03-15T10:00:00");
  // With nothing stored, the default schedule applies. This Sunday's 02:00 passed eight hours
  // before the look, so the next run is 02:00 a week later.
  EXPECT_EQ(text_of(first.next_run), "2026-03-22T02:00:00");
  EXPECT_EQ(first.folder, place().default_folder);
  // Position 1 is right after the opening brace, so since is the first key of the stored text.
  EXPECT_EQ(setting(db_backup::kStatus).find("\"since\":\"2026-03-15T10:00:00\""), std::size_t{1});
  // A later look keeps the first since.
  EXPECT_EQ(text_of(overview(at(2026, 3, 16, 9)).status.since), "2026-03-15T10:00:00");
  // An empty answer means that nothing was due. At 11:00 the 02:00 slot of the same day still lies
  // before since, so it does not count as missed.
  EXPECT_FALSE(db_backup::run_due_backup(*app, place(), at(2026, 3, 15, 11)));

  // A status that is not JSON is replaced by one holding only since.
  set(db_backup::kStatus, "not json");
  const auto status = db_backup::backup_status(*app, at(2026, 3, 17, 8));
  ASSERT_TRUE(status);
  db_backup::BackupStatus only_since;
  only_since.since = at(2026, 3, 17, 8);
  EXPECT_EQ(*status, only_since);
  // The repaired status must be stored as well as returned; otherwise each later look would stamp
  // a new since, and the schedule would keep starting over.
  EXPECT_EQ(db_backup::BackupStatus::from_json(setting(db_backup::kStatus)), *status);
}

TEST_F(DbBackupTest, SavingSettings) {
  const auto regular = dir / "a-file";
  std::ofstream(regular) << "x";
  BackupSettings keep0 = settings(Frequency::Daily, 7, 0);
  BackupSettings in_file = settings(Frequency::Daily, 7);
  in_file.folder = regular.string();
  BackupSettings under_file = in_file;
  under_file.folder = (regular / "sub").string();
  // Hours run from 0 to 23, so 24 is the first value past the end.
  BackupSettings late = settings(Frequency::Daily, 24);
  BackupSettings relative = settings(Frequency::Daily, 7);
  relative.folder = "Backups";
  const std::pair<BackupSettings, std::string> refused[] = {
      {keep0, "Keep between 1 and 100 backups."},
      {late, "Pick a time of day."},
      {relative, "Choose a full folder path for backups."},
      {in_file, "That backup location is a file, not a folder."},
  };
  for (const auto& [s, message] : refused) {
    SCOPED_TRACE(message);
    // A success is turned into the word saved, so a setting that is wrongly accepted fails against
    // the expected message instead of passing unseen.
    EXPECT_EQ(testing::outcome(db_backup::set_backup_settings(*app, s, place(), kSunday10),
                               [](const auto&) { return std::string("saved"); }),
              message);
    // The check sits inside the loop because every refusal must leave the store untouched, not
    // just the last one.
    EXPECT_EQ(setting(db_backup::kSettings), "(absent)");
  }

  // Daily at 09:00 saved at 10:00: since restarts, so today's slot is not made up.
  ASSERT_TRUE(db_backup::backup_status(*app, at(2026, 3, 1, 0)));
  // The look just above stamps since at 1 March. If saving kept that moment, the 09:00 slot of 15
  // March would fall between since and now and would be due at once.
  BackupSettings nine = settings(Frequency::Daily, 9);
  // The blanks around the path are dropped before it is stored, and neither of its two folders
  // exists yet. Saving accepts that and creates nothing.
  nine.folder = "  " + (dir / "not yet" / "there").string() + " ";
  const auto saved = db_backup::set_backup_settings(*app, nine, place(), kSunday10);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(text_of(saved->status.since), "2026-03-15T10:00:00");
  EXPECT_EQ(text_of(saved->next_run), "2026-03-16T09:00:00");
  EXPECT_EQ(saved->folder, dir / "not yet" / "there");
  EXPECT_FALSE(fs::exists(dir / "not yet"));
  const auto stored = db_backup::backup_settings(*app);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->folder, (dir / "not yet" / "there").string());
  EXPECT_EQ(stored->hour, 9);
  EXPECT_FALSE(db_backup::run_due_backup(*app, place(), at(2026, 3, 15, 23, 59)));

  // The first due slot writes into the folder, which the backup creates.
  const auto due = db_backup::run_due_backup(*app, place(), at(2026, 3, 16, 9, 0, 30));
  // The answer has two layers: the outer one says whether a backup was due, the inner one whether
  // it succeeded. Both need a check before the path is read.
  ASSERT_TRUE(due);
  ASSERT_TRUE(*due) << (*due).error().text();
  EXPECT_EQ((*due)->path.parent_path(), dir / "not yet" / "there");
  // The 09:00 slot was served at 09:00:30, so a minute later nothing is due until the next day.
  EXPECT_FALSE(db_backup::run_due_backup(*app, place(), at(2026, 3, 16, 9, 1)));
}

TEST_F(DbBackupTest, ACopyIsTheEncryptedBooks) {
  const auto checking = account("Checking");
  line(checking, "2026-03-01", -1250, "Cafe");
  line(checking, "2026-03-02", -990, "Books");
  set("recent", "still in the log");
  // The write-ahead log must exist and hold data here. Otherwise the later check for the recent
  // setting would not show that the copy includes what has not yet reached the main file.
  ASSERT_TRUE(fs::exists(dir / "marlow.db-wal"));
  ASSERT_GT(fs::file_size(dir / "marlow.db-wal"), 0u);

  // With the schedule off, a backup on request still works, and no next run is named afterwards.
  ASSERT_TRUE(db_backup::set_backup_settings(*app, settings(Frequency::Off, 2), place(),
                                             at(2026, 3, 15, 9)));
  const auto after = db_backup::back_up_now(*app, place(), kSunday10);
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(text_of(after->next_run), "none");
  ASSERT_EQ(after->backups.size(), 1u);
  const auto copy = after->backups[0];
  EXPECT_EQ(copy.name, "marlow-backup-2026-03-15-100000.c0ffee01.db");
  EXPECT_EQ(after->status.last_file, copy.path.string());
  EXPECT_EQ(after->status.last_bytes, copy.bytes);
  EXPECT_EQ(text_of(after->status.last_success), "2026-03-15T10:00:00");
  // Masking with all nine permission bits makes this an exact match: the owner may read and write,
  // and group and others have no access.
  EXPECT_EQ(fs::status(copy.path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A plain SQLite file starts with these 16 bytes. The length is passed because the last of them
  // is a zero byte, at which a string built from the bare literal would end.
  EXPECT_NE(testing::read_file(copy.path).substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_FALSE(fin_db::Db::is_plain_file(copy.path));
  const auto wrong = fin_db::Db::open_encrypted(copy.path, "another key");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "invalid: wrong key or not a Marlow database");

  auto opened = fin_db::Db::open_encrypted(copy.path, testing::kKey);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(opened->get_setting("recent").value(), "still in the log");
  const auto lines =
      fin_db::lines::txns_between(*opened, testing::day("2026-01-01"), testing::day("2026-12-31"));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  // SQLite leaves user_version to the application and starts it at 0, so a copy that carried over
  // just the tables and rows would show 0 here.
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(fin_db::detail::DbAccess::conn(*opened), "PRAGMA user_version", -1,
                               &version, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), 27);
  // A statement left open would keep the connection from closing fully when the opened copy goes
  // out of scope.
  sqlite3_finalize(version);
}

TEST_F(DbBackupTest, RetentionKeepsTheNewest) {
  ASSERT_TRUE(db_backup::set_backup_settings(*app, settings(Frequency::Daily, 2, 2), place(),
                                             at(2026, 3, 10, 0)));
  // These two copies fill the limit of two, so the next one has to push one out.
  for (const auto& now : {at(2026, 3, 11, 2), at(2026, 3, 12, 2)})
    ASSERT_TRUE(db_backup::take_backup(*app, place(), now));
  // Someone else's copy in the same folder is neither counted nor removed.
  const auto other = place().default_folder / "marlow-backup-2026-03-01-020000.0ther000.db";
  // Its date, 1 March, is older than that of every other copy. If it were counted, it would be the
  // first to be removed.
  std::ofstream(other) << "theirs";

  const auto third = db_backup::take_backup(*app, place(), at(2026, 3, 13, 2));
  ASSERT_TRUE(third) << third.error().text();
  // Three copies against a limit of two leave one to remove, and it is the oldest, of 11 March.
  ASSERT_EQ(third->pruned.size(), 1u);
  EXPECT_EQ(third->pruned[0].filename(), "marlow-backup-2026-03-11-020000.c0ffee01.db");
  EXPECT_EQ(names(), (std::vector<std::string>{"marlow-backup-2026-03-13-020000.c0ffee01.db",
                                               "marlow-backup-2026-03-12-020000.c0ffee01.db"}));
  EXPECT_TRUE(fs::exists(other));

  // Two in one second: the second copy takes the next copy number.
  ASSERT_TRUE(db_backup::take_backup(*app, place(), at(2026, 3, 13, 2)));
  // The numbered copy is listed ahead of the plain name of the same second, so it counts as the
  // newer one.
  EXPECT_EQ(names()[0], "marlow-backup-2026-03-13-020000-2.c0ffee01.db");
}

TEST_F(DbBackupTest, AFailedBackupIsRecordedAndRetriedHourly) {
  ASSERT_TRUE(db_backup::set_backup_settings(*app, settings(Frequency::Daily, 2), place(),
                                             at(2026, 3, 10, 0)));
  // One good backup comes first, so that there is a last success, file and size for the later
  // failure to leave alone.
  const auto good = db_backup::run_due_backup(*app, place(), at(2026, 3, 11, 2));
  ASSERT_TRUE(good && *good);
  const auto before = *db_backup::backup_status(*app, kSunday10);

  // A write of the backup file fails.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 1);
  const auto failed = db_backup::run_due_backup(*app, place(), at(2026, 3, 12, 2));
  // The forced failure is switched off before the first assertion, because an assertion that ends
  // the test early would leave it on for later writes.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Write, 0);
  ASSERT_TRUE(failed);
  ASSERT_FALSE(*failed);
  EXPECT_EQ(failed->error().text(), "Couldn't save the backup: Input/output error");
  const auto after = *db_backup::backup_status(*app, kSunday10);
  EXPECT_EQ(after.last_error, failed->error().text());
  EXPECT_EQ(text_of(after.last_attempt), "2026-03-12T02:00:00");
  EXPECT_EQ(after.last_success, before.last_success);
  EXPECT_EQ(after.last_file, before.last_file);
  EXPECT_EQ(after.last_bytes, before.last_bytes);
  EXPECT_EQ(names().size(), 1u);
  // Counts everything in the folder, not just names that fit the pattern, so a half-written file
  // left by the failed attempt would show.
  EXPECT_EQ(std::distance(fs::directory_iterator(place().default_folder), fs::directory_iterator()),
            1);

  // Retried after an hour, not before; a success clears the error.
  EXPECT_FALSE(db_backup::run_due_backup(*app, place(), at(2026, 3, 12, 2, 59, 59)));
  const auto retried = db_backup::run_due_backup(*app, place(), at(2026, 3, 12, 3));
  ASSERT_TRUE(retried && *retried);
  EXPECT_EQ(db_backup::backup_status(*app, kSunday10)->last_error, std::nullopt);

  // A folder that is a file fails before any snapshot, and back up now answers its message.
  const auto regular = dir / "plain";
  std::ofstream(regular) << "x";
  // No folder was chosen in the settings, so the default folder of the place applies, and here
  // that is a regular file.
  const auto now = db_backup::back_up_now(*app, {regular, ""}, kSunday10);
  ASSERT_FALSE(now);
  EXPECT_EQ(now.error().text(),
            "Couldn't open the backup folder " + regular.string() + ": Not a directory");
  // The failure of a backup on request is also kept in the status, so a later look still shows it.
  EXPECT_EQ(overview(kSunday10).status.last_error, now.error().text());
}

// A chosen folder is kept as it was resolved when chosen, and opened so: replaced by a link
// since, it is left alone with a sentence and nothing is written where the link leads. The
// snapshot is made beside the books, where only the program writes, and gone afterwards.
TEST_F(DbBackupTest, TheChosenFolderIsOpenedAsItWasChosen) {
  fs::create_directories(dir / "drive" / "Backups");
  fs::create_directory_symlink(dir / "drive", dir / "mounted");
  BackupSettings chosen = settings(Frequency::Off, 2);
  chosen.folder = (dir / "mounted" / "Backups").string();
  ASSERT_TRUE(db_backup::set_backup_settings(*app, chosen, place(), kSunday10));
  // The link is resolved when the settings are saved: the path chosen through mounted is stored as
  // the one through drive.
  EXPECT_EQ(db_backup::backup_settings(*app)->folder, (dir / "drive" / "Backups").string());
  const auto taken = db_backup::take_backup(*app, place(), kSunday10);
  ASSERT_TRUE(taken) << taken.error().text();
  EXPECT_EQ(taken->path.parent_path(), dir / "drive" / "Backups");
  EXPECT_FALSE(fs::exists(dir / ".marlow.db.snapshot"));

  // The stored path still leads to an existing folder, but now through a link to elsewhere. A mere
  // check that the folder exists would pass and send the books there.
  fs::rename(dir / "drive", dir / "drive before");
  fs::create_directories(dir / "elsewhere" / "Backups");
  fs::create_directory_symlink(dir / "elsewhere", dir / "drive");
  const auto refused = db_backup::take_backup(*app, place(), at(2026, 3, 15, 11));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), osprey_backup::kFolderLink);
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere" / "Backups"));
  EXPECT_FALSE(fs::exists(dir / ".marlow.db.snapshot"));
}

TEST_F(DbBackupTest, StoreFailuresAreAnsweredBeforeAnyFileIsTouched) {
  // The trigger blocks a single key, so other settings can still be written while storing the
  // status fails.
  ASSERT_EQ(sql("CREATE TRIGGER no_status BEFORE INSERT ON setting WHEN NEW.key = "
                "'backup.status' BEGIN SELECT RAISE(ABORT, 'status refused'); END"),
            "");
  const auto taken = db_backup::back_up_now(*app, place(), kSunday10);
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().text().find("status refused"), std::string::npos);
  // The folder is created by a backup, so its absence shows that the status is stored before any
  // work on files begins.
  EXPECT_FALSE(fs::exists(place().default_folder));
  // The same store failure makes the scheduled path answer that nothing was due, where the backup
  // on request answers with the error.
  EXPECT_FALSE(db_backup::run_due_backup(*app, place(), kSunday10));
}

}  // namespace
}  // namespace fin_app
