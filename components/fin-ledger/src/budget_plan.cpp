// budget_plan.cpp: the budget plan and its month grid.
#include "fin_ledger/budget_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_ledger::budget_plan {

using fin_core::money::held;
namespace day = fin_core::day;

namespace {

// Edits a plan of monthly amounts per category and lays it out as a grid of actual and planned
// cents. periods makes the columns, and set_months and set_income change the plan that grid_rows
// later reads. For each month a cell takes the amount set for that month, else the standing
// monthly figure, else an estimate from recurring charges. Plan entries are found by the text of
// month_key, so writing and lookup must both go through it.
constexpr int kLastYear = 9999;

// A whole number of ASCII digits after an optional "+", or "-" where allowed; none on overflow.
std::optional<std::int64_t> whole(std::string_view s, bool sign_allowed) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || (sign_allowed && s.front() == '-'))) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests before multiplying, since signed overflow is undefined. The magnitude stops at the
    // int64 maximum, so the negation at the end can't overflow, and the int64 minimum itself is
    // refused.
    if (v > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

std::optional<Day> first_of(std::int64_t year, std::int64_t month) {
  // The range test must come before the casts, which could otherwise narrow a huge number into a
  // valid-looking year or month.
  if (year < -kLastYear || year > kLastYear || month < 1 || month > 12) return std::nullopt;
  return day::make_day(static_cast<int>(year), static_cast<unsigned>(month), 1);
}

// Months since year 0, for the cadence tests of quarterly and yearly charges.
std::int64_t month_number(Day d) {
  // March 2024 gives 2024 * 12 + 3 - 1 = 24290. The day of the month plays no part, so differences
  // count calendar months.
  return static_cast<std::int64_t>(day::year_of(d)) * 12 + day::month_of(d) - 1;
}

std::int64_t value_in(const CategoryTotals& totals, std::string_view name) {
  const auto it = totals.find(name);
  return it == totals.end() ? 0 : it->second;
}

// The monthly share of one charge: factor x magnitude, rounded half away from zero.
std::int64_t share(double factor, std::int64_t typical) {
  const double magnitude = std::fabs(static_cast<double>(typical)) * factor;
  // llround has no defined result outside the int64 range. The limit sits a little below 2^63,
  // about 9.22e18, and larger shares become the maximum.
  if (magnitude >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  return std::llround(magnitude);
}

int group_rank(std::string_view group) {
  if (group == "income") return 0;
  if (group == "fixed") return 1;
  if (group == "flexible") return 2;
  return 3;
}

}  // namespace

// Splits at the first hyphen, so "2024-3" works, but a leading minus leaves an empty year and
// fails. In "2024-03-01" the month part still holds a hyphen and is refused.
std::optional<Day> parse_month(std::string_view text) {
  const std::string_view t = fin_core::text::trim_view(text);
  const auto hyphen = t.find('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  const auto year = whole(t.substr(0, hyphen), true);
  const auto month = whole(t.substr(hyphen + 1), false);
  if (!year || !month) return std::nullopt;
  return first_of(*year, *month);
}

// The sign counts toward the four characters: "+999" is the year 999. Nothing is trimmed, so a
// space makes the text invalid.
std::optional<Day> parse_year(std::string_view text) {
  if (fin_core::text::char_count(text) != 4) return std::nullopt;
  const auto year = whole(text, true);
  if (!year) return std::nullopt;
  return first_of(*year, 1);
}

std::string month_key(Day month) {
  return day::format_month(month);
}

// An empty cents clears the months, whereas 0 is stored and overrides the standing budget in the
// grid.
void set_months(BudgetPlan& plan, const std::string& category, std::span<const Day> months,
                std::optional<std::int64_t> cents) {
  auto& planned = plan.months[category];
  for (Day m : months) {
    if (cents) {
      planned[month_key(m)] = *cents;
    } else {
      planned.erase(month_key(m));
    }
  }
  // The lookup above creates the category if it is new, so clearing months of an unknown one would
  // leave an empty entry behind. The reference planned is dead after this erase.
  if (planned.empty()) plan.months.erase(category);
}

void set_income(BudgetPlan& plan, const std::string& category, std::int64_t cents) {
  if (cents > 0) {
    plan.income[category] = cents;
  } else {
    plan.income.erase(category);
  }
}

std::vector<Period> periods(Day start, GridGrain grain, std::size_t count) {
  std::vector<Period> out;
  // A yearly grid goes back to January 1 of the start year: a start in May 2024 with a count of 2
  // gives all of 2024 and all of 2025.
  Day first = grain == GridGrain::Month ? budget::month_start(start)
                                        : *day::make_day(day::year_of(start), 1, 1);
  for (std::size_t i = 0; i < count; ++i) {
    Period p;
    const int span = grain == GridGrain::Month ? 1 : 12;
    for (int m = 0; m < span; ++m) p.months.push_back(day::add_months(first, m));
    p.label = grain == GridGrain::Month ? month_key(first) : std::to_string(day::year_of(first));
    out.push_back(std::move(p));
    first = day::add_months(first, span);
  }
  return out;
}

// Matches by equality, which works because periods holds first days of months and the argument is
// moved to one too. Returns -1 if no period has the month.
std::int64_t current_index(std::span<const Period> periods, Day month) {
  const Day m = budget::month_start(month);
  for (std::size_t i = 0; i < periods.size(); ++i)
    if (std::find(periods[i].months.begin(), periods[i].months.end(), m) != periods[i].months.end())
      return static_cast<std::int64_t>(i);
  return -1;
}

std::int64_t recurring_in_month(std::span<const Charge> charges, Day month, bool income) {
  __int128 sum = 0;
  for (const Charge& c : charges) {
    // Positive charges are income; zero and negative ones count as spending.
    if ((c.typical > 0) != income) continue;
    // Negative for months before the last charge, which is fine because the remainder is 0 only at
    // exact multiples. A quarterly charge last seen in January falls in April (3) and the previous
    // October (-3).
    const std::int64_t apart = month_number(month) - month_number(c.last_seen);
    double factor = 0;
    if (c.cadence == "monthly") {
      factor = 1;
    } else if (c.cadence == "weekly") {
      // An average month, not a count of paydays: a weekly 1000 gives 4333 in every month. A
      // cadence not listed here keeps factor 0 and adds nothing.
      factor = 52.0 / 12.0;
    } else if (c.cadence == "every two weeks") {
      factor = 26.0 / 12.0;
    } else if (c.cadence == "twice a month") {
      factor = 2;
    } else if (c.cadence == "quarterly") {
      factor = apart % 3 == 0 ? 1 : 0;
    } else if (c.cadence == "yearly") {
      factor = apart % 12 == 0 ? 1 : 0;
    }
    sum += share(factor, c.typical);
  }
  return held(sum);
}

// Collects the income and expense names first, then builds one row per name and side, then sorts.
// The names come from the plan, budgets, charges and the totals of the months shown, so a category
// with activity in any of them gets a row.
std::vector<GridRow> grid_rows(const GridFacts& facts) {
  using Names = std::set<std::string, std::less<>>;
  std::map<std::string, std::vector<Charge>, std::less<>> by_category;
  std::map<std::string, std::pair<unsigned, __int128>, std::less<>> due;  // day, |yearly|
  for (const Charge& c : facts.charges) {
    by_category[c.category].push_back(c);
    if (c.cadence != "monthly") continue;
    const __int128 yearly = c.yearly < 0 ? -static_cast<__int128>(c.yearly) : c.yearly;
    // The due day comes from the monthly charge with the largest yearly amount, and on a tie the
    // first one seen stays. The 128-bit negation above also holds for the int64 minimum.
    const auto [it, added] = due.try_emplace(c.category, day::day_of(c.last_seen), yearly);
    if (!added && yearly > it->second.second) it->second = {day::day_of(c.last_seen), yearly};
  }

  // The months whose totals the grid shows.
  std::vector<const MonthTotals*> shown;
  for (const Period& p : facts.periods)
    for (Day m : p.months)
      if (const auto it = facts.actual.find(m); it != facts.actual.end())
        shown.push_back(&it->second);

  Names income;
  for (const auto& [name, cents] : facts.plan.income) income.insert(name);
  for (const auto& [name, charges] : by_category)
    if (std::any_of(charges.begin(), charges.end(), [](const Charge& c) { return c.typical > 0; }))
      income.insert(name);
  for (const MonthTotals* t : shown)
    for (const auto& [name, cents] : t->income) income.insert(name);

  Names expense;
  for (const auto& [name, cents] : facts.budgets.monthly)
    if (name != budget::kOverall) expense.insert(name);
  for (const auto& [name, charges] : by_category)
    if (std::any_of(charges.begin(), charges.end(), [](const Charge& c) { return c.typical <= 0; }))
      expense.insert(name);
  for (const MonthTotals* t : shown)
    for (const auto& [name, cents] : t->spent) expense.insert(name);
  // Months set for an income category belong to its income row, so they must not create an expense
  // row of the same name.
  for (const auto& [name, months] : facts.plan.months)
    if (!months.empty() && !income.contains(name)) expense.insert(name);

  const auto build = [&](const std::string& name, bool is_income) {
    GridRow row;
    row.category = name;
    std::optional<std::int64_t> monthly;
    if (is_income) {
      if (const auto it = facts.plan.income.find(name); it != facts.plan.income.end())
        monthly = it->second;
    } else if (const auto it = facts.budgets.monthly.find(name);
               it != facts.budgets.monthly.end()) {
      monthly = it->second;
    }
    const auto planned_months = facts.plan.months.find(name);
    const auto charges = by_category.find(name);
    const std::span<const Charge> own = charges == by_category.end()
                                            ? std::span<const Charge>()
                                            : std::span<const Charge>(charges->second);
    for (const Period& p : facts.periods) {
      GridCell cell;
      __int128 actual = 0;
      __int128 planned = 0;
      std::optional<std::string_view> source;
      bool mixed = false;
      for (Day m : p.months) {
        if (const auto it = facts.actual.find(m); it != facts.actual.end())
          actual += value_in(is_income ? it->second.income : it->second.spent, name);
        std::optional<std::string_view> from;
        std::int64_t amount = 0;
        // A pointer rather than a value, so that a month set to 0 differs from a month not set.
        const std::int64_t* set = nullptr;
        if (planned_months != facts.plan.months.end()) {
          const auto it = planned_months->second.find(month_key(m));
          if (it != planned_months->second.end()) set = &it->second;
        }
        if (set) {
          amount = *set;
          from = "set";
        } else if (monthly) {
          amount = *monthly;
          from = "budget";
        } else {
          amount = recurring_in_month(own, m, is_income);
          // An estimate of 0 gives no source, so such months can't make the cell "mixed".
          if (amount >= 1) from = "recurring";
        }
        planned += amount;
        if (from) {
          // In a yearly cell, six months set and six from the budget give "mixed"; two set months
          // and ten without any source stay "set".
          if (source && *source != *from) mixed = true;
          source = from;
        }
      }
      // Clamped once per cell, after the months are summed, so a refund month of -500 still
      // reduces a month of 2000 to 1500 within a year.
      cell.actual = actual < 0 ? 0 : held(actual);
      cell.planned = held(planned);
      cell.source = mixed ? "mixed" : std::string(source.value_or(""));
      row.budgeted = row.budgeted || cell.planned > 0;
      row.cells.push_back(std::move(cell));
    }
    if (is_income) {
      row.group = "income";
    } else if (const auto it = facts.kinds.find(name); it != facts.kinds.end()) {
      row.group = budget_groups::kind_text(it->second);
    } else {
      // Without a chosen kind the group is guessed from history, by the same rule as in
      // budget_groups::group.
      row.group = budget_groups::kind_text(
          budget_groups::guess_kind(budget_groups::amounts_of(facts.history, name)));
    }
    if (const auto it = due.find(name); it != due.end()) row.due_day = it->second.first;
    return row;
  };

  std::vector<GridRow> rows;
  for (const auto& name : income) rows.push_back(build(name, true));
  // A name that is also income gets a second, expense row only if it has a monthly budget of its
  // own.
  for (const auto& name : expense)
    if (!income.contains(name) || facts.budgets.monthly.contains(name))
      rows.push_back(build(name, false));
  std::stable_sort(rows.begin(), rows.end(), [](const GridRow& a, const GridRow& b) {
    const int ra = group_rank(a.group);
    const int rb = group_rank(b.group);
    if (ra != rb) return ra < rb;
    // 99 lies beyond any day of a month, so rows without a due day come last in their group.
    const unsigned da = a.due_day.value_or(99);
    const unsigned db = b.due_day.value_or(99);
    if (da != db) return da < db;
    return a.category < b.category;
  });
  return rows;
}

}  // namespace fin_ledger::budget_plan
