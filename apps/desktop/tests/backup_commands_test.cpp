// The snapshot commands through the dispatcher, and the backup thread's passes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "backups.hpp"
#include "commands_fixture.hpp"
#include "fin_app/backups/db_backup.hpp"
#include "fin_log/log.hpp"
#include "test_doubles.hpp"

namespace marlow_desktop_lib {
namespace {

namespace fs = std::filesystem;
using fin_app::db_backup::LocalDateTime;
using Json = fin_core::json::Json;
using testing::EnvVar;
using testing::RecordingNotifier;

// Runs the snapshot commands with the data folder inside the test's own folder. Most checks go
// through the dispatcher; the scheduled ones call the backup pass directly with a clock of the
// test's, and read the log to see what it said.
class BackupCommands : public testing::CommandsTest {
 protected:
  // The log folder is asked for before any command runs, because logged() below reads the log
  // back.
  BackupCommands() { testing::test_log_folder(); }

  fs::path data() const { return folder.path() / "data" / build_bundle(); }
  static std::string build_bundle() { return MARLOW_BUNDLE_IDENTIFIER; }
  fs::path backups() const { return data() / "Backups"; }

  // Wraps bare settings in the command's arguments; the doubled braces are fmt's way of writing a
  // literal one. So {"hour":24} is sent as {"settings":{"hour":24}}. An answer starting with "{"
  // means saved, one starting with "! " means refused.
  std::string settings(std::string_view json) {
    return answer("set_backup_settings", fmt::format(R"({{"settings":{}}})", json));
  }
  // How many log lines hold `text`.
  static long logged(std::string_view text) {
    const std::string log = fin_log::tail(2000);
    long n = 0;
    // The search resumes one character after each match. The count covers what the log already
    // held, so later expectations in a test add to earlier ones.
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  // The default backup folder and the exports are found under XDG_DATA_HOME, so this keeps them
  // out of the real data folder.
  EnvVar data_home_{"XDG_DATA_HOME", (folder.path() / "data").string()};
};

TEST_F(BackupCommands, SavingASchedule) {
  // Only two fields are sent; the others are filled with their defaults, and the answer carries
  // the complete set.
  const Json saved = value("set_backup_settings", R"({"settings":{"frequency":"daily","hour":7}})");
  EXPECT_EQ(saved["settings"].dump(),
            R"({"dayOfMonth":1,"folder":null,"frequency":"daily","hour":7,"keep":10,"minute":0,)"
            R"("weekday":0})");
  // A null folder in the settings stands for the default one, so both paths are the same here.
  EXPECT_EQ(saved["folder"], backups().string());
  EXPECT_EQ(saved["defaultFolder"], backups().string());
  // The coming 07:00: since restarts at saving, so no slot is made up.
  const LocalDateTime now = backups::local_now();
  LocalDateTime next{now.date, 7 * 3600, 0};
  // The command goes by the real clock, so the expected slot is worked out from it too. Seconds
  // count from midnight and 07:00 is 25200: saved at 06:59 the next run is today, at 07:00 or
  // later it is tomorrow.
  if (now.seconds >= next.seconds) next.date += std::chrono::days(1);
  EXPECT_EQ(saved["nextRun"], next.iso());
  EXPECT_EQ(value("backup_overview")["settings"], saved["settings"]);

  // An hour of 300 already fails while the arguments are read, whereas 24 is read and then refused
  // by the range check, hence the different messages. The first two end in a colon because the
  // detail after it is not pinned.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"frequency":"hourly"})",
       "! invalid args `settings` for command `set_backup_settings`: "},
      {R"({"hour":300})", "! invalid args `settings` for command `set_backup_settings`: "},
      {R"({"hour":24})", "! Pick a time of day."},
      {R"({"keep":0})", "! Keep between 1 and 100 backups."},
      {R"({"folder":"Backups"})", "! Choose a full folder path for backups."},
  };
  for (const auto& [args, message] : refused) {
    SCOPED_TRACE(args);
    // Only the start is compared, as long as the expected message is.
    EXPECT_EQ(settings(args).substr(0, message.size()), message);
  }
  const fs::path regular = folder.path() / "a file";
  std::ofstream(regular) << "x";
  // A folder that is itself a file is refused on saving. A path below a file is accepted there and
  // only fails when it is used, which the later tests rely on.
  EXPECT_EQ(settings(Json{{"folder", regular.string()}}.dump()),
            "! That backup location is a file, not a folder.");
  // None of the refused attempts changed what was stored.
  EXPECT_EQ(value("backup_overview")["settings"], saved["settings"]);
  EXPECT_EQ(answer("choose_backup_folder"), "null");
}

TEST_F(BackupCommands, BackUpNow) {
  // With the schedule off there is no next run, yet backing up by hand still works.
  ASSERT_EQ(settings(R"({"frequency":"off"})").substr(0, 1), "{");
  const Json after = value("back_up_now");
  ASSERT_EQ(after["backups"].size(), 1u) << after.dump();
  EXPECT_EQ(after["nextRun"], nullptr);
  const fs::path copy = after["backups"][0]["path"].get<std::string>();
  EXPECT_EQ(copy.parent_path(), backups());
  // The computer's id stands right before the extension, so a copy shows which machine made it.
  EXPECT_NE(copy.filename().string().find("." + backups::computer_id() + ".db"), std::string::npos);
  EXPECT_EQ(after["status"]["lastFile"], copy.string());
  EXPECT_EQ(after["status"]["lastError"], nullptr);
  // A plain SQLite database starts with these 15 characters. The copy must not, so the books are
  // never written out in a form any SQLite tool could open.
  EXPECT_NE(testing::read_file(copy).substr(0, 15), "SQLite format 3");
  // Only the owner may enter the folder or read the copy.
  EXPECT_EQ(testing::mode_of(backups()), 0700u);
  EXPECT_EQ(testing::mode_of(copy), 0600u);

  // Into a path under a file: the message, and the overview shows it too.
  const fs::path regular = folder.path() / "plain";
  std::ofstream(regular) << "x";
  const std::string under = (regular / "Backups").string();
  // Saving succeeds, so the error checked next comes from the backup itself.
  ASSERT_EQ(settings(Json{{"folder", under}}.dump()).substr(0, 1), "{");
  const std::string message = "Couldn't open the backup folder " + under + ": Not a directory";
  // The same text turns up in three places: the answer, the status that the page reads later, and
  // one line in the log.
  EXPECT_EQ(answer("back_up_now"), "! " + message);
  EXPECT_EQ(value("backup_overview")["status"]["lastError"], message);
  EXPECT_EQ(logged("Back up now failed: " + message), 1);
}

TEST_F(BackupCommands, OpenBackupFolder) {
  // A stand-in opener that writes how many arguments it had and the first.
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  const fs::path said = folder.path() / "opened.txt";
  testing::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$OPENED\"\n");
  // Without the execute permission the script would be passed over in the search along PATH.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The script's folder comes first, so it is found ahead of any xdg-open installed on the
  // machine.
  EnvVar path("PATH", bin.string() + ":/usr/bin:/bin");
  EnvVar opened("OPENED", said.string());
  // The command does not wait for the opener, so this polls for its file for up to 500 times 10
  // ms, five seconds. The shell creates the file before printf fills it, hence the extra 20 ms.
  // Removing it afterwards makes the next call wait for the next opening.
  const auto opened_text = [&] {
    for (int i = 0; i < 500 && !fs::exists(said); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string text = testing::read_file(said);
    fs::remove(said);
    return text;
  };

  EXPECT_EQ(answer("open_backup_folder"), "null");
  // The 1 is the number of arguments the opener received.
  EXPECT_EQ(opened_text(), "1|" + backups().string());
  // Nothing had made the folder before, so opening it created it, with owner-only access.
  EXPECT_EQ(testing::mode_of(backups()), 0700u);

  // Spaces would split the path if it went through a shell unquoted; a count of 1 shows it arrives
  // whole. Both missing levels are created.
  const fs::path spaced = folder.path() / "my backups" / "new one";
  ASSERT_EQ(settings(Json{{"folder", spaced.string()}}.dump()).substr(0, 1), "{");
  EXPECT_EQ(answer("open_backup_folder"), "null");
  EXPECT_EQ(opened_text(), "1|" + spaced.string());
  EXPECT_TRUE(fs::is_directory(spaced));

  const fs::path regular = folder.path() / "plain";
  std::ofstream(regular) << "x";
  ASSERT_EQ(settings(Json{{"folder", (regular / "sub").string()}}.dump()).substr(0, 1), "{");
  EXPECT_EQ(answer("open_backup_folder"), "! Couldn't open the backup folder: Not a directory");

  // Empty settings go back to the default folder, which can be opened, so the next failure can
  // only come from the opener.
  ASSERT_EQ(settings(R"({})").substr(0, 1), "{");
  // No xdg-open can be found along this PATH, and the system's text for that ends the message.
  EnvVar no_opener("PATH", (folder.path() / "nowhere").string());
  EXPECT_EQ(answer("open_backup_folder"),
            "! Couldn't open your browser: No such file or directory");
}

TEST_F(BackupCommands, ExportAndRestore) {
  const auto checking =
      value("add_manual_account", R"({"name":"Checking","kind":"Checking","balanceCents":0})");
  add_lines(checking.get<std::int64_t>(), 3, "2026-01-01", -500, "Cafe");
  const Json path = value("export_backup");
  const fs::path written = path.get<std::string>();
  // The date in the name is the fixture's today, not the machine's.
  EXPECT_EQ(written, data() / "Exports" / "marlow-backup-2026-03-15.json");
  const std::string text = testing::read_file(written);
  EXPECT_EQ(testing::mode_of(written), 0600u);
  EXPECT_EQ(testing::mode_of(data() / "Exports"), 0700u);

  Json bytes = Json::array();
  // The unsigned type matters: a plain char may be negative for bytes above 127, which is no valid
  // byte value in the arguments.
  for (const unsigned char c : text) bytes.push_back(c);
  // Restoring over the very books it came from adds nothing: the account is matched and its three
  // lines are recognised as duplicates.
  EXPECT_EQ(answer("restore_backup", Json{{"bytes", bytes}}.dump()),
            R"({"accounts":1,"added":0,"skippedDuplicates":3,"skippedClosed":0,)"
            R"("settingsRestored":[],"documentsRestored":0,"unmatchedPeople":[],"shortened":[]})");
  // The start of a ZIP file: not UTF-8.
  EXPECT_EQ(answer("restore_backup", R"({"bytes":[80,75,3,4,20,0,8,0,8,0,200,90,255,0]})"),
            "! That file isn't a Marlow backup.");
  // These bytes spell "{}", valid JSON that is no backup. The single "{" below is not even JSON
  // and gets the longer message.
  EXPECT_EQ(answer("restore_backup", R"({"bytes":[123,125]})"),
            "! That file isn't a Marlow backup.");
  EXPECT_EQ(answer("restore_backup", R"({"bytes":[123]})"),
            "! That file isn't a Marlow backup (it isn't valid JSON).");
}

// A household and goals from an older file, without ids, are given them as they are restored, so
// that reads beside the writer, which may not write, answer the ids kept.
TEST_F(BackupCommands, RestoredRecordsAreGivenTheirIdsBeforeAnyRead) {
  // A real export supplies a valid frame, so only the two records put in by hand are in the older
  // form.
  Json backup = Json::parse(testing::read_file(value("export_backup").get<std::string>()));
  backup["settings"]["household"] = Json::parse(
      R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX",)"
      R"("salaryCents":9000000,"contributionCents":0,"spendingCents":5000000,"cashCents":100000,)"
      R"("taxableCents":1000000,"traditionalCents":1000000,"rothCents":0,"ssAnnualCents":1500000})");
  backup["settings"]["goals"] =
      Json::parse(R"([{"name":"Car","targetCents":500000,"savedCents":0,"byDate":"2028-01-01"}])");
  Json bytes = Json::array();
  for (const unsigned char c : backup.dump()) bytes.push_back(c);
  const Json report = value("restore_backup", Json{{"bytes", bytes}}.dump());
  ASSERT_EQ(report["settingsRestored"], Json::parse(R"(["household","goals"])"));

  // Reads the setting straight from the database, so the ids seen here were put there by the
  // restore and not by a read command.
  const auto stored = [&](std::string_view key) {
    return Json::parse(
        books->with([&](fin_app::App& a) { return *a.db().get_setting(key).value(); }));
  };
  const Json household = stored("household");
  const Json goals = stored("goals");
  // Kept as they were restored: the flat form written in full, each goal with its id.
  ASSERT_TRUE(household.contains("people")) << household.dump();
  ASSERT_TRUE(goals[0].contains("id")) << goals.dump();
  // Ids made up while reading would differ from the stored ones, or from one read to the next.
  for (int i = 0; i < 2; ++i) {
    const Json read = value("household");
    EXPECT_EQ(read["people"][0]["id"], household["people"][0]["id"]);
    EXPECT_EQ(read["streams"][0]["id"], household["streams"][0]["id"]);
    EXPECT_EQ(value("goals")[0]["id"], goals[0]["id"]);
  }
}

// Moments an hour apart from 2026-03-16 03:00, a Monday.
struct Hours {
  // Counts calls, and each moment is given out twice: calls 0 and 1 answer 03:00, calls 2 and 3
  // answer 04:00. A day is therefore 48 calls.
  int next = 0;
  LocalDateTime operator()() {
    return LocalDateTime::make(2026, 3, 16, 3).value().plus_seconds(3600LL * (next++ / 2));
  }
};

TEST_F(BackupCommands, ScheduledPassesNotifyOncePerRunOfFailures) {
  std::vector<std::pair<std::string, std::string>> shown;
  app.set_notifier(std::make_unique<RecordingNotifier>(shown));

  // Off: nothing is due, nothing is said.
  ASSERT_EQ(settings(R"({"frequency":"off"})").substr(0, 1), "{");
  backups::check(app, *books, Hours{});
  EXPECT_EQ(logged("Scheduled backup"), 0);

  // Daily at 02:00, saved the evening before, into a path under a file.
  const fs::path regular = folder.path() / "plain";
  std::ofstream(regular) << "x";
  // Saved through the library because the command would take the real time as the moment of
  // saving. Saved at 20:00 on the 15th, the 02:00 slot of the 16th is already due at the clock's
  // first 03:00.
  books->with([&](fin_app::App& a) {
    auto saved = fin_app::db_backup::set_backup_settings(
        a,
        *fin_app::db_backup::BackupSettings::read(
            Json{{"frequency", "daily"}, {"folder", (regular / "b").string()}}),
        *backups::place(app), LocalDateTime::make(2026, 3, 15, 20).value());
    ASSERT_TRUE(saved) << saved.error().text();
  });
  Hours hours;
  // std::ref makes every pass advance the same counter; a copied clock would start at 03:00 again
  // each time.
  for (int pass = 0; pass < 3; ++pass) backups::check(app, *books, std::ref(hours));
  // Each pass tries again and logs its failure, but only the first of the run is shown to the
  // user.
  EXPECT_EQ(logged("Scheduled backup failed: Couldn't open the backup folder"), 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{std::string(backups::kFailedTitle),
                                                           std::string(backups::kFailedBody)}));

