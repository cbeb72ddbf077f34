// commands/books/accounts.cpp: the accounts list, opening balances, sign conventions, groups and
// accounts added by hand.
#include "fin_app/books/accounts.hpp"
#include "commands/registry.hpp"
#include "fin_app/books/account_groups.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Binds each account command straight to a library function, with no adapter between, and names
// the keys its arguments are read from. The one read is registered apart from the changes, through
// kept_read.
Table accounts() {
  // These key strings are the contract with the page: renaming one here without the page leaves
  // the argument unread.
  static constexpr Command kRows[] = {
      kept_read<&fin_app::accounts::list>("accounts"),
      quick<&fin_app::accounts::set_opening_balance>("set_opening_balance", "accountId", "cents"),
      quick<&fin_app::accounts::set_amounts_reversed>("set_amounts_reversed", "accountId",
                                                      "reversed"),
      quick<&fin_app::account_groups::set_account_group>("set_account_group", "accountId", "group"),
      quick<&fin_app::accounts::add_manual_account>("add_manual_account", "name", "kind",
                                                    "balanceCents"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
