// fin_sync/clock.hpp: the hybrid logical clock. A stamp (`Hlc`) orders every change of a
// household: by wall time in milliseconds, then by a counter, then by the issuing device's id,
// so two devices never issue equal stamps. Each device keeps one `Clock` that issues its stamps.
#pragma once
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_sync/json.hpp"

namespace fin_sync::clock {

struct Hlc {
  std::uint64_t ms = 0;  // wall time, milliseconds since the Unix epoch
  std::uint32_t n = 0;   // orders stamps within one millisecond or while the wall clock stalls
  std::string dev;       // the issuing device's id

  // ms, then n, then dev byte by byte as unsigned values (a proper prefix first). Two integer
  // comparisons and, only on a tie, one byte comparison; no allocation.
  std::strong_ordering operator<=>(const Hlc&) const = default;
  bool operator==(const Hlc&) const = default;
};

// Stamps more than this far ahead of now are applied but never move a clock.
inline constexpr std::uint64_t kHorizonMs = 86'400'000;
// now + one day, saturating.
std::uint64_t horizon(std::uint64_t now);

struct Clock {
  Hlc last;  // the stamp issued last, or advanced to; its dev is this device's for good

  // A clock at {0, 0, dev}.
  explicit Clock(std::string dev) : last{0, 0, std::move(dev)} {}
  explicit Clock(Hlc last_stamp) : last(std::move(last_stamp)) {}

  // The next stamp: now when it is later than the last one (counter 0), else the last one's
  // time with the counter one higher, stopping at its largest value.
  Hlc tick(std::uint64_t now);

  // The stamp of a new local change to a field (or row) whose newest recorded stamp is
  // `recorded`: the later of `tick(now)` and `recorded` one count on, with this device's id. A
  // local change so always wins over what this device has seen, even when a partner's stamps
  // ran past the horizon and never moved the clock. The clock itself only ticks.
  Hlc tick_after(std::uint64_t now, const std::optional<Hlc>& recorded);

  // Moves the clock up to a partner's stamp unless it lies beyond horizon(now). The device id
  // never changes.
  void observe(const Hlc& seen, std::uint64_t now);

  bool operator==(const Clock&) const = default;
};

// JSON forms: {"ms":…,"n":…,"dev":…} and {"last":{…}}. Reading needs every key; ms must fit in
// 64 unsigned bits and n in 32.
void append_hlc(std::string& out, const Hlc& stamp);
[[nodiscard]] tl::expected<Hlc, std::string> read_hlc(json::Json&& value);
std::string clock_text(const Clock& clock);
[[nodiscard]] tl::expected<Clock, std::string> parse_clock(std::string_view text);

// A stamp as the compact text the store keeps, and back; none for no text or one that does not
// read as a stamp (callers take a damaged stamp as no stamp).
std::string hlc_text(const Hlc& stamp);
std::optional<Hlc> hlc_parse(std::optional<std::string_view> text);

}  // namespace fin_sync::clock
