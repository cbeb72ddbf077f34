// commands/accounts.cpp: the accounts list, opening balances, sign conventions, groups and
// accounts added by hand.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

Table accounts() {
  static constexpr Command kRows[] = {
      quick_read<&App::accounts>("accounts"),
      quick<&App::set_opening_balance>("set_opening_balance", "accountId", "cents"),
      quick<&App::set_amounts_reversed>("set_amounts_reversed", "accountId", "reversed"),
      quick<&App::set_account_group>("set_account_group", "accountId", "group"),
      quick<&App::add_manual_account>("add_manual_account", "name", "kind", "balanceCents"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
