// books_stand_ins.cpp: the steps of the budget and business books that the line features call,
// standing in until those books are built: nothing is paired as a transfer, no side rules are
// kept and no refund marks are found, so each succeeds without a change.
#include "fin_app/app.hpp"

namespace fin_app {

Result<void> App::mark_transfers() {
  return {};
}

Result<void> App::apply_side_rules() {
  return {};
}

Result<void> App::mark_refunds() {
  return {};
}

}  // namespace fin_app
