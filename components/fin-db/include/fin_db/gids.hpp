// fin_db/gids.hpp: the tables whose rows carry household ids.
#pragma once
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db::gids {

// The table's name when it is "account", "txn", "split" or "document"; otherwise Invalid
// "{} has no household ids". The answer views the store's own fixed text, never `name`, so it
// may be placed into SQL.
[[nodiscard]] tl::expected<std::string_view, DbError> table(std::string_view name);

}  // namespace fin_db::gids
