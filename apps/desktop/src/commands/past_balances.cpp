// commands/past_balances.cpp: month-end balances pasted from elsewhere.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Ties three page commands to member functions of App; the rows are static because index() in
// list.cpp keeps pointers to them.
Table past_balances() {
  static constexpr Command kRows[] = {
      quick<&App::import_past_balances>("import_past_balances", "text"),
      quick<&App::past_balances>("past_balances"),
      quick<&App::remove_past_balance>("remove_past_balance", "month"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
