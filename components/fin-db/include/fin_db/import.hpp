// fin_db/import.hpp: storing a statement's rows without doubling a line, and what it hands back.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::ledger {

// The outcome of one batch: rows stored as new lines, and every other row (same key, taken over a
// hand-entered line, near duplicate, or ignored by the store). added + skipped is the row count.
struct Imported {
  std::uint64_t added = 0;
  std::uint64_t skipped = 0;
  bool operator==(const Imported&) const = default;
};

}  // namespace fin_db::ledger

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::imports {

// Stores one statement's rows (of one or more accounts) without doubling a line: a row whose
// key exists, that a hand-entered line stands for (taken over), or that an existing line
// duplicates is skipped. Creates missing categories by name as expense ones and records the
// day span per account. All or nothing.
[[nodiscard]] tl::expected<ledger::Imported, DbError> import_batch(
    Db& db, std::span<const ledger::NewTxn> rows);
// The same for a statement handed over in parts, so that its rows are never all held at once:
// `each` gives every row to `take` in file order, part by part, and is asked to do so several
// times, giving the same rows each time (their categories only when `categories` is true, the
// others passes reading none). The pass with categories comes last, once: the rows are not asked
// for again after it, so their holder may let them go then. A failure of `each` or of any part
// takes back everything.
using Part = std::function<tl::expected<void, DbError>(std::span<const ledger::NewTxn>)>;
using Rows = std::function<tl::expected<void, DbError>(const Part& take, bool categories)>;
// With Cache::Bounded, for a statement whose size matters more than its speed, a write with the
// line indexes set aside holds the page cache to 8 MiB, writes each part's rows by day and leaves
// the widest of those indexes in place instead of sorting every line to make it again.
enum class Cache { Usual, Bounded };
[[nodiscard]] tl::expected<ledger::Imported, DbError> import_parts(Db& db, const Rows& each,
                                                                   Cache cache = Cache::Usual);
// The line that `row` was stored as when it was the n-th (from 0) identical row of its batch.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> imported_id(
    const Db& db, const ledger::NewTxn& row, std::uint64_t n);

}  // namespace fin_db::imports
