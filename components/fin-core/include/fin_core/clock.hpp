// fin_core/clock.hpp: where "today" and "now" come from, so tests can fix them.
#pragma once
#include <chrono>

#include "fin_core/day.hpp"

namespace fin_core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's local date.
  virtual day::Day today() const = 0;
  // The current instant.
  virtual std::chrono::system_clock::time_point now() const = 0;
};

// The machine's clock and local time zone.
class SystemClock final : public Clock {
 public:
  day::Day today() const override;
  std::chrono::system_clock::time_point now() const override;
};

// A clock that stands still, for tests; now() is noon UTC of the fixed day unless set.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(day::Day d)
      : day_(d), now_(std::chrono::sys_days(d) + std::chrono::hours(12)) {}
  FixedClock(day::Day d, std::chrono::system_clock::time_point now) : day_(d), now_(now) {}
  day::Day today() const override { return day_; }
  std::chrono::system_clock::time_point now() const override { return now_; }
  void set(day::Day d) { day_ = d; }
  void set_now(std::chrono::system_clock::time_point t) { now_ = t; }

 private:
  day::Day day_;
  std::chrono::system_clock::time_point now_;
};

}  // namespace fin_core
