// balances.hpp: the sums of each account's lines that `accounts::accounts` answers, kept between
// calls so that a call adds up only what changed since the last one.
//
// The lines are summed per block of 1,024 line ids. The engine tells of every line written or
// deleted on this connection (its update hook), which marks that line's block; a marked block is
// added up again from its own lines (at most 1,024 of them). A commit by another connection
// (seen in PRAGMA data_version) drops everything. Inside a transaction a marked block is added
// up for the answer but stays marked, so a rollback (which the hook does not report) never
// leaves a figure of lines that are gone; marks are cleared only by a read outside one.
//
// The blocks' sums are also kept in the store (migrations.cpp, "Kept account sums"), with a mark
// that any write to the lines deletes: a connection's first call reads them from there when the
// mark is present, and a writer stores them again when it closes (a read writes nothing).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <tl/expected.hpp>

#include "statement.hpp"

namespace fin_db::detail {

// The connection's "PRAGMA data_version": it changes when another connection commits.
[[nodiscard]] tl::expected<std::int64_t, DbError> data_version(sqlite3* db);

class Balances {
 public:
  Balances() = default;
  Balances(const Balances&) = delete;
  Balances& operator=(const Balances&) = delete;

  // A line written or deleted on the connection (from its update hook).
  void line(std::int64_t id);

  // The exact sum of every account's lines, by account id; accounts without lines are absent.
  [[nodiscard]] tl::expected<std::unordered_map<std::int64_t, __int128>, DbError> sums(sqlite3* db);

  // For a writer's close: brings the sums up to date (adding them up when they are not kept in the
  // store) and stores them, unless the store's are known true already, in a small page cache, the
  // connection's last use. Failures are left: the next start adds them up.
  void keep(sqlite3* db);

 private:
  using Sums = std::unordered_map<std::int64_t, __int128>;  // by account

  // The store's kept sums, when marked true; false when absent or unreadable.
  bool load(sqlite3* db);
  // Stores the sums when this connection writes, is in no transaction, and no other connection
  // has committed since they were read.
  tl::expected<void, DbError> store(sqlite3* db);
  tl::expected<void, DbError> fill(sqlite3* db);
  static tl::expected<Sums, DbError> block_sums(sqlite3* db, std::int64_t block);

  bool filled_ = false;
  bool kept_ = false;  // the store's kept sums are known to be these
  std::int64_t data_version_ = 0;
  std::map<std::int64_t, Sums> blocks_;  // by block (line id / 1,024)
  std::set<std::int64_t> marked_;
};

}  // namespace fin_db::detail
