// row_maps.cpp: the non-template half of row_maps.hpp.
#include "row_maps.hpp"

#include <fmt/format.h>

namespace fin_db::detail {

std::string txn_sentence(std::int64_t id) {
  return fmt::format("transaction {}", id);
}
std::string account_sentence(std::int64_t id) {
  return fmt::format("account {}", id);
}

// `sql` gets no bound values, so it must be complete as written; repeated ids stay repeated, and
// no rows give an empty list, not an error.
tl::expected<std::vector<std::int64_t>, DbError> read_ids(sqlite3* db, std::string_view sql) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  std::vector<std::int64_t> out;
  // A failure midway returns the error alone, dropping the ids gathered so far.
  MARLOW_TRY(st.each([&](const Statement& row) { out.push_back(row.i64(0)); }));
  return out;
}

}  // namespace fin_db::detail
