// fin_ledger/transfers.hpp: pairing the two legs of money moved between own accounts.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ledger::transfers {

// One line offered for pairing.
struct Leg {
  std::int64_t id = 0;
  std::int64_t account = 0;
  std::int64_t cents = 0;  // negative for money out
  fin_core::day::Day day{};
};

struct Pair {
  std::int64_t out = 0;  // id of the money-out leg
  std::int64_t in = 0;   // id of the money-in leg
  bool operator==(const Pair&) const = default;
};

// Greedy in input order: each still-free money-out leg takes the nearest free leg of
// another account with the opposite amount, at most `window_days` away (the earlier
// one in the list on ties). Pairs come in the order of their money-out legs.
std::vector<Pair> match_transfers(std::span<const Leg> legs, std::int64_t window_days);

}  // namespace fin_ledger::transfers
