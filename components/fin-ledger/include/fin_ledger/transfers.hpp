// fin_ledger/transfers.hpp: pairing the two legs of money moved between own accounts, and
// buying and selling inside an investment account: both are neither spending nor income.
#pragma once
#include <cstdint>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_ledger/ledger_line.hpp"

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

// How far apart the two legs of a transfer may lie.
inline constexpr std::int64_t kTransferDays = 4;

// True when the payee holds a trade word (BUY, SELL, SOLD, BOUGHT, REINVEST, REINVESTED,
// REINVESTMENT) as a whole word: a run of ASCII letters and digits, compared in upper case.
// "BUY-BACK" is a trade, "BUYER" is not.
bool is_trade(std::string_view payee);

using IdSet = std::unordered_set<std::int64_t>;

struct TransferMarks {
  std::vector<std::int64_t> trades;  // lines to file under "Transfer", in line order
  std::vector<Pair> pairs;           // both legs to file, out-leg first, in the order found
  bool operator==(const TransferMarks&) const = default;
};

// What to file under "Transfer" among the uncategorised lines (in day, then id order) that are
// not `excluded` (netted or refunds): trades in investment accounts, then the pairs of the rest
// within kTransferDays. A line of a closed month (`closed_months`: their first days) is never
// filed: a trade there is left alone, and a pair with either leg there is left unfiled whole.
TransferMarks plan(std::span<const LineView> lines, const IdSet& excluded,
                   const IdSet& investment_accounts,
                   const std::set<fin_core::day::Day>& closed_months);

}  // namespace fin_ledger::transfers
