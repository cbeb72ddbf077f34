// backup.cpp: the portable backup's own store reads.
#include "fin_db/backup.hpp"

#include "db_impl.hpp"
#include "row_maps.hpp"

namespace fin_db::backup {

tl::expected<std::map<std::int64_t, std::string>, DbError> all_account_names(const Db& db) {
  return detail::read_id_map(detail::DbAccess::conn(db), "SELECT id, name FROM account ORDER BY id",
                             [](const detail::Statement& row) { return row.text(1); });
}

}  // namespace fin_db::backup
