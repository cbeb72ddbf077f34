// budget_groups.cpp: see budget_groups.hpp.
#include "fin_app/budgets/budget_groups.hpp"

#include <algorithm>
#include <string>

#include "budgets/budget_reads.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_core/quoted.hpp"
#include "fin_core/text.hpp"
#include "fin_db/sides.hpp"
#include "stored_setting.hpp"

namespace fin_app::budget_groups {

namespace lb = fin_ledger::budget;
namespace lg = fin_ledger::budget_groups;

// Sorts budget categories into groups and keeps the user's own choice of group for a category.
// set_budget_kind edits the stored choices. budget_groups combines those choices with the budgets,
// up to a year of past spending, this month's spending and the year so far, and leaves the
// grouping itself to the ledger.
Result<ChosenKinds> budget_kinds(const App& app) {
  return budget_reads::or_empty<ChosenKinds>(app, kSetting, lg::read_kinds);
}

Result<void> set_budget_kind(App& app, std::string_view category, std::string_view group) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose a category.");
  MARLOW_ASSIGN_OR_RETURN(
      auto kinds, stored::replacing(stored::read<ChosenKinds>(app.db(), kSetting, lg::read_kinds),
                                    "saved budget kinds are unreadable"));
  const std::string_view wanted = fin_core::text::trim_view(group);
  // A blank group takes the user's choice away. Doing so for a category that has none changes
  // nothing and still succeeds.
  if (wanted.empty()) {
    kinds.erase(name);
  } else {
    // An unknown group is refused before anything is stored, and the message quotes the text as it
    // was given, not trimmed.
    const auto kind = lg::kind_of(wanted);
    if (!kind) return fail("Unknown group " + fin_core::text::quoted(group) + ".");
    (kinds)[name] = *kind;
  }
  return budget_reads::store(app, kSetting, lg::write_kinds(kinds));
}

Result<std::vector<lb::CategoryTotals>> kind_history(const App& app, Day month,
                                                     std::optional<fin_db::sides::Side> code) {
  MARLOW_ASSIGN_OR_RETURN(auto floor, budget_reads::first_complete_month(app));
  std::vector<lb::CategoryTotals> history;
  for (const Day m : lb::months_back(month, floor, 12)) {
    MARLOW_ASSIGN_OR_RETURN(auto spent, budget_reads::month_spending(app, m, code));
    history.push_back(std::move(spent));
  }
  // The months were collected going back in time, so turning them round puts the oldest first.
  std::reverse(history.begin(), history.end());
  return history;
}

Result<std::vector<BudgetGroup>> budget_groups(const App& app, Day day,
                                               std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  MARLOW_ASSIGN_OR_RETURN(auto budgets, budget::side_budgets(app, side));
  MARLOW_ASSIGN_OR_RETURN(auto kinds, budget_kinds(app));
  const Day month = lb::month_start(day);
  MARLOW_ASSIGN_OR_RETURN(auto history, kind_history(app, month, resolved.code));
  MARLOW_ASSIGN_OR_RETURN(auto this_month, budget_reads::month_spending(app, month, resolved.code));
  lb::CategoryTotals year;
  std::int64_t months_in_year = 0;
  // Runs from January up to and including the given month. For a day in March it reads January,
  // February and March, and months_in_year ends at 3. Both m and month are first days of a month,
  // so the comparison meets exactly.
  for (Day m = *fin_core::day::make_day(fin_core::day::year_of(month), 1, 1); m <= month;
       m = fin_core::day::add_months(m, 1)) {
    MARLOW_ASSIGN_OR_RETURN(auto spent, budget_reads::month_spending(app, m, resolved.code));
    // A category not seen before starts at zero, so one with spending in a single month is still
    // included.
    for (const auto& [name, cents] : spent) year[name] += cents;
    // A month without spending is counted too.
    ++months_in_year;
  }
  return lg::group(budgets, kinds, {history, this_month, year, months_in_year});
}

}  // namespace fin_app::budget_groups
