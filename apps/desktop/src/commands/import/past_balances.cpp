// commands/import/past_balances.cpp: month-end balances pasted from elsewhere.
#include "fin_app/import/past_balances.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Ties three page commands to the fin_app::past_balances operations, with only the listing set as
// a read; the rows are static because index() in list.cpp keeps pointers to them.
Table past_balances() {
  static constexpr Command kRows[] = {
      quick<&fin_app::past_balances::import_past_balances>("import_past_balances", "text"),
      quick_read<&fin_app::past_balances::list>("past_balances"),
      quick<&fin_app::past_balances::remove_past_balance>("remove_past_balance", "month"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
