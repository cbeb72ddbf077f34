// fin_app/books/accounts.hpp: accounts and period totals as the page shows them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {

struct AccountRow {
  std::int64_t id = 0;
  std::string name;
  std::string kind;                // as stored: "checking", "investment", ...
  std::int64_t balance_cents = 0;  // opening plus every line, flags regardless
  std::int64_t opening_cents = 0;
  std::optional<bool> amounts_reversed;  // none while never decided
  std::string side;                      // "personal" or "business"
  std::string owner;                     // a person key, or "joint"
  std::optional<std::string> group;
  std::string visibility;  // "shared", "balance" or "private"
  bool operator==(const AccountRow&) const = default;
};

// {"id","name","kind","balanceCents","openingCents","amountsReversed","side","owner","group",
// "visibility"}, null for an absent flag or group.
fin_core::json::OrderedJson to_json(const AccountRow& row);

struct PeriodRow {
  std::string period;  // "2026-10", "2026-W41", ...
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // money out as a positive amount, refunds taken off
  std::int64_t net_cents = 0;
  std::int64_t count = 0;
  bool operator==(const PeriodRow&) const = default;
};

// {"period","incomeCents","spendingCents","netCents","count"}.
fin_core::json::OrderedJson to_json(const PeriodRow& row);

}  // namespace fin_app

namespace fin_app {
class App;
}

namespace fin_app::accounts {

// The error of a failed write to an account: "No such account." when there is none.
AppError write_failure(const App& app, const fin_db::DbError& e, std::int64_t account_id);
// Every open account, in ascending id.
Result<std::vector<AccountRow>> list(const App& app);
// "That amount is too large." beyond 100,000,000,000 cents either way; "No such account.".
Result<void> set_opening_balance(App& app, std::int64_t account_id, std::int64_t cents);
// None makes the sign convention undecided again. "No such account.".
Result<void> set_amounts_reversed(App& app, std::int64_t account_id, std::optional<bool> reversed);
// "shared", "balance", "balance only" or "private", ASCII case ignored. An account that came
// from the household partner keeps what they chose.
Result<void> set_account_visibility(App& app, std::int64_t account_id, std::string_view visibility);
// The trimmed name when a new account or holding may take it; `example` fills the message
// for a blank name.
Result<std::string> check_new_name(const App& app, std::string_view name, std::string_view example);
// Adds an asset account of one of the manual kind labels with its opening balance; its id.
Result<std::int64_t> add_manual_account(App& app, std::string_view name,
                                        std::string_view kind_label, std::int64_t opening_cents);

}  // namespace fin_app::accounts
