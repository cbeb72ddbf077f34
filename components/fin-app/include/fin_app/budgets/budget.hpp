// fin_app/budgets/budget.hpp: each side's monthly budgets with roll-over, kept in the settings
// "budgets" and "budgets.business", and the status of a period against them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_core/grain.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget.hpp"
#include "fin_ledger/budget_json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::budget {

using fin_ledger::budget::BudgetRow;
using fin_ledger::budget::Budgets;

inline constexpr std::string_view kSetting = "budgets";

// The side's saved budgets ("budgets.business" only for the business side while it is on).
// Unreadable text fails with "saved budgets are unreadable: ...".
Result<Budgets> side_budgets(const App& app, std::optional<fin_db::sides::Side> side);

// Sets the trimmed category's monthly amount (0 removes it) and gives the new budgets.
Result<Budgets> set_side_budget(App& app, std::string_view category, std::int64_t monthly,
                                std::optional<fin_db::sides::Side> side);

// Turns roll-over on or off for a category that has a monthly amount.
Result<Budgets> set_side_rollover(App& app, std::string_view category, bool on,
                                  std::optional<fin_db::sides::Side> side);

// The status of the period of `grain` holding `day`: "Total" first when "*" has a budget, then
// the most overspent category.
Result<std::vector<BudgetRow>> side_budget_status(const App& app, Day day, Grain grain,
                                                  std::optional<fin_db::sides::Side> side);

// The budgets of no named side ("budgets") hold a monthly budget (budget.cpp).
Result<bool> has_monthly_budget(const App& app);

}  // namespace fin_app::budget
