// balances.hpp: the sums of each account's lines that `accounts::accounts` answers, kept between
// calls so that a call adds up only what changed since the last one.
//
// The lines are summed per block of 1,024 line ids. The engine tells of the lines written or
// deleted on this connection (its update hook), which marks each one's block; a marked block is
// added up again from its own lines (at most 1,024 of them). A commit by another connection
// (seen in PRAGMA data_version) drops everything. Inside a transaction a marked block is added
// up for the answer but stays marked, so a rollback (which the hook does not report) never
// leaves a figure of lines that are gone; marks are cleared only by a read outside one. The hook
// misses a line a REPLACE takes away and the old id of a line whose id changes; the program
// writes neither, and a commit of the writer puts its figures right after one (`committed`).
//
// The blocks' sums are also kept in the store (migrations.cpp, "Kept account sums"): a block's
// sums stand for its lines while its row in account_block_kept is there, and any write that
// changes what its lines add up to deletes that row in the same transaction, whoever writes. The
// writer stores the sums of every block not kept inside each transaction that changed lines,
// just before its commit (`committing`), so every commit a reader may read holds the sums of its
// own lines: what a call adds up after a commit is the kept sums, plus the lines of the few blocks
// no writer stored (lines written outside a transaction, or by a program that keeps no sums),
// never every line.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "statement.hpp"

namespace fin_db::detail {

// The connection's "PRAGMA data_version": it changes when another connection commits.
[[nodiscard]] tl::expected<std::int64_t, DbError> data_version(sqlite3* db);

class Balances final : public CommitWatch {
 public:
  Balances() = default;
  Balances(const Balances&) = delete;
  Balances& operator=(const Balances&) = delete;

  // A line written or deleted on the connection (from its update hook).
  void line(std::int64_t id);

  // The exact sum of every account's lines, by account id; accounts without lines are absent.
  // Read in one read transaction of its own when the connection is in none.
  [[nodiscard]] tl::expected<std::unordered_map<std::int64_t, __int128>, DbError> sums(sqlite3* db);

  // For a writer's close: stores the sums of every block not kept in the store yet, in a small
  // page cache, the connection's last use. Failures are left: the next start adds them up.
  void keep(sqlite3* db);

  // The writer's commits (Transaction::commit): stores the sums of every block not kept, when
  // this connection changed lines or another one committed since the last look, inside the
  // transaction that is about to commit; once it committed, this connection's figures of those
  // blocks are the ones stored.
  void committing(sqlite3* db) override;
  void committed() override;

 private:
  using Sums = std::unordered_map<std::int64_t, __int128>;  // by account
  using Blocks = std::map<std::int64_t, Sums>;              // by block (line id / 1,024)

  // The blocks the store keeps, in order, with their sums in `sums` when it is given.
  static tl::expected<std::vector<std::int64_t>, DbError> kept_blocks(sqlite3* db, Blocks* sums);
  // Adds into `into` the lines of every block not in `kept` (in order); all lines when it is
  // empty.
  static tl::expected<void, DbError> add_unkept(sqlite3* db, const std::vector<std::int64_t>& kept,
                                                Blocks& into);
  static tl::expected<Sums, DbError> block_sums(sqlite3* db, std::int64_t block);
  tl::expected<void, DbError> fill(sqlite3* db);
  // Stores the sums of every block not kept, and keeps them in `stored_`.
  tl::expected<void, DbError> store(sqlite3* db);

  bool filled_ = false;
  std::int64_t data_version_ = 0;
  Blocks blocks_;
  std::set<std::int64_t> marked_;
  // The blocks this connection changed since the store last kept them, and the data version at
  // which every other block was last seen kept (none: never looked).
  std::set<std::int64_t> unstored_;
  std::optional<std::int64_t> looked_at_;
  // The data version at which `committing` stored, and what it stored, for `committed`; none
  // when it stored nothing.
  std::optional<std::int64_t> storing_at_;
  Blocks stored_;
};

}  // namespace fin_db::detail
