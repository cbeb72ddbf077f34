// never_reused_ids.hpp: line and split-part ids that are never handed out twice, on every store.
#pragma once
#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "statement.hpp"

namespace fin_db::migrations {

// Rebuilds `txn` and `split` with AUTOINCREMENT when their stored definition lacks it, keeping
// every row, index and trigger, with the sequence above every id the store remembers (Recently
// deleted, the change history, the outbox). One transaction; nothing changes on error. Does
// nothing on a store whose tables have it.
[[nodiscard]] tl::expected<void, DbError> make_ids_never_reused(sqlite3* db);

}  // namespace fin_db::migrations
