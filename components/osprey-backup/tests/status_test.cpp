// The backup status, the due test with its hourly retry, and the Backups page's overview.
#include "osprey_backup/status.hpp"

#include <gtest/gtest.h>

#include "fin_core/testing/temp_folder.hpp"

namespace {

using namespace osprey_backup;

// Follows a backup's recorded status from stored text, through successes and failures, into the
// decision whether a backup is due, and finally into the overview that joins settings, status and
// the copies on disk. The current time is always passed in, so every case is fixed to a chosen
// moment and none depends on the machine's clock. Status updates return a new value, which the
// caller has to assign back. Only the overview test touches the file system, inside a temporary
// folder.
LocalDateTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s = 0,
                 std::uint32_t ns = 0) {
  return *LocalDateTime::make(y, mo, d, h, mi, s, ns);
}

constexpr const char* empty_status =
    R"({"since":null,"lastAttempt":null,"lastSuccess":null,"lastFile":null,"lastBytes":null,"lastError":null})";

TEST(BackupStatus, ReadsAllOrNothing) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, empty_status},
      {"{}", empty_status},
      {R"({"lastBytes":-1})", empty_status},
      {R"({"lastBytes":1.5})", empty_status},
      {R"({"lastFile":"/b/x.db","lastFile":"/b/y.db"})", empty_status},
      {R"({"since":"2026-01-04 02:00:00"})", empty_status},
      {R"({"lastError":5})", empty_status},
      {R"({"since":"2026-01-04T02:00:00.5","lastBytes":12,"lastError":"disk full","other":1})",
       R"({"since":"2026-01-04T02:00:00.500","lastAttempt":null,"lastSuccess":null,"lastFile":null,"lastBytes":12,"lastError":"disk full"})"},
      {R"(["2026-01-04T02:00:00",null,null,"/b/x.db"])",
       R"({"since":"2026-01-04T02:00:00","lastAttempt":null,"lastSuccess":null,"lastFile":"/b/x.db","lastBytes":null,"lastError":null})"},
  };
  // One unreadable field empties the whole status, unlike an unknown key, which is skipped.
  // Accepted moments are written back in normal form, so a stored .5 returns as .500. The array
  // form is read by position, and its missing tail becomes null.
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored.value_or("(absent)"));
    EXPECT_EQ(BackupStatus::from_json(stored).to_json(), want);
  }
}

TEST(BackupStatus, RemembersTheLastGoodBackupThroughFailures) {
  BackupStatus s;
  s.since = at(2026, 1, 1, 9, 0);
  const BackupOutcome outcome{"/b/marlow-backup-2026-01-04-020000.db", {}, 4096};
  s = s.succeeded(at(2026, 1, 4, 2, 0, 1, 250'000'000), outcome);
  // A failure replaces only the last attempt and the error. The success time, file and size from 4
  // January stay, so the last good copy can still be shown.
  s = s.failed(at(2026, 1, 5, 2, 0, 3), "Couldn't save the backup: No space left on device");
  EXPECT_EQ(
      s.to_json(),
      R"({"since":"2026-01-01T09:00:00","lastAttempt":"2026-01-05T02:00:03","lastSuccess":"2026-01-04T02:00:01.250",)"
      R"("lastFile":"/b/marlow-backup-2026-01-04-020000.db","lastBytes":4096,)"
      R"("lastError":"Couldn't save the backup: No space left on device"})");
  EXPECT_EQ(BackupStatus::from_json(s.to_json()), s);
  // The byte \xff is never valid in UTF-8, so it is stored as U+FFFD, which keeps the status
  // writable as JSON text. A success also clears the error left by the failure before it.
  s = s.succeeded(at(2026, 1, 5, 3, 0), BackupOutcome{std::string("/b/caf\xff.db"), {}, 1});
  EXPECT_EQ(s.last_error, std::nullopt);
  EXPECT_EQ(s.last_file, "/b/caf\uFFFD.db");
}

TEST(BackupDue, ATestOfScheduleStatusAndClock) {
  const BackupSettings daily =
      BackupSettings::from_json(std::string(R"({"frequency":"daily","hour":2})"));
  const BackupSettings off = BackupSettings::from_json(std::string(R"({"frequency":"off"})"));
  // Leaves since and last_success empty, so the outcome of these rows turns on the time of the
  // failed attempt.
  const auto failed_at = [](LocalDateTime t) {
    BackupStatus s;
    s.last_attempt = t;
    s.last_error = "disk full";
    return s;
  };
  BackupStatus succeeded;
  succeeded.last_attempt = succeeded.last_success = at(2026, 1, 4, 2, 0, 5);
  BackupStatus saved_after_slot;
  // Settings saved at 10:00 came after that day's 02:00 slot, so the slot isn't owed and the first
  // backup falls on 5 January.
  saved_after_slot.since = at(2026, 1, 4, 10, 0);
  BackupStatus old_success;
  old_success.last_attempt = old_success.last_success = at(2026, 1, 3, 2, 0, 5);

  const std::tuple<const char*, BackupSettings, BackupStatus, LocalDateTime, bool> cases[] = {
      {"nothing yet", daily, BackupStatus{}, at(2026, 1, 4, 2, 0), true},
      {"off", off, BackupStatus{}, at(2026, 1, 4, 2, 0), false},
      {"a success covers the slot", daily, succeeded, at(2026, 1, 4, 23, 0), false},
      {"until the next slot", daily, succeeded, at(2026, 1, 5, 2, 0), true},
      {"an older success", daily, old_success, at(2026, 1, 4, 2, 1), true},
      {"settings saved after the slot", daily, saved_after_slot, at(2026, 1, 4, 23, 0), false},
      {"settings saved, next slot", daily, saved_after_slot, at(2026, 1, 5, 2, 0), true},
      {"failed, within the hour", daily, failed_at(at(2026, 1, 4, 2, 0, 5)), at(2026, 1, 4, 2, 59),
       false},
      {"failed, an hour on", daily, failed_at(at(2026, 1, 4, 2, 0, 5)), at(2026, 1, 4, 3, 0, 5),
       true},
      {"failed, a moment short of the hour", daily, failed_at(at(2026, 1, 4, 2, 0, 5, 1)),
       at(2026, 1, 4, 3, 0, 5), false},
      {"failed before this slot", daily, failed_at(at(2026, 1, 3, 23, 0)), at(2026, 1, 4, 2, 10),
       true},
      {"failed in the future", daily, failed_at(at(2026, 1, 9, 5, 0)), at(2026, 1, 9, 4, 0), false},
  };
  // After a failure the wait is a full hour, to the nanosecond: an attempt at 02:00:05 is due
  // again at 03:00:05, but one made 1 ns later is not yet due at that moment. An attempt dated
  // after the current time, as when the clock was set back, counts as still inside the hour.
  for (const auto& [name, settings, status, now, due] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_due(settings, status, now), due);
  }
}

