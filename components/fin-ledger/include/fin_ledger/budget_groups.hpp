// fin_ledger/budget_groups.hpp: budget kinds (fixed, flexible, non-monthly), their guess from
// monthly spending, and a side's budgets grouped by kind. Pure values.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ledger/budget.hpp"

namespace fin_ledger::budget_groups {

using budget::Budgets;
using budget::CategoryTotals;

enum class BudgetKind { Fixed, Flexible, NonMonthly };  // in display order

// "fixed", "flexible", "nonMonthly".
std::string_view kind_text(BudgetKind kind);
// "Fixed", "Flexible", "Non-monthly".
std::string_view kind_label(BudgetKind kind);
// The kind a trimmed, non-blank group text names, matched exactly: "fixed", "flexible", and
// "nonMonthly", "nonmonthly" or "non_monthly". None for any other text.
std::optional<BudgetKind> kind_of(std::string_view text);

using ChosenKinds = std::map<std::string, BudgetKind, std::less<>>;

// The kind that monthly amounts (oldest first) suggest: fewer than 3 months are flexible;
// active in under half of the months, non-monthly; active in every month with a spread of at
// most max(200 cents, a tenth of the mean), fixed; else flexible.
BudgetKind guess_kind(std::span<const std::int64_t> monthly);

// The amounts of `category` in each of `history`, 0 where it has none.
std::vector<std::int64_t> amounts_of(std::span<const CategoryTotals> history,
                                     std::string_view category);

struct GroupRow {
  std::string category;
  BudgetKind kind = BudgetKind::Flexible;
  bool guessed = false;
  std::int64_t budget = 0;
  std::int64_t spent = 0;
  std::int64_t remaining = 0;
  std::int64_t year_budget = 0;
  std::int64_t year_spent = 0;
  bool operator==(const GroupRow&) const = default;
};

struct BudgetGroup {
  BudgetKind kind = BudgetKind::Flexible;
  std::int64_t budget = 0;
  std::int64_t spent = 0;
  std::int64_t remaining = 0;
  std::vector<GroupRow> rows;  // by category name
  bool operator==(const BudgetGroup&) const = default;
};

struct GroupFacts {
  std::span<const CategoryTotals> history;  // up to 12 past complete months, oldest first
  const CategoryTotals& month;              // spending of the given month
  const CategoryTotals& year;               // spending from January to the given month
  std::int64_t months_in_year = 0;          // January to the given month, both included
};

// One group per kind that has rows, fixed first; "*" is never a row.
std::vector<BudgetGroup> group(const Budgets& budgets, const ChosenKinds& chosen,
                               const GroupFacts& facts);

}  // namespace fin_ledger::budget_groups
