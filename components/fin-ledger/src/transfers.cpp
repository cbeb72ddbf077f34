// transfers.cpp: greedy pairing of transfer legs, and trades.
#include "fin_ledger/transfers.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "fin_ledger/budget.hpp"

namespace fin_ledger::transfers {

// Money-out legs choose in list order and no choice is undone, so the order of legs matters. With
// a window of one day or more, outs on days 10 and 11 and a single matching in on day 11, the
// first out takes it and the second stays alone.
std::vector<Pair> match_transfers(std::span<const Leg> legs, std::int64_t window_days) {
  // Money-in legs by amount, each bucket by (day, list position), so each money-out leg looks
  // only at the legs of its opposite amount within its window.
  struct In {
    fin_core::day::Day day;
    std::size_t at;
    bool operator<(const In& o) const { return day != o.day ? day < o.day : at < o.at; }
  };
  std::unordered_map<std::int64_t, std::vector<In>> ins;
  for (std::size_t i = 0; i < legs.size(); ++i)
    if (legs[i].cents > 0) ins[legs[i].cents].push_back({legs[i].day, i});
  // lower_bound below needs this order.
  for (auto& [cents, bucket] : ins) std::sort(bucket.begin(), bucket.end());

  std::vector<bool> taken(legs.size(), false);
  std::vector<Pair> pairs;
  // A negative window pairs nothing; zero still pairs legs of the same day.
  if (window_days < 0) return pairs;
  const std::chrono::days window(window_days);
  for (std::size_t o = 0; o < legs.size(); ++o) {
    const Leg& out = legs[o];
    // The smallest amount has no opposite in 64 bits.
    if (taken[o] || out.cents >= 0 || out.cents == std::numeric_limits<std::int64_t>::min())
      continue;
    // A leg of -8000 looks in the bucket of 8000. The check above keeps this negation from
    // overflowing.
    const auto bucket = ins.find(-out.cents);
    if (bucket == ins.end()) continue;
    const auto& list = bucket->second;
    std::optional<std::size_t> best;
    std::int64_t best_gap = 0;
    // Both ends count: a window of 3 around day 10 covers days 7 to 13. Position 0 sorts before
    // any other of the same day, so no leg of the first day is skipped.
    for (auto it = std::lower_bound(list.begin(), list.end(), In{out.day - window, 0});
         it != list.end() && it->day <= out.day + window; ++it) {
      const Leg& in = legs[it->at];
      if (taken[it->at] || in.account == out.account) continue;
      std::int64_t gap = (in.day - out.day).count();
      if (gap < 0) gap = -gap;
      // The bucket runs by day, not by list position, so ties need the last test: for an out on
      // day 10, legs on days 8 and 12 are equally near, and the one earlier in legs wins.
      if (!best || gap < best_gap || (gap == best_gap && it->at < *best)) {
        best = it->at;
        best_gap = gap;
      }
    }
    if (!best) continue;
    taken[o] = true;
    taken[*best] = true;
    // Pairs carry line ids, not positions, with the money-out leg first.
    pairs.push_back({out.id, legs[*best].id});
  }
  return pairs;
}

namespace {

// Bytes outside ASCII count as separators, whatever the locale.
bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Compares whole words without regard to ASCII case: "You bought 5" is a trade, while "Bestbuy" is
// one word and is not.
bool is_trade(std::string_view payee) {
  static constexpr std::array<std::string_view, 7> kWords{
      "BUY", "SELL", "SOLD", "BOUGHT", "REINVEST", "REINVESTED", "REINVESTMENT"};
  std::size_t i = 0;
  std::string word;
  while (i < payee.size()) {
    while (i < payee.size() && !ascii_alnum(payee[i])) ++i;
    word.clear();
    while (i < payee.size() && ascii_alnum(payee[i])) {
      const char c = payee[i++];
      word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // After trailing separators the word is empty, which equals no entry.
    if (std::find(kWords.begin(), kWords.end(), word) != kWords.end()) return true;
  }
  return false;
}

// Trades are found first and kept out of the legs, so no line is marked both ways. Lines with a
// category and excluded lines take part in neither.
TransferMarks plan(std::span<const LineView> lines, const IdSet& excluded,
                   const IdSet& investment_accounts,
                   const std::set<fin_core::day::Day>& closed_months) {
  const auto closed = [&](fin_core::day::Day d) {
    // The set must hold month starts as month_start gives them; any other day of a month would
    // never be found.
    return !closed_months.empty() && closed_months.contains(budget::month_start(d));
  };
  TransferMarks marks;
  std::vector<bool> trade(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineView& line = lines[i];
    if (line.category || excluded.contains(line.id) ||
        !investment_accounts.contains(line.account) || !is_trade(line.payee))
      continue;
    // Set before the closed test, so a trade in a closed month is not listed but still doesn't
    // become a leg.
    trade[i] = true;
    if (!closed(line.day)) marks.trades.push_back(line.id);
  }
  std::vector<Leg> legs;
  IdSet in_closed_month;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineView& line = lines[i];
    if (line.category || trade[i] || excluded.contains(line.id)) continue;
    legs.push_back({line.id, line.account, line.cents, line.day});
    if (closed(line.day)) in_closed_month.insert(line.id);
  }
  // Legs of closed months still pair, so that an open leg never takes a partner that belongs
  // to another; such a pair is only left unfiled.
  for (const Pair& pair : match_transfers(legs, kTransferDays))
    if (!in_closed_month.contains(pair.out) && !in_closed_month.contains(pair.in))
      marks.pairs.push_back(pair);
  return marks;
}

}  // namespace fin_ledger::transfers
