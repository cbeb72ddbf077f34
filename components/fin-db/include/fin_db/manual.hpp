// fin_db/manual.hpp: lines entered by hand. Such a line carries the key "manual|<ns>|<seq>" until
// a statement row or a bank-feed line for the same payment takes it over.
#pragma once
#include "fin_db/ledger.hpp"

namespace fin_db::manual {

// The four period texts of a day, as every writer of a line's day stores them.
inline ledger::PeriodKeys period_keys(ledger::Day day) {
  return ledger::PeriodKeys::of(day);
}

}  // namespace fin_db::manual
