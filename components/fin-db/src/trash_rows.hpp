// trash_rows.hpp: rows of the store as JSON snapshots and back, for the trash.
//
// A snapshot is a JSON object with one member per column (sorted by name, as nlohmann::json keeps
// them): NULL as null, integers as integers, reals as numbers (null when not finite), texts as
// strings (invalid UTF-8 as U+FFFD), bytes as two lower-case hex digits each. It goes back
// through sync_apply::sql_value, so a line, split part or receipt link round-trips exactly.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/sync_apply.hpp"
#include "statement.hpp"

namespace fin_db::trash {

using Json = nlohmann::json;

// One stored value as a snapshot member.
Json to_json(const sync_apply::SqlValue& value);

// Every row of `table` whose `column` equals `value`, as snapshots. Only "txn" by "id" and
// "split" or "receipt_link" by "txn_id" are kept: another pair is refused with Invalid.
[[nodiscard]] tl::expected<std::vector<Json>, DbError> rows_json(sqlite3* db,
                                                                 std::string_view table,
                                                                 std::string_view column,
                                                                 std::int64_t value);

// The current column names of "txn", "split" or "receipt_link", in table order.
[[nodiscard]] tl::expected<std::vector<std::string>, DbError> columns(sqlite3* db,
                                                                      std::string_view table);

// Inserts a snapshot into `table`: its members that name current columns, in member order;
// columns it lacks take their defaults. Answers the rows inserted (0 when a trigger ignored it).
// Invalid "a deleted row could not be read" when `row` is not an object; Sqlite when no member
// names a current column.
[[nodiscard]] tl::expected<std::int64_t, DbError> insert_row(sqlite3* db, std::string_view table,
                                                             const Json& row);

}  // namespace fin_db::trash
