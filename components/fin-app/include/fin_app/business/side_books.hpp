// fin_app/business/side_books.hpp: the two sides of the books (personal and business): a line's and
// an account's side, the learned side rules, and totals of one side.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/days.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/side_rules.hpp"

namespace fin_app {
class App;
}

namespace fin_app::side_books {

// Sets or clears the line's own side; with `remember` the payee's merchant stem learns the
// side in "side_rules". The number of other lines the learned rule moved.
Result<std::uint64_t> move_txn_side(App& app, std::int64_t id,
                                    std::optional<fin_db::sides::Side> side, bool remember);
// Refused while a line that follows the account lies in a closed month.
Result<void> set_account_side(App& app, std::int64_t account_id, fin_db::sides::Side side);
// One row per period of `grain` from the one holding `first` to the one holding `last`, of
// one side (none: both); the side counts only while the business side is on.
Result<std::vector<PeriodRow>> side_cash_flow(const App& app, Day first, Day last, Grain grain,
                                              std::optional<fin_db::sides::Side> side);
// The category totals of the period of `grain` holding `day`, money in or out, of one side
// as above.
Result<std::vector<CategoryRow>> side_categories(const App& app, Day day, Grain grain,
                                                 bool money_in,
                                                 std::optional<fin_db::sides::Side> side);
// Merchant stem to "personal" or "business"; text that does not read gives none, a store
// failure its message.
Result<fin_ledger::side_rules::RuleSet> side_rules(const App& app);
Result<void> save_side_rules(App& app, const fin_ledger::side_rules::RuleSet& rules);
// Puts each line without a side by hand on the side its merchant's rule gives, or back on its
// account's; lines of closed months stay. Changes nothing while the saved rules do not read.
// The number of lines changed.
Result<std::uint64_t> apply_side_rules(App& app);
// The business switch: "1" on, "0" off.
Result<void> set_business_enabled(App& app, bool on);

}  // namespace fin_app::side_books
