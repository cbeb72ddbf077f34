// write_lock.cpp: the immediate transaction.
#include "fin_db/write_lock.hpp"

#include "db_impl.hpp"

namespace fin_db::write_lock {

// Runs a body under the write lock, taken before the body starts; run waits as long as the
// connection's busy timeout allows, run_now not at all, and a body's error skips the commit.
tl::expected<void, DbError> run(Db& db, const std::function<tl::expected<void, DbError>()>& body) {
  MARLOW_ASSIGN_OR_RETURN(
      auto tx, detail::Transaction::begin(detail::DbAccess::conn(db), /*immediate=*/true));
  if (auto done = body(); !done) return done;  // the transaction rolls back as it goes
  return tx.commit();
}

tl::expected<void, DbError> run_now(Db& db,
                                    const std::function<tl::expected<void, DbError>()>& body) {
  sqlite3* conn = detail::DbAccess::conn(db);
  sqlite3_busy_timeout(conn, 0);
  auto tx = detail::Transaction::begin(conn, /*immediate=*/true);
  // Restored before tx is checked, so a failed begin also leaves the connection with its usual
  // wait.
  sqlite3_busy_timeout(conn, detail::kBusyTimeoutMs);
  if (!tx) return tl::unexpected(tx.error());
  if (auto done = body(); !done) return done;
  return tx->commit();
}

}  // namespace fin_db::write_lock
