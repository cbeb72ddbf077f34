// budget_groups.cpp: budget kinds and groups.
#include "fin_ledger/budget_groups.hpp"

#include <algorithm>
#include <array>

#include "fin_core/money.hpp"

namespace fin_ledger::budget_groups {

using fin_core::money::held;

// Sorts budget categories into fixed, flexible and non-monthly groups and adds up budget and
// spending for each. A chosen kind wins; without one, amounts_of lays the category's history out
// month by month and guess_kind judges it by how often and how evenly money was spent. The text
// forms of a kind serve storage and display, and kind_of reads the stored form back.
std::string_view kind_text(BudgetKind kind) {
  switch (kind) {
    case BudgetKind::Fixed:
      return "fixed";
    case BudgetKind::Flexible:
      return "flexible";
    case BudgetKind::NonMonthly:
      return "nonMonthly";
  }
  return "flexible";
}

std::string_view kind_label(BudgetKind kind) {
  switch (kind) {
    case BudgetKind::Fixed:
      return "Fixed";
    case BudgetKind::Flexible:
      return "Flexible";
    case BudgetKind::NonMonthly:
      return "Non-monthly";
  }
  return "Flexible";
}

// Takes two more spellings of the non-monthly kind than kind_text writes. Case counts elsewhere,
// so "Fixed" gives nullopt.
std::optional<BudgetKind> kind_of(std::string_view text) {
  if (text == "fixed") return BudgetKind::Fixed;
  if (text == "flexible") return BudgetKind::Flexible;
  if (text == "nonMonthly" || text == "nonmonthly" || text == "non_monthly")
    return BudgetKind::NonMonthly;
  return std::nullopt;
}

// Needs at least three months, otherwise the answer is Flexible. Spending in fewer than half of
// the months means NonMonthly: 5 of 12 qualifies, 6 of 12 is Flexible.
BudgetKind guess_kind(std::span<const std::int64_t> monthly) {
  const std::size_t n = monthly.size();
  if (n < 3) return BudgetKind::Flexible;
  const auto active = static_cast<std::size_t>(
      std::count_if(monthly.begin(), monthly.end(), [](std::int64_t c) { return c > 0; }));
  if (2 * active < n) return BudgetKind::NonMonthly;
  if (active < n) return BudgetKind::Flexible;
  const auto [low, high] = std::minmax_element(monthly.begin(), monthly.end());
  __int128 sum = 0;
  for (std::int64_t c : monthly) sum += c;
  const __int128 tenth = sum / static_cast<__int128>(n) / 10;
  // The allowed spread is a tenth of the mean, but at least 200 cents. Amounts of 10000, 10500 and
  // 11000 allow 1050 and spread by 1000, so they are Fixed.
  const __int128 threshold = std::max<__int128>(200, tenth);
  const __int128 spread = static_cast<__int128>(*high) - *low;
  return spread > threshold ? BudgetKind::Flexible : BudgetKind::Fixed;
}

// A month without the category yields 0 instead of being skipped, because guess_kind compares
// active months with the full length.
std::vector<std::int64_t> amounts_of(std::span<const CategoryTotals> history,
                                     std::string_view category) {
  std::vector<std::int64_t> out;
  out.reserve(history.size());
  for (const auto& month : history) {
    const auto it = month.find(category);
    out.push_back(it == month.end() ? 0 : it->second);
  }
  return out;
}

std::vector<BudgetGroup> group(const Budgets& budgets, const ChosenKinds& chosen,
                               const GroupFacts& facts) {
  std::array<BudgetGroup, 3> groups;
  groups[0].kind = BudgetKind::Fixed;
  groups[1].kind = BudgetKind::Flexible;
  groups[2].kind = BudgetKind::NonMonthly;
  std::array<__int128, 3> budget_sums{};
  std::array<__int128, 3> spent_sums{};
  const auto spent_in = [](const CategoryTotals& totals, std::string_view name) -> std::int64_t {
    const auto it = totals.find(name);
    return it == totals.end() ? 0 : it->second;
  };
  for (const auto& [name, monthly] : budgets.monthly) {
    if (name == budget::kOverall) continue;
    GroupRow row;
    row.category = name;
    if (const auto it = chosen.find(name); it != chosen.end()) {
      row.kind = it->second;
    } else {
      row.kind = guess_kind(amounts_of(facts.history, name));
      row.guessed = true;
    }
    row.budget = budget::convert_monthly(monthly, budget::Grain::Month);
    row.spent = spent_in(facts.month, name);
    row.remaining = held(static_cast<__int128>(row.budget) - row.spent);
    row.year_budget = held(static_cast<__int128>(row.budget) * facts.months_in_year);
    row.year_spent = spent_in(facts.year, name);
    // The enum's numeric value is the array index, so the enum must keep the order Fixed,
    // Flexible, NonMonthly used for the groups above.
    const auto k = static_cast<std::size_t>(row.kind);
    budget_sums[k] += row.budget;
    spent_sums[k] += row.spent;
    groups[k].rows.push_back(std::move(row));
  }
  std::vector<BudgetGroup> out;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    if (groups[k].rows.empty()) continue;
    groups[k].budget = held(budget_sums[k]);
    groups[k].spent = held(spent_sums[k]);
    // Taken from the wide sums, not by adding the rows' remaining values, which have already been
    // through held.
    groups[k].remaining = held(budget_sums[k] - spent_sums[k]);
    out.push_back(std::move(groups[k]));
  }
  return out;
}

}  // namespace fin_ledger::budget_groups
