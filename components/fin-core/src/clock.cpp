/*
 * Reads the system clock, giving today's date in the process's local time zone and the present
 * moment as a plain time point.
 */
#include "fin_core/clock.hpp"

#include <ctime>

namespace fin_core {

day::Day SystemClock::today() const {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return *day::make_day(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
}

std::chrono::system_clock::time_point SystemClock::now() const {
  return std::chrono::system_clock::now();
}

}  // namespace fin_core
