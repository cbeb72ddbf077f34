// fin_db/manual.hpp: lines entered by hand. Such a line carries the key "manual|<ns>|<seq>" until
// a statement row or a bank-feed line for the same payment takes it over.
#pragma once
#include <cstdint>
#include <tl/expected.hpp>
#include <vector>
#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::manual {

// The four period texts of a day, as every writer of a line's day stores them.
inline ledger::PeriodKeys period_keys(ledger::Day day) {
  return ledger::PeriodKeys::of(day);
}

}  // namespace fin_db::manual

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::manual {

// Stores a line entered by hand under a fresh "manual|" key, creating its category by name as
// an expense one when missing (that category stays if the insert then fails). Its id.
[[nodiscard]] tl::expected<std::int64_t, DbError> add_manual_txn(Db& db, const ledger::NewTxn& row);
// The ids of the lines still carrying a "manual|" key, ascending.
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> manual_ids(const Db& db);

}  // namespace fin_db::manual
