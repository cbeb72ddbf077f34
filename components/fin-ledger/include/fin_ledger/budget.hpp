// fin_ledger/budget.hpp: monthly budgets of one side of the books and their arithmetic: a monthly
// amount in another grain, the roll-over carried in from past months, the status rows of a
// period, and the months that averages look back over. Pure values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_core/grain.hpp"

namespace fin_ledger::budget {

using fin_core::day::Day;
using fin_core::grain::Grain;

// Per category name, the cents of one period in one direction (spending positive, refunds
// lowering it), as the store's category totals give them.
using CategoryTotals = std::map<std::string, std::int64_t, std::less<>>;

// The category key of a side's overall budget, and the name of its status row.
inline constexpr std::string_view kOverall = "*";
inline constexpr std::string_view kTotalRow = "Total";
// Spending without a category, as the totals name it.
inline constexpr std::string_view kUncategorized = "Uncategorized";

// The largest amount taken from the page for a budget, a planned amount or a planned income.
inline constexpr std::int64_t kMaxAmount = 100'000'000'000;
inline constexpr std::string_view kTooLarge = "That amount is too large.";

struct Budgets {
  std::map<std::string, std::int64_t, std::less<>> monthly;  // never zero; "*" is the overall
  std::set<std::string, std::less<>> rollover;               // names whose leftover carries
  bool operator==(const Budgets&) const = default;
};

// The monthly amount for one period of `grain`, a month being 146,097 / 4,800 days:
// (2 x monthly x f + 146,097) / 292,194 with f = 33,600, 146,097, 438,291 or 1,753,164,
// truncated toward zero and held within 64 bits.
std::int64_t convert_monthly(std::int64_t monthly, Grain grain);

struct BudgetRow {
  std::string category;  // or "Total" for the overall budget
  std::int64_t budget = 0;
  std::int64_t spent = 0;
  std::int64_t remaining = 0;  // budget + rollover - spent
  std::int64_t rollover = 0;
  bool rolls = false;
  bool operator==(const BudgetRow&) const = default;
};

// What each rolling name carries into a month: the sum over `past` (the spending of the months
// before it, newest first; at most 12 are read) of today's monthly amount minus that month's
// spending ("*" against all of it). Names without a monthly amount get no entry.
std::map<std::string, std::int64_t, std::less<>> rollover_into(
    const Budgets& budgets, std::span<const CategoryTotals> past);

// The status of one period: a row per budgeted category, most overspent first (ties by name),
// after a "Total" row when "*" has a budget. `rollover` is what rollover_into gave, or empty
// outside monthly views.
std::vector<BudgetRow> status_rows(
    const Budgets& budgets, Grain grain, const CategoryTotals& spent,
    const std::map<std::string, std::int64_t, std::less<>>& rollover);

// The sum of every total, held within 64 bits.
std::int64_t sum_of(const CategoryTotals& totals);

// The first day of the month holding `d`.
Day month_start(Day d);
// The month of the first ledger line when it falls on the 1st to the 7th, else the month after:
// the first month whose spending is whole.
Day first_complete_month(Day first_line_day);
// Up to `count` months (their first days) going back from the month before `month`, newest
// first, none before `floor`; none at all without a floor.
std::vector<Day> months_back(Day month, std::optional<Day> floor, std::size_t count);

}  // namespace fin_ledger::budget
