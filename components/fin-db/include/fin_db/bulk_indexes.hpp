// fin_db/bulk_indexes.hpp: loading many lines into txn at once. Keeping two dozen indexes in
// step one line at a time costs far more than building them once from the loaded table.
#pragma once
#include <cstdint>
#include <functional>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::bulk_indexes {

// The number of lines the books hold.
[[nodiscard]] tl::expected<std::int64_t, DbError> line_count(const Db& db);

// Runs `load` with txn's non-unique indexes dropped, then creates them again, all in one
// transaction (the caller's, when one is open): when `load` or the rebuild fails, that
// transaction is taken back whole, so the indexes are as they were. Unique indexes stay, so `load`
// still finds lines by id and gid and the unique keys are still enforced. Readers of other
// connections keep their snapshot with its indexes.
[[nodiscard]] tl::expected<void, DbError> with_txn_indexes_rebuilt(
    Db& db, const std::function<tl::expected<void, DbError>()>& load);

}  // namespace fin_db::bulk_indexes
