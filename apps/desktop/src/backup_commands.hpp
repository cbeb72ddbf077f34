// backup_commands.hpp: the commands of the Backups page: the encrypted snapshots and the
// portable backup. Each takes the application handle and reaches the books through managed
// state.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/backup.hpp"
#include "fin_app/db_backup.hpp"

namespace marlow_desktop_lib {

// Each answers the overview's JSON: {"settings","status","folder","defaultFolder","nextRun",
// "cloudService","backups"}.
Reply<fin_core::json::OrderedJson> backup_overview(shell::Shell& app);
Reply<fin_core::json::OrderedJson> set_backup_settings(shell::Shell& app,
                                                       fin_app::db_backup::BackupSettings settings);
Reply<void> open_backup_folder(shell::Shell& app);
// Blocking: the snapshot is written under the books' lock on the worker pool.
Reply<fin_core::json::OrderedJson> back_up_now(shell::Shell& app);

// Blocking: the portable backup written into "Exports" in the data folder; its path.
Reply<std::string> export_backup(shell::Shell& app);
// Blocking: the file's bytes merged into the books. "That file isn't a Marlow backup." for bytes
// that are not UTF-8, before the books are touched.
Reply<fin_app::backup::RestoreReport> restore_backup(shell::Shell& app,
                                                     std::vector<std::uint8_t> bytes);

template <>
struct ArgReader<fin_app::db_backup::BackupSettings>
    : RecordReader<fin_app::db_backup::BackupSettings, &fin_app::db_backup::BackupSettings::read> {
};

}  // namespace marlow_desktop_lib
