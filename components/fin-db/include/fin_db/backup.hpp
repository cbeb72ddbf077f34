// fin_db/backup.hpp: what the portable backup reads of the store beyond the books' own reads.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <tl/expected.hpp>

#include "fin_db/db.hpp"

namespace fin_db::backup {

// Every account's name by id, closed accounts included: lines of a closed account are written
// under its own name.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> all_account_names(
    const Db& db);

}  // namespace fin_db::backup
