// bulk_indexes.hpp: a large write of lines that builds the line table's plain indexes once
// afterwards instead of row by row.
#pragma once
#include <cstddef>
#include <functional>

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
// `partner_lines`: the lines are a partner's, each with its household id, written with the
// applying mark on; with the plain indexes, the line triggers such a write leaves without effect
// step aside (see with_partner_lines), and are made again from their stored text.
enum class Bulk { plain, partner_lines };
[[nodiscard]] tl::expected<void, DbError> with_bulk_indexes(
    sqlite3* db, std::size_t adding,
    const std::function<tl::expected<void, DbError>(bool aside)>& write, Bulk bulk = Bulk::plain);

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
