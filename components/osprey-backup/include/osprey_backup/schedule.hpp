// osprey_backup/schedule.hpp: when scheduled backups are taken and how many are kept: the
// record, its JSON form with defaults and clamps, the checks of settings from the page, and the
// most recent and next slot. Pure: every moment is passed in.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "osprey_backup/local_time.hpp"

namespace osprey_backup {

enum class Frequency { Off, Daily, Weekly, Monthly };

std::string_view frequency_text(Frequency f);  // "off", "daily", "weekly", "monthly"

inline constexpr std::uint32_t max_keep = 100;

struct BackupSettings {
  Frequency frequency = Frequency::Weekly;
  std::uint8_t weekday = 0;       // 0 Sunday … 6 Saturday
  std::uint8_t day_of_month = 1;  // 1 to 28
  std::uint8_t hour = 2;
  std::uint8_t minute = 0;
  std::optional<std::string> folder;  // absent: the default folder
  std::uint32_t keep = 10;

  friend bool operator==(const BackupSettings&, const BackupSettings&) = default;

  // The record as JSON: an object in field order (missing keys take their defaults, unknown
  // keys are ignored) or the values as an array in that order. No clamping: the command
  // argument is read this way, then `validated`.
  [[nodiscard]] static tl::expected<BackupSettings, std::string> read(const nlohmann::json& value);
  // The stored text: absent or unreadable gives the defaults; values are clamped and a blank
  // folder becomes absent. Never fails.
  static BackupSettings from_json(const std::optional<std::string>& stored);
  nlohmann::ordered_json json() const;
  std::string to_json() const;  // compact

  // The checks of settings from the page, in order; the folder comes back trimmed, or absent
  // when blank.
  [[nodiscard]] tl::expected<BackupSettings, std::string> validated() const;

  std::filesystem::path folder_or(const std::filesystem::path& default_folder) const;

  // The most recent slot at or before `now` (one at exactly now's second counts as passed).
  std::optional<LocalDateTime> previous_slot(const LocalDateTime& now) const;
  // The slot after the most recent one.
  std::optional<LocalDateTime> next_slot(const LocalDateTime& now) const;
};

}  // namespace osprey_backup
