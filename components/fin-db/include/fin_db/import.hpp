// fin_db/import.hpp: what a statement import hands back, and the existing lines it weighs as
// near duplicates.
#pragma once
#include <cstdint>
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

// An existing line, not from the bank feed, that a new row may duplicate.
struct Near {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string payee;
  bool operator==(const Near&) const = default;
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
// The line that `row` was stored as when it was the n-th (from 0) identical row of its batch.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> imported_id(
    const Db& db, const ledger::NewTxn& row, std::uint64_t n);

}  // namespace fin_db::imports
