// fin_db/write_lock.hpp: a read-modify-write of the store that no other process can interleave.
//
// The desktop program and the assistant server are two processes over one file. A transaction
// begun as usual takes the write lock only at its first write, so another process may write
// between its reads and its writes; one begun here holds the lock from its start.
#pragma once
#include <functional>

#include <tl/expected.hpp>

#include "fin_db/db.hpp"

namespace fin_db::write_lock {

// Runs `body` in one transaction begun with "BEGIN IMMEDIATE", waiting for another process's
// writer up to the store's busy timeout (then Sqlite "database is locked"). Committed when
// `body` succeeds, rolled back completely when it fails, whose error is answered. Inside an
// already open transaction it nests as a savepoint of that one, which keeps its own locking.
[[nodiscard]] tl::expected<void, DbError> run(
    Db& db, const std::function<tl::expected<void, DbError>()>& body);

}  // namespace fin_db::write_lock
