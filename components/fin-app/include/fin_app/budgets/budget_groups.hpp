// fin_app/budgets/budget_groups.hpp: a side's budgets grouped as fixed, flexible and non-monthly,
// with the kinds the person chose kept in the setting "budget.kinds".
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/days.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget_groups.hpp"
#include "fin_ledger/budget_json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::budget_groups {

using fin_ledger::budget_groups::BudgetGroup;
using fin_ledger::budget_groups::ChosenKinds;

inline constexpr std::string_view kSetting = "budget.kinds";

// The chosen kinds; unreadable text reads as none.
Result<ChosenKinds> budget_kinds(const App& app);

// Stores the trimmed category's kind, or with a blank group text returns it to the guess.
// Unreadable saved kinds are not written over: "saved budget kinds are unreadable: ...".
Result<void> set_budget_kind(App& app, std::string_view category, std::string_view group);

// The groups of the month holding `day`, with the year so far.
Result<std::vector<BudgetGroup>> budget_groups(const App& app, Day day,
                                               std::optional<fin_db::sides::Side> side);

// Up to 12 complete months of spending before `month`, oldest first: what kinds are guessed
// from.
Result<std::vector<fin_ledger::budget::CategoryTotals>> kind_history(
    const App& app, Day month, std::optional<fin_db::sides::Side> code);

}  // namespace fin_app::budget_groups
