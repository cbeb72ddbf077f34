// fin_ledger/refunds.hpp: money that came back for an earlier payment: full reversals, netted out
// of totals with their payment, and refunds against an earlier purchase, which take its category
// and side. Pure values; the store reads and writes around one run.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_ledger/ledger_line.hpp"

namespace fin_ledger::refunds {

using fin_core::day::Day;
using IdSet = std::unordered_set<std::int64_t>;

// How far back a payment or purchase may lie before the money that came back for it.
inline constexpr std::int64_t kWindowDays = 120;

using Line = LineView;

// The rule set's income categories followed by "Income", "Salary", "Wages", "Interest",
// "Dividends", "Pension" and "Social Security".
std::vector<std::string> income_categories(std::span<const std::string> rule_set_income);

// How a line's category bears on the marks: "Transfer" is never netted, a refund or a purchase
// for one; money in of an income category (ASCII case aside) is never netted or a refund; any
// other category, or none, counts.
enum class Standing { Counted, Income, Transfer };
// REQUIRES: `income_lower` in ASCII lower case, as income_categories gives them lowered.
Standing standing(std::optional<std::string_view> category,
                  std::span<const std::string> income_lower);

// What the store knows of the lines' sides and flags when refunds are marked.
struct LineFacts {
  const IdSet& refunds;                                        // flagged before the run
  const std::unordered_map<std::int64_t, std::string>& sides;  // each line's own side, if any
  const IdSet& side_set_by_mark;       // own sides that a rule or a refund set, not a hand
  const std::set<Day>& closed_months;  // their first days
};

// A change to one refund line, made in this order.
struct Change {
  std::int64_t id = 0;
  bool side_changes = false;
  std::optional<std::string> side;      // the purchase's own side; none clears the line's
  std::optional<std::string> category;  // the purchase's category, for a new refund
  bool operator==(const Change&) const = default;
};

struct RefundMarks {
  std::vector<Change> changes;        // in the lines' order
  std::vector<std::int64_t> refunds;  // lines to flag as refunds, none flagged before
  bool operator==(const RefundMarks&) const = default;
};

// One marking run over the whole ledger. Each payee is read once; partners are found by
// (account, opposite amount) and purchases by account and payee key, each within the window
// before the line, so a run costs about a sort of the ledger rather than its square.
class Run {
 public:
  // REQUIRES: `lines` ordered by (day, id). `netted`: the lines netted before the run.
  Run(std::span<const Line> lines, std::span<const std::string> income, const IdSet& netted);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Nets each money-in line (not in "Transfer" or an income category) with the latest earlier
  // payment (up to the same day, at most 120 days before) in its account of exactly the opposite
  // amount, not netted, not in "Transfer", whose non-blank payee is the same payee. Gives both
  // ids of each new pair, money in first, in the order found.
  std::vector<std::int64_t> net_reversals();

  // After net_reversals: each money-in line left (not in "Transfer" or an income category) takes
  // the latest earlier purchase in its account, not netted, not in "Transfer", with the same
  // non-blank payee and enough left of its outflow; it lowers what is left. A refund line in an
  // open month whose side no hand set follows the purchase's own side; a new refund without a
  // category in an open month takes the purchase's.
  RefundMarks mark_refunds(const LineFacts& facts);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fin_ledger::refunds
