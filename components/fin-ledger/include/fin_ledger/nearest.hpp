// fin_ledger/nearest.hpp: the greedy choice the statement import and the bank reconciliation
// share: among lines kept in day order, the one close enough to a day that passes a test.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ledger::nearest {

using fin_core::day::Day;

// Whole days between two days, without sign.
inline std::int64_t day_distance(Day a, Day b) {
  const auto d = (a - b).count();
  return d < 0 ? -d : d;
}

enum class Pick {
  Nearest,  // the smallest distance; the earliest in list order among equals
  First,    // the earliest in list order
};

// Among `slots` (positions into a list, ascending, whose days `day_of(slot)` ascend with them),
// those at most `reach` days from `day` for which `passes(slot)` holds; the one `pick` chooses.
template <class DayOf, class Passes>
std::optional<std::size_t> nearest(const std::vector<std::size_t>& slots, DayOf&& day_of, Day day,
                                   std::int64_t reach, Pick pick, Passes&& passes) {
  const Day from = day - std::chrono::days(reach);
  auto it = std::lower_bound(slots.begin(), slots.end(), from,
                             [&](std::size_t slot, Day d) { return day_of(slot) < d; });
  std::optional<std::size_t> chosen;
  std::int64_t best = 0;
  for (; it != slots.end() && day_of(*it) <= day + std::chrono::days(reach); ++it) {
    if (!passes(*it)) continue;
    const std::int64_t dist = day_distance(day_of(*it), day);
    if (!chosen || dist < best) {
      chosen = *it;
      best = dist;
      if (pick == Pick::First || dist == 0) break;
    }
  }
  return chosen;
}

}  // namespace fin_ledger::nearest
