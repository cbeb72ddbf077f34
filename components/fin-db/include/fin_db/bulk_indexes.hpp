// fin_db/bulk_indexes.hpp: a large write of lines (a first exchange from a partner) that builds
// the line table's plain indexes once afterwards instead of row by row.
#pragma once
#include <cstddef>
#include <functional>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db {

class Db;

// Runs `write`, which adds about `adding` lines, inside the store's transaction; when they are at
// least twice the lines held, the line table's plain indexes are set aside meanwhile and made
// again before this returns. A failure of either takes the whole transaction back.
[[nodiscard]] tl::expected<void, DbError> with_bulk_indexes(
    Db& db, std::size_t adding, const std::function<tl::expected<void, DbError>()>& write);

// As with_bulk_indexes, for a partner's lines that `write` adds with the applying mark on, each
// with its household id. When the plain indexes step aside and the trash is empty, so do the
// line triggers that would change nothing for these lines; the kept account sums of the new
// lines' blocks are marked stale once after instead of per line. What is stored is the same
// either way.
[[nodiscard]] tl::expected<void, DbError> with_partner_lines(
    Db& db, std::size_t adding, const std::function<tl::expected<void, DbError>()>& write);

// Runs `write` with the page cache of every write of lines in it that sets the plain indexes
// aside kept within `kib`. For lines in day order, which reach the unique indexes at a few places
// only, more pages would only be held, never read again.
[[nodiscard]] tl::expected<void, DbError> with_aside_write_cache(
    Db& db, int kib, const std::function<tl::expected<void, DbError>()>& write);

}  // namespace fin_db
