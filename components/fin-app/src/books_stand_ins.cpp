// books_stand_ins.cpp: the steps of the budget books that the line features call, standing in
// until those books are built: nothing is paired as a transfer and no refund marks are found, so
// each succeeds without a change.
#include "fin_app/app.hpp"

namespace fin_app {

Result<void> App::mark_transfers() {
  return {};
}

Result<void> App::mark_refunds() {
  return {};
}

}  // namespace fin_app
