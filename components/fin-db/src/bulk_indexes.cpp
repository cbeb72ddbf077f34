// bulk_indexes.cpp: txn's secondary indexes set aside for a bulk load and built again after it.
#include "fin_db/bulk_indexes.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db_impl.hpp"

namespace fin_db::bulk_indexes {

namespace {

// A name of the schema as an SQL identifier.
std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

tl::expected<std::int64_t, DbError> line_count(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::query_i64(detail::DbAccess::conn(store), "SELECT count(*) FROM txn"));
  return n.value_or(0);
}

tl::expected<void, DbError> with_txn_indexes_rebuilt(
    Db& store, const std::function<tl::expected<void, DbError>()>& load) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Joined rather than nested: a savepoint held over a bulk write makes each later page write
  // dearer than the last. A failure still takes the whole transaction back.
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::join(db));
  // (name, the statement that made it) of every index of txn that is not unique.
  std::vector<std::pair<std::string, std::string>> indexes;
  {
    MARLOW_ASSIGN_OR_RETURN(
        auto st, detail::Statement::prepare(
                     db,
                     "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND "
                     "tbl_name = 'txn' AND sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%' "
                     "ORDER BY name"));
    MARLOW_TRY(
        st.each([&](const detail::Statement& s) { indexes.emplace_back(s.text(0), s.text(1)); }));
  }
  for (const auto& [name, _] : indexes)
    MARLOW_TRY(detail::exec(db, ("DROP INDEX " + identifier(name)).c_str()));
  MARLOW_TRY(load());
  for (const auto& [_, sql] : indexes) MARLOW_TRY(detail::exec(db, sql.c_str()));
  return tx.commit();
}

}  // namespace fin_db::bulk_indexes
