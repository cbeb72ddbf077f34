// backups.cpp: the backup commands' desktop functions and the backup thread.
#include "backups.hpp"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "fin_app/backups/db_backup.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"
#include "open_target.hpp"

namespace marlow_desktop_lib::backups {

namespace db_backup = fin_app::db_backup;

// The C library counts years from 1900 and months from 0, hence the two additions: tm_year 125
// with tm_mon 0 is January 2025.
LocalDateTime local_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // A leap second (tm_sec 60) is held at :59.
  const auto made = LocalDateTime::make(
      local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
      static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(std::min(local.tm_sec, 59)),
      static_cast<std::uint32_t>(ts.tv_nsec));
  return made.value_or(LocalDateTime{});
}

namespace {

// Takes the first file that can be read and is not blank. Trimming serves only that test: the text
// goes back as read, with any line end it has.
std::string read_machine_id() {
  // The system's own files; one may be a link to the other.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const auto text = fin_core::file_io::read_file_through_links(path, 4096, "too long");
    if (text && !fin_core::text::trim(*text).empty()) return *text;
  }
  return {};
}

}  // namespace

// The id is worked out on the first call and kept for the life of the process, so a later change
// of the file is not noticed and the returned reference stays valid. The language makes this first
// call safe for several threads at once.
const std::string& computer_id() {
  static const std::string id = db_backup::computer_id(read_machine_id());
  return id;
}

Reply<std::filesystem::path> default_folder(shell::Shell& app) {
  MARLOW_ASSIGN_OR_RETURN(auto data, app.app_data_folder());
  return db_backup::default_folder(data);
}

Reply<db_backup::Place> place(shell::Shell& app) {
  MARLOW_ASSIGN_OR_RETURN(auto folder, default_folder(app));
  return db_backup::Place{std::move(folder), computer_id()};
}

// The place is found before the lock is taken, since it needs only the application and may read
// the id files.
Reply<BackupOverview> backup_overview(shell::Shell& app, Books& books) {
  MARLOW_ASSIGN_OR_RETURN(auto where, place(app));
  auto held = books.lock();
  return reply(db_backup::backup_overview(*held, where, local_now()));
}

Reply<BackupOverview> set_backup_settings(shell::Shell& app, Books& books,
                                          const BackupSettings& settings) {
  MARLOW_ASSIGN_OR_RETURN(auto where, place(app));
  auto held = books.lock();
  return reply(db_backup::set_backup_settings(*held, settings, where, local_now()));
}

Reply<void> open_backup_folder(shell::Shell& app, Books& books) {
  MARLOW_ASSIGN_OR_RETURN(auto where, place(app));
  std::filesystem::path folder;
  {
    // The lock is held only to read which folder is in use. Making the folder and starting the
    // opener can be slow and happen after this block. With no folder chosen, the default one is
    // used.
    auto held = books.lock();
    MARLOW_ASSIGN_OR_RETURN(auto settings, reply(db_backup::backup_settings(*held)));
    folder = settings.folder_or(where.default_folder);
  }
  // Made as a backup would make it: missing folders private to their owner, no link followed.
  if (auto made = fin_core::file_io::open_folder_no_links(folder, true, 0700); !made)
    return tl::unexpected(made.error() == ELOOP
                              ? std::string(osprey_backup::kFolderLink)
                              : fmt::format("Couldn't open the backup folder: {}",
                                            fin_core::file_io::errno_text(made.error())));
  return reply(open_in_browser(fin_core::text::valid_utf8(folder.string())));
}

Reply<BackupOverview> back_up_now(shell::Shell& app, Books& books) {
  MARLOW_ASSIGN_OR_RETURN(auto where, place(app));
  // The lambda ends the hold of the lock with the backup, so the log line is written after the
  // release.
  auto overview = [&] {
    auto held = books.lock();
    return reply(db_backup::back_up_now(*held, where, local_now()));
  }();
  if (!overview) fin_log::warn(kLogTarget, "Back up now failed: {}", overview.error().message);
  return overview;
}

void check(shell::Shell& app, Books& books, const Now& now) {
  const auto where = place(app);
  // Without a place this pass ends quietly; the thread tries again on its next one.
  if (!where) return;
  bool failing_before = false;
  std::optional<fin_app::Result<fin_app::db_backup::BackupOutcome>> ran;
  {
    auto held = books.lock();
    // Must be read before the backup runs, since the run can change the status. If the overview
    // itself fails, the flag stays false and a failed backup below does notify.
    if (auto overview = db_backup::backup_overview(*held, *where, now()))
      failing_before = overview->status.last_error.has_value();
    ran = db_backup::run_due_backup(*held, *where, now());
  }
  // Two layers: an empty optional means no backup was due, while a value holds either the outcome
  // or the error of one that ran.
  if (!ran) return;
  if (*ran) {
    fin_log::info(kLogTarget, "Scheduled backup saved ({} bytes, {} old removed)", (*ran)->bytes,
                  (*ran)->pruned.size());
    return;
  }
  fin_log::warn(kLogTarget, "Scheduled backup failed: {}", ran->error().text());
  // One notice per run of failures. If three due backups fail in a row, the first finds no earlier
  // error and notifies; the next two find last_error set and only log. A notice that cannot be
  // shown is ignored.
  if (!failing_before) (void)app.notifier().show(kFailedTitle, kFailedBody);
}

void remove_interrupted(shell::Shell& app, Books& books) {
  const auto where = place(app);
  if (!where) return;
  // The default folder is always searched, even when another is chosen, since a backup may have
  // been interrupted there before the choice.
  std::vector<std::filesystem::path> folders = {where->default_folder};
  // The lock's temporary ends with this initialiser, so the lock() further down does not wait on
  // this one. Keeping a named handle here would make the function wait on itself if the lock is
  // not recursive.
  if (const auto settings = db_backup::backup_settings(*books.lock()); settings && settings->folder)
    folders.push_back(*settings->folder);
  books.lock()->db().remove_interrupted_snapshot();
  for (const auto& folder : folders) {
    const auto removed = osprey_backup::remove_interrupted(folder, db_backup::naming(*where));
    if (!removed.empty())
      fin_log::info(kLogTarget, "Removed {} file(s) of an interrupted backup", removed.size());
  }
}

bool sleep(std::chrono::seconds pause) {
  std::this_thread::sleep_for(pause);
  return true;
}

// app is captured by reference and the thread is detached, so app must live as long as the thread.
// The books are kept alive by the shared pointer. The 60 seconds begin when a pass ends: after a
// pass of 5 seconds the next starts 65 seconds after the last one did.
void start(shell::Shell& app, std::shared_ptr<Books> books, Wait wait, Now now) {
  try {
    std::thread([&app, books = std::move(books), wait = std::move(wait), now = std::move(now)] {
      if (!wait(std::chrono::seconds(30))) return;
      do {
        check(app, *books, now);
      } while (wait(std::chrono::seconds(60)));
    }).detach();
  } catch (const std::system_error&) {
    // std::thread throws when the system cannot start a thread. The process then stops rather than
    // run on without scheduled backups.
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace marlow_desktop_lib::backups
