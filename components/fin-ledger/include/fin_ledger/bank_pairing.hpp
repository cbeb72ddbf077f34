// fin_ledger/bank_pairing.hpp: which bank feed lines of an account duplicate its statement or
// hand-entered lines, decided over plain rows; the store merges the pairs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ledger::bank_pairing {

using fin_core::day::Day;

// One line of the account, as the pairing reads it.
struct Line {
  std::int64_t id = 0;
  Day day{};
  std::int64_t cents = 0;
  bool bank_fed = false;  // came from the feed (has an external id)
  std::string external_id;
  bool pending = false;
  std::string payee;
  bool absorbed = false;  // already took a feed line over
};

struct Pair {
  std::size_t bank;       // position of the feed line in the list
  std::size_t candidate;  // position of the line it duplicates
};

// Pairs the feed lines of `lines` (in day, then id order) with the other lines they duplicate,
// in three passes: same amount and payee, same amount, then a pending charge that posted with a
// tip (more money out, by at most 35%, same payee). Within 3 days each, the nearest day first in
// the first two passes; a line belongs to one pair at most; lines that already took a feed line
// over are not candidates. Pairs in the order they were found.
std::vector<Pair> pair_lines(const std::vector<Line>& lines);

}  // namespace fin_ledger::bank_pairing
