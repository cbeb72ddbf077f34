// fin_core/grain.hpp: calendar periods (week, month, quarter, year) fixed by their first day.
#pragma once
#include <compare>
#include <string>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_core::grain {

using day::Day;

enum class Grain { Week, Month, Quarter, Year };

class PeriodKey {
 public:
  // The period of `grain` that holds `d`.
  static PeriodKey containing(Grain grain, Day d);
  // Keys from the period holding `first` through the last one starting on or before `last`.
  static std::vector<PeriodKey> range(Grain grain, Day first, Day last);

  Day start() const { return start_; }
  Grain grain() const { return grain_; }
  Day next_start() const;
  Day end() const;  // the last day of the period
  PeriodKey next() const;
  PeriodKey prev() const;

  // "2026-W07", "2026-10", "2026-Q4", "2026".
  std::string to_string() const;

  auto operator<=>(const PeriodKey&) const = default;

 private:
  PeriodKey(Day start, Grain grain) : start_(start), grain_(grain) {}
  Day start_;
  Grain grain_;
};

}  // namespace fin_core::grain
