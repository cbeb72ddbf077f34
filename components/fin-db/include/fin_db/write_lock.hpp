// fin_db/write_lock.hpp: a read-modify-write that another process cannot slip into.
//
// The desktop program and the assistant server open one store file. A deferred transaction
// takes the write lock only at its first write, so two of them can both read the old value and
// the second write wins; one begun with BEGIN IMMEDIATE holds the lock from its first read.
#pragma once
#include <functional>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {
class Db;
}

namespace fin_db::write_lock {

// Runs `body` in one transaction begun with BEGIN IMMEDIATE (waiting out the other process's
// writes up to the store's busy timeout): committed when `body` succeeds, rolled back when it
// fails, whose error is answered. Inside an open transaction it nests as a savepoint.
[[nodiscard]] tl::expected<void, DbError> run(
    Db& db, const std::function<tl::expected<void, DbError>()>& body);
// As `run`, without waiting: while another connection holds the write lock it answers Sqlite
// "database is busy" at once, and `body` does not run.
[[nodiscard]] tl::expected<void, DbError> run_now(
    Db& db, const std::function<tl::expected<void, DbError>()>& body);

}  // namespace fin_db::write_lock
