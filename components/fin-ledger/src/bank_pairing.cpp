// bank_pairing.cpp: see bank_pairing.hpp.
#include "fin_ledger/bank_pairing.hpp"

#include <map>

#include "fin_ledger/dupes.hpp"
#include "fin_ledger/nearest.hpp"

namespace fin_ledger::bank_pairing {

// Pairs bank-fed lines with the unabsorbed lines from elsewhere and returns positions in the list
// given, bank line first. Equal amounts are matched first, then pending charges that posted
// larger. The passes share the used and paired flags, so a line ends up in at most one pair.
std::vector<Pair> pair_lines(const std::vector<Line>& lines) {
  using nearest::nearest;
  using nearest::Pick;
  std::vector<std::size_t> bank;
  std::vector<std::size_t> candidates;  // day order, as the lines are
  std::map<std::int64_t, std::vector<std::size_t>> by_cents;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].bank_fed) {
      bank.push_back(i);
    } else if (!lines[i].absorbed) {
      candidates.push_back(i);
      by_cents[lines[i].cents].push_back(i);
    }
  }
  std::vector<bool> used(lines.size(), false);
  std::vector<bool> paired(lines.size(), false);
  std::vector<Pair> pairs;
  const auto day_of = [&](std::size_t i) { return lines[i].day; };
  const auto add = [&](std::size_t b, std::size_t c) {
    used[c] = true;
    paired[b] = true;
    pairs.push_back({b, c});
  };

  // The payee pass covers every bank line before the amount-only pass starts, so an earlier bank
  // line with merely the same amount cannot take a candidate whose payee fits a later one.
  for (const bool payee_test : {true, false}) {
    for (const std::size_t b : bank) {
      if (paired[b]) continue;
      const auto same = by_cents.find(lines[b].cents);
      if (same == by_cents.end()) continue;
      const auto c =
          nearest(same->second, day_of, lines[b].day, 3, Pick::Nearest, [&](std::size_t i) {
            return !used[i] && (!payee_test || dupes::same_payee(lines[i].payee, lines[b].payee));
          });
      if (c) add(b, *c);
    }
  }

  for (const std::size_t b : bank) {
    const auto& line = lines[b];
    if (paired[b] || !line.pending || line.cents >= 0) continue;
    const auto c = nearest(candidates, day_of, line.day, 3, Pick::First, [&](std::size_t i) {
      // More money out than pending, by at most 35%: 100 x posted >= 135 x pending, both
      // negative.
      const __int128 posted = lines[i].cents;
      // Pending -1000 accepts posted -1350 (-135000 on both sides) but not -1351. An equal amount
      // is refused here, since the passes above dealt with those.
      return !used[i] && lines[i].cents < line.cents &&
             100 * posted >= 135 * static_cast<__int128>(line.cents) &&
             dupes::same_payee(lines[i].payee, line.payee);
    });
    if (c) add(b, *c);
  }
  return pairs;
}

}  // namespace fin_ledger::bank_pairing
