// budget_fill.cpp: see budget_fill.hpp.
#include "fin_app/budgets/budget_fill.hpp"

#include <vector>

#include "budgets/budget_reads.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_db/sides.hpp"

namespace fin_app::budget_fill {

namespace lb = fin_ledger::budget;
namespace lf = fin_ledger::budget_fill;

// Suggests monthly budgets from past spending and stores the ones the user picks. budget_fill
// collects spending month by month, going back no further than the first complete month, and the
// ledger weighs it against the present budgets. apply_budget_fill saves the picks through
// set_side_budget, so they meet the same checks as budgets typed by hand.
Result<Fill> budget_fill(const App& app, std::string_view day_text, std::uint32_t months,
                         std::optional<std::string_view> side_text) {
  if (months < 1 || months > 24) return fail("Average over 1 to 24 months.");
  MARLOW_ASSIGN_OR_RETURN(const Day day, parse_day(day_text));
  MARLOW_ASSIGN_OR_RETURN(const auto side, business::side_filter(side_text));
  const auto resolved = budget_reads::resolve(app, side);
  MARLOW_ASSIGN_OR_RETURN(auto current, budget::side_budgets(app, side));
  MARLOW_ASSIGN_OR_RETURN(auto floor, budget_reads::first_complete_month(app));
  std::vector<lf::MonthSpending> used;
  for (const Day month : lb::months_back(lb::month_start(day), floor, months)) {
    MARLOW_ASSIGN_OR_RETURN(auto spent, budget_reads::month_spending(app, month, resolved.code));
    used.push_back({month, std::move(spent)});
  }
  return lf::suggest(used, current);
}

Result<Budgets> apply_budget_fill(App& app, std::span<const BudgetPick> picks, bool total,
                                  std::optional<std::string_view> side_text) {
  // The picks are checked together before the first is saved, so a bad one found here changes
  // nothing.
  if (const auto problem = lf::check_picks(picks)) return fail(*problem);
  MARLOW_ASSIGN_OR_RETURN(const auto side, business::side_filter(side_text));
  // This first read is the answer when there are no picks and no total is wanted.
  auto budgets = budget::side_budgets(app, side);
  if (!budgets) return tl::unexpected(budgets.error());
  for (const auto& pick : picks) {
    budgets = budget::set_side_budget(app, pick.category, pick.monthly, side);
    if (!budgets) return tl::unexpected(budgets.error());
  }
  if (!total) return budgets;
  // The budgets are read again after the picks are saved, so the total covers both the new amounts
  // and the categories that weren't picked.
  MARLOW_ASSIGN_OR_RETURN(auto now, budget::side_budgets(app, side));
  return budget::set_side_budget(app, lb::kOverall, lf::total_of(now), side);
}

}  // namespace fin_app::budget_fill
