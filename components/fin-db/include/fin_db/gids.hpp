// fin_db/gids.hpp: the tables whose rows carry household ids.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db::gids {

// The table's name when it is "account", "txn", "split" or "document"; otherwise Invalid
// "{} has no household ids". The answer views the store's own fixed text, never `name`, so it
// may be placed into SQL.
[[nodiscard]] tl::expected<std::string_view, DbError> table(std::string_view name);

}  // namespace fin_db::gids

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::gids {

// Tables are checked with fin_db::gids::table, whose refusal is passed on.

[[nodiscard]] tl::expected<std::optional<std::string>, DbError> gid_of(const Db& db,
                                                                       std::string_view table,
                                                                       std::int64_t id);
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> id_of_gid(const Db& db,
                                                                           std::string_view table,
                                                                           std::string_view gid);
// Whether the table holds any row at all.
[[nodiscard]] tl::expected<bool, DbError> holds_rows(const Db& db, std::string_view table);
// True when the row was created from a household partner's change.
[[nodiscard]] tl::expected<bool, DbError> sync_from_partner(const Db& db, std::string_view table,
                                                            std::string_view gid);

}  // namespace fin_db::gids
