// osprey_backup/local_time.hpp: a local wall-clock moment without a time zone: a date, the
// seconds of the day and nanoseconds. Backup slots, file stamps and the status use it; the
// desktop makes it from the system clock in the computer's zone and passes it in as `now`.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/day.hpp"

namespace osprey_backup {

struct LocalDateTime {
  fin_core::day::Day date{};
  std::uint32_t seconds = 0;  // since midnight, 0 to 86,399
  std::uint32_t nanos = 0;    // 0 to 999,999,999

  // None when the date does not exist or a part is out of range.
  static std::optional<LocalDateTime> make(int year, unsigned month, unsigned day,
                                           unsigned hour = 0, unsigned minute = 0,
                                           unsigned second = 0, std::uint32_t nanos = 0);

  // Ordered by date, then seconds, then nanoseconds.
  friend std::strong_ordering operator<=>(const LocalDateTime& a, const LocalDateTime& b);
  friend bool operator==(const LocalDateTime& a, const LocalDateTime& b) = default;

  // The wall-clock value `s` seconds later (earlier when negative); nanoseconds kept.
  LocalDateTime plus_seconds(std::int64_t s) const;

  // "2026-01-04T02:00:00", with ".", and 3, 6 or 9 fraction digits, the fewest that are exact,
  // when there is a fraction.
  std::string iso() const;
  // Reads that form, with one to nine fraction digits.
  static std::optional<LocalDateTime> parse_iso(std::string_view text);

  // "2026-01-04-020000", the stamp of backup file names.
  std::string stamp() const;
  // Reads a stamp as a valid date and time; no fraction.
  static std::optional<LocalDateTime> parse_stamp(std::string_view text);
};

}  // namespace osprey_backup
