// bulk_indexes.cpp: the line table's plain indexes set aside while many lines are written.
#include "bulk_indexes.hpp"

#include "db_impl.hpp"
#include "fin_db/bulk_indexes.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace fin_db::detail {
namespace {

constexpr int kLeastWriteKiB = 8 * 1024;
constexpr int kRebuildKiB = 2 * 1024;
// The connection's bound on the cache of a write with the indexes aside, while one is set.
constexpr const char* kAsideCapName = "fin_db.aside_write_cap";

int aside_write_kib(sqlite3* db, std::size_t adding) {
  const int kib = std::max(kLeastWriteKiB, static_cast<int>(adding / 6));
  const auto* cap = static_cast<const int*>(sqlite3_get_clientdata(db, kAsideCapName));
  return cap != nullptr ? std::min(kib, *cap) : kib;
}

// The line table's indexes over every line that allow repeated values, and those of `unique`, by
// name with the text that made them (the engine keeps it without "IF NOT EXISTS").
tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> aside_indexes(
    sqlite3* db, std::span<const std::string_view> unique) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   db,
                   "SELECT m.name, m.sql FROM pragma_index_list('txn') AS l JOIN sqlite_master AS "
                   "m ON m.type = 'index' AND m.name = l.name WHERE l.\"unique\" = 0 AND "
                   "l.partial = 0 AND m.sql IS NOT NULL ORDER BY m.rowid"));
  std::vector<std::pair<std::string, std::string>> out;
  MARLOW_TRY(st.each([&](const Statement& row) { out.emplace_back(row.text(0), row.text(1)); }));
  MARLOW_ASSIGN_OR_RETURN(
      auto named, Statement::prepare(db,
                                     "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                     "AND tbl_name = 'txn' AND name = ?1 AND sql IS NOT NULL"));
  for (const std::string_view name : unique) {
    MARLOW_TRY(named.bind(name).each(
        [&](const Statement& row) { out.emplace_back(row.text(0), row.text(1)); }));
  }
  return out;
}

}  // namespace

AsideWriteCap::AsideWriteCap(sqlite3* db, int kib)
    : db_(db),
      before_(static_cast<const int*>(sqlite3_get_clientdata(db, kAsideCapName))),
      kib_(before_ != nullptr ? std::min(kib, *before_) : kib) {
  sqlite3_set_clientdata(db_, kAsideCapName, &kib_, nullptr);
}

AsideWriteCap::~AsideWriteCap() {
  sqlite3_set_clientdata(db_, kAsideCapName, const_cast<int*>(before_), nullptr);
}

tl::expected<void, DbError> with_bulk_indexes(
    sqlite3* db, std::size_t adding,
    const std::function<tl::expected<void, DbError>(bool aside)>& write,
    std::span<const std::string_view> unique_aside, std::string_view kept) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, Transaction::join(db));
  // Rebuilding reads and sorts every line, held and new, once per index; writing a new line into
  // a large index costs a few times that per line. A 100,000-line statement takes a quarter
  // longer with the rebuild into 100,000 lines, over twice as long into a million; a write of
  // at least twice the lines the books hold is where the rebuild pays.
  std::vector<std::pair<std::string, std::string>> aside;
  std::optional<std::int64_t> held;
  // Counting stops past half of `adding`, so a small write into large books costs no count of
  // every line.
  const std::size_t half = adding / 2;
  if (adding > 0) {
    MARLOW_ASSIGN_OR_RETURN(
        held,
        query_i64(
            db,
            fmt::format("SELECT count(*) FROM (SELECT 1 FROM txn LIMIT {})", half + 1).c_str()));
  }
  if (held && static_cast<std::size_t>(*held) <= half) {
    MARLOW_ASSIGN_OR_RETURN(aside, aside_indexes(db, unique_aside));
    std::erase_if(aside, [&](const auto& index) { return index.first == kept; });
    // The names and texts are the store's own schema, read from the file itself.
    for (const auto& [name, sql] : aside)
      MARLOW_TRY(exec(db, fmt::format("DROP INDEX \"{}\"", name).c_str()));
  }
  if (!aside.empty()) {
    // What is left to write a line into at a random place is the unique indexes, about a sixth
    // of a KiB a line.
    Transaction::limit_cache(db, aside_write_kib(db, adding));
  }
  MARLOW_TRY(write(!aside.empty()));
  // The rebuild reads the lines in order and writes each index in order: the pages still cached
  // would only sit beside the engine's sort, which holds every line of the index at once whatever
  // the cache, since temporary files are kept in memory (never unencrypted on disk). A 20 MB
  // statement peaks 12 MB lower with 2 MiB than with 8, in the same time.
  if (!aside.empty()) Transaction::limit_cache(db, kRebuildKiB);
  for (const auto& [name, sql] : aside) MARLOW_TRY(exec(db, sql.c_str()));
  return tx.commit();
}

}  // namespace fin_db::detail

namespace fin_db {

tl::expected<void, DbError> with_bulk_indexes(
    Db& db, std::size_t adding, const std::function<tl::expected<void, DbError>()>& write) {
  return detail::with_bulk_indexes(detail::DbAccess::conn(db), adding,
                                   [&](bool) { return write(); });
}

tl::expected<void, DbError> with_aside_write_cache(
    Db& db, int kib, const std::function<tl::expected<void, DbError>()>& write) {
  const detail::AsideWriteCap cap(detail::DbAccess::conn(db), kib);
  return write();
}

}  // namespace fin_db
