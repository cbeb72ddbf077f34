// budget_fill.cpp: budgets suggested from history.
#include "fin_ledger/budget_fill.hpp"

#include <algorithm>
#include <map>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_ledger::budget_fill {

using fin_core::money::held;

// Suggests a monthly budget for each category from past spending, checks budgets picked by a user,
// and totals the monthly ones. The months must come newest first: index 0 supplies the last-month
// figure, and the back and front give the range. Only positive, categorized amounts are summed,
// and rows come out by falling average, ties staying in name order. Sums run in 128 bits and pass
// through held on their way to 64.
Fill suggest(std::span<const MonthSpending> months, const Budgets& current) {
  Fill fill;
  if (months.empty()) return fill;
  struct Sum {
    __int128 cents = 0;
    std::uint64_t months = 0;
    std::int64_t last = 0;
  };
  std::map<std::string, Sum, std::less<>> sums;
  for (std::size_t m = 0; m < months.size(); ++m) {
    for (const auto& [name, cents] : months[m].spent) {
      if (name == budget::kUncategorized || cents <= 0) continue;
      Sum& s = sums[name];
      s.cents += cents;
      ++s.months;
      if (m == 0) s.last = cents;
    }
  }
  const auto used = static_cast<__int128>(months.size());
  __int128 total = 0;
  for (const auto& [name, s] : sums) {
    // The divisor is the number of months given, idle ones included, and both divisions round up.
    // With 3001 cents over 3 months the mean is 1001, and the next step lifts it to 1100, a whole
    // 100.
    const __int128 mean = (s.cents + used - 1) / used;
    FillRow row;
    row.category = name;
    row.average = held((mean + 99) / 100 * 100);
    row.last_month = s.last;
    row.months_with_spending = s.months;
    if (const auto it = current.monthly.find(name); it != current.monthly.end())
      row.current = it->second;
    total += row.average;
    fill.rows.push_back(std::move(row));
  }
  std::stable_sort(fill.rows.begin(), fill.rows.end(),
                   [](const FillRow& a, const FillRow& b) { return a.average > b.average; });
  fill.months = months.size();
  fill.from_month = months.back().month;
  fill.to_month = months.front().month;
  fill.total_average = held(total);
  return fill;
}

// Each test runs over the whole list before the next one starts, so the order of the tests decides
// which message a list with several faults gets.
std::optional<std::string> check_picks(std::span<const Pick> picks) {
  const auto any = [&](auto test) { return std::any_of(picks.begin(), picks.end(), test); };
  if (any([](const Pick& p) { return p.monthly < 0; })) return "a budget can't be negative";
  if (any([](const Pick& p) {
        const std::string_view name = fin_core::text::trim_view(p.category);
        return name.empty() || name == budget::kOverall;
      }))
    return "choose a category for each budget";
  if (any([](const Pick& p) { return p.monthly > budget::kMaxAmount; }))
    return std::string(budget::kTooLarge);
  if (picks.size() > kMaxPicks) return "Too many budgets at once.";
  return std::nullopt;
}

std::int64_t total_of(const Budgets& budgets) {
  __int128 sum = 0;
  for (const auto& [name, cents] : budgets.monthly)
    if (name != budget::kOverall) sum += cents;
  return held(sum);
}

}  // namespace fin_ledger::budget_fill
