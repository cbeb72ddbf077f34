// fin_plan/schedule.hpp: a yearly amount that changes over time (growth, a limit, set amounts,
// steps and new growth rates from given years), as one amount a year and as runs of equal
// years. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace fin_plan::schedule {

struct AmountChange {
  std::optional<std::int64_t> set;  // replaces the amount
  std::optional<double> step;       // multiplies it by 1 + step
  std::optional<double> growth;     // replaces the growth
  std::int32_t year = 0;            // from which it applies
  bool operator==(const AmountChange&) const = default;
};

struct Schedule {
  std::optional<std::int64_t> limit;  // growth stops at it
  std::vector<AmountChange> changes;
  std::int64_t start = 0;  // the first year's amount
  double growth = 0;

  // One (year, amount) for each year from `first` to `last`; none when last < first. Amounts
  // are never below 0.
  std::vector<std::pair<std::int32_t, std::int64_t>> amounts(std::int32_t first,
                                                             std::int32_t last) const;
  bool operator==(const Schedule&) const = default;
};

struct Run {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int64_t amount = 0;
  bool operator==(const Run&) const = default;
};

// Consecutive years of equal amounts merged; a new amount or a gap in the years starts a run.
std::vector<Run> runs(const std::vector<std::pair<std::int32_t, std::int64_t>>& amounts);

}  // namespace fin_plan::schedule
