// osprey_backup/status.hpp: what backups have done so far, the due test that joins it with the
// schedule (a failed slot is retried hourly), and the Backups page's overview.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "osprey_backup/files.hpp"
#include "osprey_backup/local_time.hpp"
#include "osprey_backup/schedule.hpp"

namespace osprey_backup {

struct BackupStatus {
  std::optional<LocalDateTime>
      since;  // schedule saved, or status first read: older slots are not made up
  std::optional<LocalDateTime> last_attempt;
  std::optional<LocalDateTime> last_success;
  std::optional<std::string> last_file;
  std::optional<std::uint64_t> last_bytes;
  std::optional<std::string> last_error;  // of the last attempt, when it failed

  friend bool operator==(const BackupStatus&, const BackupStatus&) = default;

  // Every key optional, unknown keys ignored, the six values also as an array; a repeated
  // key, a wrong type or an unreadable date-time gives a status with every field absent.
  static BackupStatus from_json(const std::optional<std::string>& stored);
  nlohmann::ordered_json json() const;
  std::string to_json() const;  // compact, absent values as null

  BackupStatus succeeded(const LocalDateTime& now, const BackupOutcome& outcome) const;
  BackupStatus failed(const LocalDateTime& now, std::string message) const;
};

// Due when the most recent slot is covered neither by a success nor by `since`, and no attempt
// since the slot failed less than an hour ago.
bool is_due(const BackupSettings& settings, const BackupStatus& status, const LocalDateTime& now);

struct BackupOverview {
  BackupSettings settings;
  BackupStatus status;
  std::filesystem::path folder;
  std::filesystem::path default_folder;
  std::optional<LocalDateTime> next_run;  // now when due, else the next slot
  std::optional<std::string> cloud_service;
  std::vector<BackupFile> backups;  // newest first

  static BackupOverview build(const BackupSettings& settings, const BackupStatus& status,
                              const std::filesystem::path& default_folder, const Naming& naming,
                              const LocalDateTime& now);
  // {"settings","status","folder","defaultFolder","nextRun","cloudService","backups"}
  nlohmann::ordered_json json() const;
};

}  // namespace osprey_backup
