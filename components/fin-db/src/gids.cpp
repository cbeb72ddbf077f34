// gids.cpp: translating between local row ids and household ids. The ids themselves are made
// inside the database by the schema's triggers, so every way of inserting a row gets one.
#include "fin_db/gids.hpp"

#include <array>
#include <string>

#include "db_impl.hpp"

namespace fin_db {

namespace gids {

// A table name cannot be bound as a parameter, so it has to be joined into the SQL text. Returning
// the entry of the fixed list, and not the caller's view, means only these four names get there,
// and the result stays valid after the caller's text is gone.
tl::expected<std::string_view, DbError> table(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kTables = {"account", "txn", "split",
                                                              "document"};
  for (const auto t : kTables) {
    if (t == name) return t;
  }
  return tl::unexpected(DbError::invalid(std::string(name) + " has no household ids"));
}

}  // namespace gids

// An unknown table is an error, while an id without a row is none; callers have to tell the two
// apart.
tl::expected<std::optional<std::string>, DbError> gids::gid_of(const Db& store,
                                                               std::string_view table,
                                                               std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto t, gids::table(table));
  return detail::query_text(detail::DbAccess::conn(store),
                            "SELECT gid FROM " + std::string(t) + " WHERE id = ?1", id);
}

tl::expected<std::optional<std::int64_t>, DbError> gids::id_of_gid(const Db& store,
                                                                   std::string_view table,
                                                                   std::string_view gid) {
  // The SQL below is built from t, the checked name, and not from the argument.
  MARLOW_ASSIGN_OR_RETURN(auto t, gids::table(table));
  return detail::query_i64(detail::DbAccess::conn(store),
                           "SELECT id FROM " + std::string(t) + " WHERE gid = ?1", gid);
}

// Stops at the first row found, so the cost does not grow with the table as a count would.
tl::expected<bool, DbError> gids::holds_rows(const Db& store, std::string_view table) {
  MARLOW_ASSIGN_OR_RETURN(auto t, gids::table(table));
  return detail::query_i64(detail::DbAccess::conn(store),
                           "SELECT 1 FROM " + std::string(t) + " LIMIT 1")
      .map([](const std::optional<std::int64_t>& found) { return found.has_value(); });
}

// Here the table name is a bound value compared with the tbl column, so it does not pass through
// gids::table: a name outside that list finds no row and gives false, not an error.
tl::expected<bool, DbError> gids::sync_from_partner(const Db& store, std::string_view table,
                                                    std::string_view gid) {
  return detail::query_i64(detail::DbAccess::conn(store),
                           "SELECT 1 FROM sync_origin WHERE tbl = ?1 AND gid = ?2", table, gid)
      .map([](const std::optional<std::int64_t>& found) { return found.has_value(); });
}

}  // namespace fin_db
