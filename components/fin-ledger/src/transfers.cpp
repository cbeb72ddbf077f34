// transfers.cpp: greedy pairing of transfer legs.
#include "fin_ledger/transfers.hpp"

#include <limits>
#include <optional>
#include <unordered_map>

namespace fin_ledger::transfers {

std::vector<Pair> match_transfers(std::span<const Leg> legs, std::int64_t window_days) {
  // Money-in legs by amount, in input order, so each money-out leg looks only at the
  // legs of its opposite amount rather than the whole list.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> ins;
  for (std::size_t i = 0; i < legs.size(); ++i)
    if (legs[i].cents > 0) ins[legs[i].cents].push_back(i);

  std::vector<bool> taken(legs.size(), false);
  std::vector<Pair> pairs;
  for (std::size_t o = 0; o < legs.size(); ++o) {
    const Leg& out = legs[o];
    // The smallest amount has no opposite in 64 bits.
    if (taken[o] || out.cents >= 0 || out.cents == std::numeric_limits<std::int64_t>::min())
      continue;
    const auto bucket = ins.find(-out.cents);
    if (bucket == ins.end()) continue;
    std::optional<std::size_t> best;
    std::int64_t best_gap = 0;
    for (std::size_t i : bucket->second) {
      const Leg& in = legs[i];
      if (taken[i] || in.account == out.account) continue;
      std::int64_t gap = (in.day - out.day).count();
      if (gap < 0) gap = -gap;
      if (gap > window_days) continue;
      if (!best || gap < best_gap) {
        best = i;
        best_gap = gap;
      }
    }
    if (!best) continue;
    taken[o] = true;
    taken[*best] = true;
    pairs.push_back({out.id, legs[*best].id});
  }
  return pairs;
}

}  // namespace fin_ledger::transfers
