// sync_tables.hpp: the tables household sync carries rows of, shared by outbox.cpp and
// sync_apply.cpp. A table's `name` is the store's own fixed text, so it may be placed into SQL.
#pragma once
#include <span>
#include <string_view>

#include "fin_db/db_error.hpp"
#include "fin_db/sync_apply.hpp"
#include "statement.hpp"

namespace fin_db::detail {

struct SyncTable {
  std::string_view name;
  std::span<const std::string_view> fields;

  bool has(std::string_view field) const;
};

// The synced table of that name ("account", "txn" or "document"), else none.
const SyncTable* sync_table(std::string_view name);

// Invalid "{} is not synced" and "{}.{} is not synced".
DbError not_synced(std::string_view table);
DbError not_synced(std::string_view table, std::string_view field);

// The value of column `col` of the current row, by its storage class.
sync_apply::SqlValue column_value(const Statement& st, int col);

// Runs `sql` with the parameters `args...`, where every SqlValue among them binds by its class.
template <class... Args>
[[nodiscard]] tl::expected<std::int64_t, DbError> run_with_value(sqlite3* db, std::string_view sql,
                                                                 const sync_apply::SqlValue& value,
                                                                 const Args&... rest) {
  return std::visit(
      [&](const auto& v) -> tl::expected<std::int64_t, DbError> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return run(db, sql, std::nullopt, rest...);
        } else if constexpr (std::is_same_v<V, sync_apply::SqlBlob>) {
          return run(db, sql, Blob{v.bytes}, rest...);
        } else {
          return run(db, sql, v, rest...);
        }
      },
      value);
}

}  // namespace fin_db::detail
