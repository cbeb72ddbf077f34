// bulk_indexes.hpp: a large write of lines that builds the line table's plain indexes once
// afterwards instead of row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "statement.hpp"

namespace fin_db::detail {

// Runs `write`, which adds about `adding` lines, inside the connection's transaction (joined, or
// begun here). When they are at least twice as many as the lines held, the line table's indexes
// that neither keep a value unique nor hold only some lines are dropped first and made again from
// their own stored text before this returns: one sort of every line instead of a write into each
// index at a random place per line. `write` learns whether they are set aside, so that it can
// order its lines for the structures that stay; it must not need the ones set aside. The unique
// indexes stay and keep refusing what they refuse. A failure of `write` or of the rebuild takes
// back the whole transaction, the dropped indexes with it. An AsideWriteCap alive meanwhile holds
// the page cache of the write with the indexes aside to its bound.
struct BulkWrite {
  // Unique indexes of the line table that the write is known to keep unique (its lines repeat no
  // value of them, neither among themselves nor of a line held): set aside with the plain ones
  // and made again the same way, the rebuild still refusing a repeat.
  std::span<const std::string_view> unique_aside = {};
  // An index left in place: its rebuild would cost more memory than its write.
  std::string_view kept = {};
  // Line triggers the write is known to leave without effect: set aside with the indexes and
  // made again from their stored text. The kept sums' trigger ("txn_block_unkept_ins") among
  // them has its effect done once, for the blocks of the lines added; the history's "added"
  // trigger has it done by the write itself (added_aside).
  std::span<const std::string_view> idle_triggers = {};
  // The transaction's page cache is left as it is through the write and the rebuild. The small
  // caches that keep a statement's peak low would only spill the pages of a write whose whole
  // batch is held in memory anyway, and leave what follows it reading the lines through 2 MiB.
  bool own_cache = false;
};
[[nodiscard]] tl::expected<void, DbError> with_bulk_indexes(
    sqlite3* db, std::size_t adding,
    const std::function<tl::expected<void, DbError>(bool aside)>& write, BulkWrite how = {});

// Whether the line history's "added" trigger is set aside on `db` for a partner's write: each
// line that write adds then has its entry written by record_added, right after its insert.
[[nodiscard]] bool added_aside(sqlite3* db);
// The "added" entries of the lines of ids `first` to `last`, as the trigger writes them; an error
// unless every one of them is a line.
[[nodiscard]] tl::expected<void, DbError> record_added(sqlite3* db, std::int64_t first,
                                                       std::int64_t last);

// While alive, a write with the indexes aside on `db` keeps its page cache within `kib`, or
// within the bound already set where that is smaller; the bound before comes back when it goes.
class AsideWriteCap {
 public:
  AsideWriteCap(sqlite3* db, int kib);
  ~AsideWriteCap();
  AsideWriteCap(const AsideWriteCap&) = delete;
  AsideWriteCap& operator=(const AsideWriteCap&) = delete;

 private:
  sqlite3* db_;
  const int* before_;
  int kib_;
};

}  // namespace fin_db::detail
