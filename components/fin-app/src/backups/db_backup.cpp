// db_backup.cpp: the schedule and status settings, and snapshots of the store through the
// backup files' safe write.
#include "fin_app/backups/db_backup.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <utility>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"

namespace fin_app::db_backup {

std::filesystem::path default_folder(const std::filesystem::path& data_folder) {
  return data_folder / "Backups";
}

// Blank or whitespace-only input gives an empty id. Otherwise the id is the start of a SHA-256
// over a fixed label plus the trimmed machine id, so the same machine gets the same id each time.
// Changing the label or the trimming changes every computer's id.
std::string computer_id(std::string_view machine_id) {
  const std::string id = fin_core::text::trim(machine_id);
  if (id.empty()) return {};
  const std::string labelled = "marlow backup computer\n" + id;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(labelled.data()),
                     labelled.size());
  // Two hex digits for each of the 4 digest bytes kept, plus the terminating null: 9 chars, giving
  // an 8-character id.
  char hex[2 * 4 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, 4);
  return hex;
}

osprey_backup::Naming naming(const Place& place) {
  return osprey_backup::Naming("marlow", "db", place.computer);
}

Result<BackupSettings> backup_settings(const App& app) {
  auto stored = app.db().get_setting(kSettings);
  if (!stored) return tl::unexpected(store_error(stored.error()));
  return BackupSettings::from_json(*stored);
}

// Reading can also write: when the stored status has no start time, now is filled in and saved, so
// later calls see that first time rather than their own.
Result<BackupStatus> backup_status(App& app, const LocalDateTime& now) {
  auto stored = app.db().get_setting(kStatus);
  if (!stored) return tl::unexpected(store_error(stored.error()));
  BackupStatus status = BackupStatus::from_json(*stored);
  if (!status.since) {
    status.since = now;
    MARLOW_TRY(save_backup_status(app, status));
  }
  return status;
}

Result<void> save_backup_status(App& app, const BackupStatus& status) {
  return from_store(app.db().set_setting(kStatus, status.to_json()));
}

namespace {

// Something other than a folder at the path (a dangling link counts: the backup could not
// create a folder there either). Nothing there yet is fine: the first backup makes it.
bool names_a_non_folder(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  if (S_ISLNK(st.st_mode)) {
    // lstat described the link itself; stat follows it. A link to a folder is therefore accepted,
    // while one to a file, or to nothing, is refused.
    struct stat target {};
    return ::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode);
  }
  return true;
}

}  // namespace

Result<BackupOverview> set_backup_settings(App& app, const BackupSettings& settings,
                                           const Place& place, const LocalDateTime& now) {
  auto checked = settings.validated();
  if (!checked) return fail(std::move(checked.error()));
  if (checked->folder && names_a_non_folder(*checked->folder))
    return fail("That backup location is a file, not a folder.");
  // Resolved once, now: afterwards the folder is opened with no link followed.
  if (checked->folder) checked->folder = fin_core::file_io::resolved(*checked->folder).string();
  MARLOW_TRY(from_store(app.db().set_setting(kSettings, checked->to_json())));
  MARLOW_ASSIGN_OR_RETURN(auto status, backup_status(app, now));
  // The rest of the stored status is kept, but the start time moves to now on every successful
  // save of the settings, even if they are unchanged.
  status.since = now;
  MARLOW_TRY(save_backup_status(app, status));
  return backup_overview(app, place, now);
}

Result<BackupOverview> backup_overview(App& app, const Place& place, const LocalDateTime& now) {
  MARLOW_ASSIGN_OR_RETURN(auto settings, backup_settings(app));
  MARLOW_ASSIGN_OR_RETURN(auto status, backup_status(app, now));
  return BackupOverview::build(settings, status, place.default_folder, naming(place), now);
}

Result<BackupOutcome> take_backup(App& app, const Place& place, const LocalDateTime& now) {
  MARLOW_ASSIGN_OR_RETURN(auto settings, backup_settings(app));
  MARLOW_ASSIGN_OR_RETURN(auto status, backup_status(app, now));
  // The backup file's own failure keeps its text; the store's comes as the store words it.
  const auto write = [&](const fin_core::PutPiece& put) -> tl::expected<void, std::string> {
    // Keeps the piece writer's own message aside, because a failed snapshot reports through the
    // store's error type. If both are present, this one wins.
    std::optional<std::string> put_failed;
    auto copied = app.db().snapshot([&](std::string_view piece) {
      auto done = put(piece);
      if (!done) put_failed = done.error();
      return done;
    });
    if (!copied) return tl::unexpected(put_failed ? *put_failed : copied.error().text());
    return {};
  };
  auto outcome = osprey_backup::run_backup(settings.folder_or(place.default_folder), naming(place),
                                           now, settings.keep, write);
  // Worked out before the outcome is moved from below, and saved before a failure is returned, so
  // failed runs are recorded too. If that save fails, its error is what the caller gets, whatever
  // the backup's outcome.
  const BackupStatus next =
      outcome ? status.succeeded(now, *outcome) : status.failed(now, outcome.error());
  MARLOW_TRY(save_backup_status(app, next));
  if (!outcome) return fail(std::move(outcome.error()));
  return std::move(*outcome);
}

// The overview is built after the run has saved its status, so it reflects this backup. A failed
// backup returns its error and no overview.
Result<BackupOverview> back_up_now(App& app, const Place& place, const LocalDateTime& now) {
  MARLOW_TRY(take_backup(app, place, now));
  return backup_overview(app, place, now);
}

// An empty optional means no backup was tried: it wasn't due, or the settings or status couldn't
// be read. A value means one was attempted, and holds its outcome or its error.
std::optional<Result<BackupOutcome>> run_due_backup(App& app, const Place& place,
                                                    const LocalDateTime& now) {
  auto settings = backup_settings(app);
  if (!settings) return std::nullopt;
  auto status = backup_status(app, now);
  if (!status) return std::nullopt;
  if (!osprey_backup::is_due(*settings, *status, now)) return std::nullopt;
  return take_backup(app, place, now);
}

}  // namespace fin_app::db_backup
