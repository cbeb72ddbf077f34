// clock.cpp: ticking, observing and the JSON of stamps.
#include "fin_sync/clock.hpp"

#include <algorithm>

#include "read.hpp"

namespace fin_sync::clock {

namespace {

// Makes the stamps that order changes, by milliseconds and then by a counter, and turns them into
// JSON and back. A clock holds one last stamp: tick and tick_after advance it, and observe raises
// it to a stamp seen elsewhere, so later ticks build on both. The readers answer the first fault
// they meet as text, except hlc_parse, which answers none.
constexpr auto kMaxN = std::numeric_limits<std::uint32_t>::max();
constexpr auto kMaxMs = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// The limit is compared by subtraction because the sum could wrap past 64 bits; a time too close
// to the maximum gives the maximum itself.
std::uint64_t horizon(std::uint64_t now) {
  return now > kMaxMs - kHorizonMs ? kMaxMs : now + kHorizonMs;
}

// A wall clock that stands still or goes back only raises the counter: with last at 60 ms and n 2,
// a tick at 50 gives 60 ms and n 3.
Hlc Clock::tick(std::uint64_t now) {
  if (now > last.ms) {
    last.ms = now;
    last.n = 0;
  } else if (last.n < kMaxN) {
    ++last.n;
  }
  return last;
}

Hlc Clock::tick_after(std::uint64_t now, const std::optional<Hlc>& recorded) {
  Hlc stamp = tick(now);
  if (!recorded) return stamp;
  // The recorded stamp plus one step, under this clock's device. With 100 ms and n 5 recorded, a
  // tick that gave 90 ms loses to 100 ms and n 6.
  Hlc next{recorded->ms, recorded->n, last.dev};
  if (next.n < kMaxN) {
    ++next.n;
  } else if (next.ms < kMaxMs) {
    ++next.ms;
    next.n = 0;
  }
  return std::max(stamp, next);
}

void Clock::observe(const Hlc& seen, std::uint64_t now) {
  // A stamp beyond the horizon is ignored, so one device's fast clock can't pull this one far
  // ahead.
  if (seen.ms > horizon(now)) return;
  if (seen.ms == last.ms) {
    last.n = std::max(last.n, seen.n);
  } else if (seen.ms > last.ms) {
    last.ms = seen.ms;
    last.n = seen.n;
  }
}

void append_hlc(std::string& out, const Hlc& stamp) {
  out += "{\"ms\":";
  out += std::to_string(stamp.ms);
  out += ",\"n\":";
  out += std::to_string(stamp.n);
  out += ",\"dev\":";
  json::append_string(out, stamp.dev);
  out += '}';
}

tl::expected<Hlc, std::string> read_hlc(json::Json&& value) {
  if (auto ok = detail::object_or_error(value); !ok) return tl::unexpected(ok.error());
  auto ms = detail::u64_member(value, "ms");
  if (!ms) return tl::unexpected(ms.error());
  auto n = detail::u32_member(value, "n");
  if (!n) return tl::unexpected(n.error());
  auto dev = detail::take_text(value, "dev");
  if (!dev) return tl::unexpected(dev.error());
  return Hlc{*ms, *n, std::move(*dev)};
}

std::string clock_text(const Clock& clock) {
  std::string out = "{\"last\":";
  append_hlc(out, clock.last);
  out += '}';
  return out;
}

tl::expected<Clock, std::string> parse_clock(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (auto ok = detail::object_or_error(*value); !ok) return tl::unexpected(ok.error());
  json::Json* last = detail::member(*value, "last");
  if (last == nullptr) return tl::unexpected(detail::missing("last"));
  return read_hlc(std::move(*last)).map([](Hlc h) { return Clock(std::move(h)); });
}

std::string hlc_text(const Hlc& stamp) {
  std::string out;
  out.reserve(48 + stamp.dev.size());  // two numbers of up to 20 digits and the keys
  append_hlc(out, stamp);
  return out;
}

std::optional<Hlc> hlc_parse(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto value = json::parse(*text);
  if (!value) return std::nullopt;
  auto stamp = read_hlc(std::move(*value));
  if (!stamp) return std::nullopt;
  return std::move(*stamp);
}

}  // namespace fin_sync::clock
