// fin_app/budgets/needs_wants.hpp: a year of personal spending split into needs and wants, with the
// person's choices kept in the setting "spending.needs".
#pragma once
#include <optional>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_app/days.hpp"
#include "fin_ledger/budget_json.hpp"
#include "fin_ledger/needs_wants.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::needs_wants {

using fin_ledger::needs_wants::NeedChoices;
using fin_ledger::needs_wants::NeedsWants;

inline constexpr std::string_view kSetting = "spending.needs";

// Up to 12 complete months before the one holding `day`, scaled to a year.
Result<NeedsWants> needs_wants(const App& app, Day day);

// The saved choices; unreadable text reads as none.
Result<NeedChoices> need_choices(const App& app);

// Saves (or, with none, forgets) the trimmed category's choice. Unreadable saved choices are
// not written over: the change fails with "saved needs and wants are unreadable: ...".
Result<void> set_category_need(App& app, std::string_view category, std::optional<bool> need);

}  // namespace fin_app::needs_wants
