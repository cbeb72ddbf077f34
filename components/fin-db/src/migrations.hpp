// migrations.hpp: the schema's numbered scripts and their driver.
#pragma once
#include <string>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "statement.hpp"

namespace fin_db::migrations {

// The schema version this program writes and reads up to.
inline constexpr int latest = 27;
// The version an earlier copy of the program wrote for `latest` with one more index, which is now
// made at every opening instead: such a file opens as `latest` and is written back as `latest`.
inline constexpr int kIndexedLatest = 28;

// Whether a file of version `v` holds this program's schema.
[[nodiscard]] bool reads_as_latest(int v);

// The text of script `n` (1 to latest), which brings a database from version n-1 to n.
std::string script(int n);

// The database's schema version ("PRAGMA user_version") of `schema` ("main" or an attached name
// from the store's own code).
[[nodiscard]] tl::expected<int, DbError> version(sqlite3* db, const char* schema = "main");

// Brings the database to `latest`: each missing script runs in a transaction of its own together
// with its version number. A newer database is refused with Invalid and left untouched; a failing
// script is rolled back whole and its error returned, earlier scripts staying applied.
[[nodiscard]] tl::expected<void, DbError> run(sqlite3* db);

// The same, stopping at `target` (1 to latest): for tests that need an older schema.
[[nodiscard]] tl::expected<void, DbError> run_to(sqlite3* db, int target);

}  // namespace fin_db::migrations
