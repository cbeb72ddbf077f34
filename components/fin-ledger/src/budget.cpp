// budget.cpp: the arithmetic of a side's monthly budgets.
#include "fin_ledger/budget.hpp"

#include <algorithm>

#include "fin_core/money.hpp"

namespace fin_ledger::budget {

using fin_core::money::held;

// Turns monthly budget amounts into rows for a chosen grain, setting each against what was spent
// and what earlier months left over. The result of rollover_into is what status_rows takes as its
// rollover, and months_back lists the earlier months. Sums are built in 128 bits and pass through
// held only at the end.
std::int64_t convert_monthly(std::int64_t monthly, Grain grain) {
  __int128 f = 0;
  switch (grain) {
    case Grain::Week:
      f = 33'600;
      break;
    case Grain::Month:
      f = 146'097;
      break;
    case Grain::Quarter:
      f = 438'291;
      break;
    case Grain::Year:
      f = 1'753'164;
      break;
  }
  // Adding half the divisor rounds a non-negative amount to the nearest cent. 10000 a month is
  // 2299.84 a week, giving 2300; for Month the amount comes back unchanged.
  return held((2 * static_cast<__int128>(monthly) * f + 146'097) / 292'194);
}

std::int64_t sum_of(const CategoryTotals& totals) {
  __int128 sum = 0;
  for (const auto& [name, cents] : totals) sum += cents;
  return held(sum);
}

namespace {

std::int64_t value_or_zero(const CategoryTotals& totals, std::string_view name) {
  const auto it = totals.find(name);
  return it == totals.end() ? 0 : it->second;
}

}  // namespace

std::map<std::string, std::int64_t, std::less<>> rollover_into(
    const Budgets& budgets, std::span<const CategoryTotals> past) {
  std::map<std::string, __int128, std::less<>> sums;
  // Only the first 12 entries of past count, so their order matters to a caller passing more.
  const std::size_t months = std::min<std::size_t>(past.size(), 12);
  for (std::size_t m = 0; m < months; ++m) {
    for (const auto& name : budgets.rollover) {
      const auto amount = budgets.monthly.find(name);
      if (amount == budgets.monthly.end()) continue;
      const std::int64_t spent = name == kOverall ? sum_of(past[m]) : value_or_zero(past[m], name);
      // Overspending carries over as a negative amount: a budget of 100 with 70 and then 150 spent
      // leaves 30 - 50 = -20. A rollover name without a monthly amount gets no entry.
      sums[name] += static_cast<__int128>(amount->second) - spent;
    }
  }
  std::map<std::string, std::int64_t, std::less<>> out;
  for (const auto& [name, sum] : sums) out.emplace(name, held(sum));
  return out;
}

std::vector<BudgetRow> status_rows(
    const Budgets& budgets, Grain grain, const CategoryTotals& spent,
    const std::map<std::string, std::int64_t, std::less<>>& rollover) {
  const auto carried = [&](std::string_view name) -> std::int64_t {
    const auto it = rollover.find(name);
    return it == rollover.end() ? 0 : it->second;
  };
  // The name shown and the lookup key are separate because the overall row is displayed as
  // kTotalRow while its rollover is stored under kOverall. The rollover is added as it stands, not
  // converted to the grain.
  const auto row = [&](std::string category, std::string_view key, std::int64_t monthly,
                       std::int64_t spent_cents) {
    BudgetRow r;
    r.category = std::move(category);
    r.budget = convert_monthly(monthly, grain);
    r.spent = spent_cents;
    r.rollover = carried(key);
    r.rolls = budgets.rollover.contains(key);
    r.remaining = held(static_cast<__int128>(r.budget) + r.rollover - r.spent);
    return r;
  };
  std::vector<BudgetRow> rows;
  for (const auto& [name, monthly] : budgets.monthly) {
    if (name == kOverall) continue;
    rows.push_back(row(name, name, monthly, value_or_zero(spent, name)));
  }
  std::sort(rows.begin(), rows.end(), [](const BudgetRow& a, const BudgetRow& b) {
    if (a.remaining != b.remaining) return a.remaining < b.remaining;
    return a.category < b.category;
  });
  // Inserted after the sort, so the total stays on top whatever it has remaining; its spending
  // includes categories that have no budget.
  if (const auto overall = budgets.monthly.find(kOverall); overall != budgets.monthly.end())
    rows.insert(rows.begin(),
                row(std::string(kTotalRow), kOverall, overall->second, sum_of(spent)));
  return rows;
}

Day month_start(Day d) {
  return fin_core::grain::PeriodKey::containing(Grain::Month, d).start();
}

Day first_complete_month(Day first_line_day) {
  const Day start = month_start(first_line_day);
  // A first line on the 7th still counts its month as complete; one on the 8th moves the start to
  // the next month.
  return fin_core::day::day_of(first_line_day) <= 7 ? start : fin_core::day::add_months(start, 1);
}

std::vector<Day> months_back(Day month, std::optional<Day> floor, std::size_t count) {
  std::vector<Day> out;
  if (!floor) return out;
  const Day first = month_start(*floor);
  // Starts at the month before the one given and runs newest first, down to and including the
  // floor's month: May with a floor in February gives April, March, February.
  Day m = fin_core::day::add_months(month_start(month), -1);
  while (out.size() < count && m >= first) {
    out.push_back(m);
    m = fin_core::day::add_months(m, -1);
  }
  return out;
}

}  // namespace fin_ledger::budget
