// fin_ledger/budget_fill.hpp: monthly budgets suggested from what recent complete months cost,
// and the checks on the amounts a person picks from them. Pure values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ledger/budget.hpp"

namespace fin_ledger::budget_fill {

using budget::Budgets;
using budget::CategoryTotals;
using budget::Day;

// At most this many picks are applied in one call.
inline constexpr std::size_t kMaxPicks = 1'000;

struct FillRow {
  std::string category;
  std::int64_t average = 0;     // the monthly mean rounded up to whole cents, then dollars
  std::int64_t last_month = 0;  // spending in the newest month used
  std::uint64_t months_with_spending = 0;
  std::optional<std::int64_t> current;  // the category's monthly budget, when it has one
  bool operator==(const FillRow&) const = default;
};

struct Fill {
  std::uint64_t months = 0;
  std::optional<Day> from_month;  // the oldest month used
  std::optional<Day> to_month;    // the newest
  std::vector<FillRow> rows;      // largest average first, ties by name
  std::int64_t total_average = 0;
  bool operator==(const Fill&) const = default;
};

// One month's spending, for the suggestion.
struct MonthSpending {
  Day month;  // its first day
  CategoryTotals spent;
};

// The suggestion from `months`, newest first. "Uncategorized" and totals of zero or less
// (refunds above spending) count for nothing.
Fill suggest(std::span<const MonthSpending> months, const Budgets& current);

struct Pick {
  std::string category;
  std::int64_t monthly = 0;
  bool operator==(const Pick&) const = default;
};

// The first problem of the picks as a whole, before any is saved: a negative amount, then a
// blank or "*" category, then an amount above the page's limit, then too many picks.
std::optional<std::string> check_picks(std::span<const Pick> picks);

// The overall budget that the picks' flag asks for: every monthly amount but "*", summed.
std::int64_t total_of(const Budgets& budgets);

}  // namespace fin_ledger::budget_fill
