// backups.hpp: the desktop side of the books' snapshots: the default folder in the data
// folder, this computer's id, the local wall clock, the functions the backup commands call, and
// the backup thread with its one notification per run of failures. Log target
// "marlow_desktop_lib::backups".
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "dispatch.hpp"
#include "fin_app/backups/db_backup.hpp"

namespace marlow_desktop_lib::backups {

using fin_app::db_backup::BackupOverview;
using fin_app::db_backup::BackupSettings;
using fin_app::db_backup::LocalDateTime;

inline constexpr std::string_view kLogTarget = "marlow_desktop_lib::backups";
inline constexpr std::string_view kFailedTitle = "Marlow";
inline constexpr std::string_view kFailedBody =
    "A scheduled backup didn't work. Open Settings, Backups to see why.";

// The local wall-clock time of the computer's zone, without the zone.
LocalDateTime local_now();
using Now = std::function<LocalDateTime()>;

// This computer's id from /etc/machine-id (else dbus's copy); empty when neither reads.
const std::string& computer_id();

// "Backups" in the data folder, or the resolver's error text.
Reply<std::filesystem::path> default_folder(shell::Shell& app);
// The default folder and this computer's id.
Reply<fin_app::db_backup::Place> place(shell::Shell& app);

Reply<BackupOverview> backup_overview(shell::Shell& app, Books& books);
Reply<BackupOverview> set_backup_settings(shell::Shell& app, Books& books,
                                          const BackupSettings& settings);
// Creates the folder in use (with its parents) and hands it to the opener.
Reply<void> open_backup_folder(shell::Shell& app, Books& books);
// Logs a failure as "Back up now failed: {}".
Reply<BackupOverview> back_up_now(shell::Shell& app, Books& books);

// One pass of the backup thread: under one hold of the lock, whether the status already holds
// an error, then the due backup. Logs the outcome; notifies only when a failure starts a run.
void check(shell::Shell& app, Books& books, const Now& now = local_now);

// At the start, before the thread: removes what an interrupted backup of this computer left in
// the store's folder, the default folder and the chosen one. Logs what it removed from the last
// two.
void remove_interrupted(shell::Shell& app, Books& books);

// The thread's pauses; answering false ends the thread (tests), the program's never does.
using Wait = std::function<bool(std::chrono::seconds)>;
bool sleep(std::chrono::seconds pause);

// Starts the backup thread: 30 s, then a pass every 60 s, for the life of the process.
void start(shell::Shell& app, std::shared_ptr<Books> books, Wait wait = sleep, Now now = local_now);

}  // namespace marlow_desktop_lib::backups
