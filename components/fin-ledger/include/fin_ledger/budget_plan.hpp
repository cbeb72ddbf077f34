// fin_ledger/budget_plan.hpp: a side's month-by-month budget plan and the grid that sets each
// category's plan beside what it actually spent or received, month by month or year by year.
// Pure values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ledger/budget.hpp"
#include "fin_ledger/budget_groups.hpp"

namespace fin_ledger::budget_plan {

using budget::Budgets;
using budget::CategoryTotals;
using budget::Day;

// A grid, and one change to the plan, cover at most this many months.
inline constexpr std::size_t kMaxMonths = 120;

struct BudgetPlan {
  // Category to month key ("2026-05") to planned cents; zero is a planned amount.
  std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>> months;
  // Income category to planned monthly cents, never zero.
  std::map<std::string, std::int64_t, std::less<>> income;
  bool operator==(const BudgetPlan&) const = default;
};

// The first day of the month a text names: trimmed, split at its first hyphen into a signed
// year (a leading "+" allowed) and an unsigned month (a leading "+" allowed), naming a month of
// the years -9999 to 9999. "2026-5" reads; "2026/05" and "2026-05-01" do not.
std::optional<Day> parse_month(std::string_view text);
// A four-character year text, one leading "+" or "-" allowed, as its 1 January.
std::optional<Day> parse_year(std::string_view text);
// "2026-05": the year in at least four digits.
std::string month_key(Day month);

// Sets `cents` under each month (removes the months without cents) of `category`, dropping
// the category once it has no months.
void set_months(BudgetPlan& plan, const std::string& category, std::span<const Day> months,
                std::optional<std::int64_t> cents);
// Sets the planned income of `category`; zero removes it.
void set_income(BudgetPlan& plan, const std::string& category, std::int64_t cents);

enum class GridGrain { Month, Year };

struct Period {
  std::string label;        // "2026-05", or "2026" for a year
  std::vector<Day> months;  // their first days
  bool operator==(const Period&) const = default;
};

// `count` periods from the one holding `start`.
std::vector<Period> periods(Day start, GridGrain grain, std::size_t count);
// The first period that holds `month`, or -1.
std::int64_t current_index(std::span<const Period> periods, Day month);

// One recurring charge that the grid plans with.
struct Charge {
  std::string cadence;  // "weekly", "every two weeks", "twice a month", "monthly", ...
  Day last_seen{};
  std::int64_t typical = 0;  // below zero for payments
  std::int64_t yearly = 0;
  std::string category;
  bool operator==(const Charge&) const = default;
};

// What the charges of a category plan for `month`: per charge of the row's direction (typical
// above zero for income), its cadence's monthly share of the typical magnitude rounded half away
// from zero (weekly 52/12, every two weeks 26/12, twice a month 2, monthly 1; quarterly and yearly
// 1 in the months a whole number of quarters or years from the last-seen month, else 0).
std::int64_t recurring_in_month(std::span<const Charge> charges, Day month, bool income);

struct MonthTotals {
  CategoryTotals income;  // money in by category
  CategoryTotals spent;   // money out by category, spending positive
};

struct GridFacts {
  std::span<const Period> periods;
  const std::map<Day, MonthTotals>& actual;  // by month; a month without totals counts as none
  const Budgets& budgets;
  const BudgetPlan& plan;
  std::span<const Charge> charges;  // kept: with a category and of the grid's side
  const budget_groups::ChosenKinds& kinds;
  std::span<const CategoryTotals> history;  // up to 12 months before the current, oldest first
};

struct GridCell {
  std::int64_t actual = 0;  // never below 0
  std::int64_t planned = 0;
  std::string source;  // "set", "budget", "recurring", "mixed" or ""
  bool operator==(const GridCell&) const = default;
};

struct GridRow {
  std::string category;
  std::string group;  // "income", or the budget kind's text
  std::optional<unsigned> due_day;
  bool budgeted = false;
  std::vector<GridCell> cells;
  bool operator==(const GridRow&) const = default;
};

// The rows: income first, then fixed, flexible and non-monthly; within a group by due day (none
// last), then by name.
std::vector<GridRow> grid_rows(const GridFacts& facts);

}  // namespace fin_ledger::budget_plan