TEST(BackupOverview, ShowsTheFolderItsServiceTheNextRunAndTheCopies) {
  fin_core::testing::TempFolder home;
  const auto dropbox = home / "Dropbox" / "Backups";
  std::filesystem::create_directories(dropbox);
  // The copy has to be on disk before the overview is built. Its three bytes appear as "bytes":3,
  // and its "taken" time matches the stamp in its name, not the moment the test wrote it.
  fin_core::testing::write_file(dropbox / "marlow-backup-2026-01-04-020000.db", "abc");
  const Naming naming("marlow", "db");
  BackupSettings s = BackupSettings::from_json(std::string(R"({"frequency":"daily","hour":2})"));
  s.folder = dropbox.string();

  // The 02:00 slot has passed with no success recorded, so a backup is due at once and nextRun is
  // the current moment, 09:30, not the next day's slot.
  const auto due =
      BackupOverview::build(s, BackupStatus{}, "/data/Backups", naming, at(2026, 1, 4, 9, 30));
  EXPECT_EQ(
      due.json().dump(),
      R"({"settings":{"frequency":"daily","weekday":0,"dayOfMonth":1,"hour":2,"minute":0,"folder":")" +
          dropbox.string() + R"(","keep":10},"status":)" + std::string(empty_status) +
          R"(,"folder":")" + dropbox.string() +
          R"(","defaultFolder":"/data/Backups","nextRun":"2026-01-04T09:30:00","cloudService":"Dropbox",)"
          R"("backups":[{"path":")" +
          (dropbox / "marlow-backup-2026-01-04-020000.db").string() +
          R"(","name":"marlow-backup-2026-01-04-020000.db","taken":"2026-01-04T02:00:00","bytes":3}]})");

  // The attempt at 09:00 is only 30 minutes old, so nothing is due at 09:30 and the next run comes
  // from the schedule.
  BackupStatus retrying;
  retrying.last_attempt = at(2026, 1, 4, 9, 0);
  retrying.last_error = "disk full";
  EXPECT_EQ(
      BackupOverview::build(s, retrying, "/data/Backups", naming, at(2026, 1, 4, 9, 30)).next_run,
      at(2026, 1, 5, 2, 0));  // the next regular slot, not the retry
  // These settings name no folder, so the default one is shown. The empty list relies on that path
  // holding no matching copies on the machine running the test.
  const auto off =
      BackupOverview::build(BackupSettings::from_json(std::string(R"({"frequency":"off"})")),
                            BackupStatus{}, "/data/Backups", naming, at(2026, 1, 4, 9, 30));
  EXPECT_EQ(off.next_run, std::nullopt);
  EXPECT_EQ(off.folder, "/data/Backups");
  EXPECT_EQ(off.cloud_service, std::nullopt);
  EXPECT_TRUE(off.backups.empty());
}

}  // namespace
