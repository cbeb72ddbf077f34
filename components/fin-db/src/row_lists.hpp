// row_lists.hpp: a query's rows read into a list, for the store's own files.
#pragma once
#include <string_view>
#include <type_traits>
#include <vector>

#include <tl/expected.hpp>

#include "statement.hpp"

namespace fin_db::detail {

// Runs `sql` with `args` and answers `read(row)` of every row, in the engine's order.
template <class Read, class... Args>
[[nodiscard]] auto read_list(sqlite3* db, std::string_view sql, Read&& read, const Args&... args)
    -> tl::expected<std::vector<std::invoke_result_t<Read&, const Statement&>>, DbError> {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  std::vector<std::invoke_result_t<Read&, const Statement&>> out;
  MARLOW_TRY(st.bind(args...).each([&](const Statement& row) { out.push_back(read(row)); }));
  return out;
}

}  // namespace fin_db::detail
