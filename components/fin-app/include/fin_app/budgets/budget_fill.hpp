// fin_app/budgets/budget_fill.hpp: monthly budgets suggested from recent complete months, and the
// picks a person keeps from them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_ledger/budget_fill.hpp"
#include "fin_ledger/budget_json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::budget_fill {

using fin_ledger::budget::Budgets;
using fin_ledger::budget_fill::Fill;
using BudgetPick = fin_ledger::budget_fill::Pick;

// The suggestion from up to `months` (1 to 24) complete months before the one holding `day`.
// The months are judged first, then the day, then the side.
Result<Fill> budget_fill(const App& app, std::string_view day, std::uint32_t months,
                         std::optional<std::string_view> side);

// Saves each pick in order (0 removes a budget), all checked first; with `total` the overall
// budget becomes the sum of the others. The side is judged after the picks.
Result<Budgets> apply_budget_fill(App& app, std::span<const BudgetPick> picks, bool total,
                                  std::optional<std::string_view> side);

}  // namespace fin_app::budget_fill
