// fin_app/budgets/recurring.hpp: the payments and paychecks that repeat in a range of the books,
// and the payments marked to cancel, kept in the setting "cancel_marks".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/budget_json.hpp"
#include "fin_ledger/recurring.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::recurring {

using fin_ledger::recurring::Recurring;

inline constexpr std::string_view kSetting = "cancel_marks";

// The repeating groups of the lines from `from` to `to`, largest yearly amount first.
Result<std::vector<Recurring>> recurring(const App& app, std::string_view from,
                                         std::string_view to);
// The same of lines already read (a range's, by day then id), for a caller that reads them anyway.
Result<std::vector<Recurring>> recurring_of(const App& app,
                                            const std::vector<fin_db::ledger::Txn>& lines);

// The marked payees; unreadable text fails with "saved list is unreadable: ...".
Result<std::vector<std::string>> cancel_marks(const App& app);
// Marks or unmarks the trimmed payee and gives the sorted list.
Result<std::vector<std::string>> set_cancel_mark(App& app, std::string_view payee, bool on);

}  // namespace fin_app::recurring
