// bulk_indexes.cpp: the line table's plain indexes set aside while many lines are written.
#include "bulk_indexes.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace fin_db::detail {
namespace {

// Rebuilding sorts every line once per index; writing into an index costs a few times a sorted
// entry per line. Past this share of new lines to held ones the rebuild costs less.
constexpr std::size_t kHeldPerAdded = 2;

// The line table's indexes over every line that allow repeated values, by name with the text
// that made them (the engine keeps it without "IF NOT EXISTS").
tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> plain_indexes(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   db,
                   "SELECT m.name, m.sql FROM pragma_index_list('txn') AS l JOIN sqlite_master AS "
                   "m ON m.type = 'index' AND m.name = l.name WHERE l.\"unique\" = 0 AND "
                   "l.partial = 0 AND m.sql IS NOT NULL ORDER BY m.rowid"));
  std::vector<std::pair<std::string, std::string>> out;
  MARLOW_TRY(st.each([&](const Statement& row) { out.emplace_back(row.text(0), row.text(1)); }));
  return out;
}

}  // namespace

tl::expected<void, DbError> with_bulk_indexes(
    sqlite3* db, std::size_t adding,
    const std::function<tl::expected<void, DbError>(bool aside)>& write) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, Transaction::join(db));
  MARLOW_ASSIGN_OR_RETURN(auto held, query_i64(db, "SELECT count(*) FROM txn"));
  std::vector<std::pair<std::string, std::string>> aside;
  if (adding > 0 && static_cast<std::size_t>(held.value_or(0)) <= adding * kHeldPerAdded) {
    MARLOW_ASSIGN_OR_RETURN(aside, plain_indexes(db));
    // The names and texts are the store's own schema, read from the file itself.
    for (const auto& [name, sql] : aside)
      MARLOW_TRY(exec(db, fmt::format("DROP INDEX \"{}\"", name).c_str()));
  }
  MARLOW_TRY(write(!aside.empty()));
  for (const auto& [name, sql] : aside) MARLOW_TRY(exec(db, sql.c_str()));
  return tx.commit();
}

}  // namespace fin_db::detail