  // A good backup clears the run; the next failure notifies again.
  books->with([&](fin_app::App& a) {
    // Written straight to the database, because saving through the command restarts since and the
    // missed slot would no longer be due. Without a folder the default one is used, and the backup
    // succeeds.
    ASSERT_TRUE(a.db().set_setting(fin_app::db_backup::kSettings, R"({"frequency":"daily"})"));
  });
  backups::check(app, *books, std::ref(hours));
  EXPECT_EQ(logged("Scheduled backup saved ("), 1);
  books->with([&](fin_app::App& a) {
    ASSERT_TRUE(a.db().set_setting(
        fin_app::db_backup::kSettings,
        Json{{"frequency", "daily"}, {"folder", (regular / "b").string()}}.dump()));
  });
  // The good backup has used up this day's slot, so nothing would be due, and nothing could fail,
  // before the next one.
  hours.next += 2 * 24;  // the next day's slot
  backups::check(app, *books, std::ref(hours));
  // Three failures from before plus this one.
  EXPECT_EQ(logged("Scheduled backup failed: "), 4);
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(BackupCommands, TheThreadWaitsThirtySecondsThenSixty) {
  std::vector<std::chrono::seconds> waits;
  std::promise<void> done;
  // The function passed in takes the place of sleeping, so the test runs without real pauses. It
  // is called on the backup thread: true lets another pass run, false ends the loop. The third
  // call fulfils the promise, and waits is read only after that, so the two threads never touch it
  // at once.
  backups::start(app, books, [&](std::chrono::seconds pause) {
    waits.push_back(pause);
    if (waits.size() < 3) return true;
    done.set_value();
    return false;
  });
  // The limit turns a thread that never gets this far into a failed test instead of a hanging one.
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(waits,
            (std::vector<std::chrono::seconds>{std::chrono::seconds(30), std::chrono::seconds(60),
                                               std::chrono::seconds(60)}));
  // Each pass looked at the backups, which stamps since.
  EXPECT_NE(value("backup_overview")["status"]["since"], nullptr);
}

}  // namespace
}  // namespace marlow_desktop_lib
