// fin_app/backups/db_backup.hpp: encrypted snapshots of the books on a schedule and on request. The
// schedule lives in the setting "backup.settings", what backups did in "backup.status". Nothing
// here reads the clock or finds the data folder: the caller passes the default folder, this
// computer's id and the local wall-clock `now`, and holds the application's lock.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "osprey_backup/files.hpp"
#include "osprey_backup/local_time.hpp"
#include "osprey_backup/schedule.hpp"
#include "osprey_backup/status.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::db_backup {

inline constexpr std::string_view kSettings = "backup.settings";
inline constexpr std::string_view kStatus = "backup.status";

using osprey_backup::BackupOutcome;
using osprey_backup::BackupOverview;
using osprey_backup::BackupSettings;
using osprey_backup::BackupStatus;
using osprey_backup::LocalDateTime;

// "Backups" inside the data folder.
std::filesystem::path default_folder(const std::filesystem::path& data_folder);

// Where the snapshots go when the settings name no folder, and whose they are: copies are named
// with this computer's id, so computers sharing a folder never list or prune each other's.
struct Place {
  std::filesystem::path default_folder;
  std::string computer;  // empty: names without an id
};

// This computer's id for the names of its copies: the first eight hexadecimal digits of a
// labelled SHA-256 of the system's machine id (white space at its ends dropped), so the id
// names no file and says nothing of the machine id itself; empty for a blank machine id.
std::string computer_id(std::string_view machine_id);

// The snapshots' naming: "marlow"/"db" with the computer's id.
osprey_backup::Naming naming(const Place& place);

// The stored schedule; the defaults when absent or unreadable.
Result<BackupSettings> backup_settings(const App& app);
// The stored status; since is stamped with `now` (and stored) when absent, so slots before the
// first look are never made up.
Result<BackupStatus> backup_status(App& app, const LocalDateTime& now);
Result<void> save_backup_status(App& app, const BackupStatus& status);

// Checks and stores the schedule, restarts since at `now`, answers the overview. A folder path
// naming something other than a folder is refused and nothing is stored.
Result<BackupOverview> set_backup_settings(App& app, const BackupSettings& settings,
                                           const Place& place, const LocalDateTime& now);
Result<BackupOverview> backup_overview(App& app, const Place& place, const LocalDateTime& now);

// One snapshot now, recorded in the status either way; a failure is the backup's message.
Result<BackupOutcome> take_backup(App& app, const Place& place, const LocalDateTime& now);
// A snapshot whatever the schedule, then the overview.
Result<BackupOverview> back_up_now(App& app, const Place& place, const LocalDateTime& now);
// The scheduled snapshot when one is due; none when not due or the settings or status do not
// read.
std::optional<Result<BackupOutcome>> run_due_backup(App& app, const Place& place,
                                                    const LocalDateTime& now);

}  // namespace fin_app::db_backup
