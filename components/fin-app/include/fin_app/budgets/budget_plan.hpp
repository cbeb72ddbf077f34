// fin_app/budgets/budget_plan.hpp: a side's month-by-month budget plan ("budget.plan",
// "budget.plan.business") and the grid that sets it beside what was spent or received.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget_json.hpp"
#include "fin_ledger/budget_plan.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::budget_plan {

using fin_ledger::budget_plan::BudgetPlan;
using fin_ledger::budget_plan::GridGrain;
using fin_ledger::budget_plan::GridRow;

inline constexpr std::string_view kSetting = "budget.plan";

struct BudgetGrid {
  std::string grain;  // "month" or "year", as asked
  std::vector<std::string> periods;
  std::int64_t current = -1;  // the period holding this month, or -1
  std::vector<GridRow> rows;
  bool operator==(const BudgetGrid&) const = default;
};
// {"grain","periods","current","rows"}.
fin_core::json::OrderedJson to_json(const BudgetGrid& grid);

// The plan of the side, as the viewed plan sees it; saved into the viewed plan.
Result<BudgetPlan> budget_plan(const App& app, std::optional<fin_db::sides::Side> side);
Result<void> save_budget_plan(App& app, const BudgetPlan& plan,
                              std::optional<fin_db::sides::Side> side);

// Plans `cents` for each of up to 120 months of the trimmed category, or with none clears them.
// The side is judged after the category, the amount and the number of months.
Result<void> set_budget_months(App& app, std::string_view category,
                               std::span<const std::string> months,
                               std::optional<std::int64_t> cents,
                               std::optional<std::string_view> side);
// The planned monthly income of an income category; 0 removes it. The side is judged after the
// category and the amount.
Result<void> set_planned_income(App& app, std::string_view category, std::int64_t cents,
                                std::optional<std::string_view> side);

// "month" or "year"; any other text gives "The budget shows months or years, not \"{}\".".
Result<GridGrain> grid_grain_of(std::string_view text);
std::string_view text_of(GridGrain grain);

// `count` months or years from the one holding `from` ("2026", "2026-05" or a day). The count
// is judged first, then `from`, then the side.
Result<BudgetGrid> budget_grid(const App& app, std::string_view from, GridGrain grain,
                               std::uint64_t count, std::optional<std::string_view> side);

}  // namespace fin_app::budget_plan
