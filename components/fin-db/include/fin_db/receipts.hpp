// fin_db/receipts.hpp: the lines a receipt may belong to, found by amount and day through the
// store's index instead of by reading every line.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::receipts {

// Lines with low <= cents <= high and, when given, first <= day <= last; by day then id.
[[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> lines_between_amounts(
    const Db& db, std::int64_t low, std::int64_t high, std::optional<ledger::Day> first,
    std::optional<ledger::Day> last);

}  // namespace fin_db::receipts
