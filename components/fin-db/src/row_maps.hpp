// row_maps.hpp: the shapes most ledger reads and writes share: per-row maps and id lists read
// from one query, and single-row updates that must find their row.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <tl/expected.hpp>

#include "statement.hpp"

namespace fin_db::detail {

// "transaction {id}": the sentence of a line that is not there.
std::string txn_sentence(std::int64_t id);
// "account {id}".
std::string account_sentence(std::int64_t id);

template <class R>
struct Unwrap {
  using type = R;
};
template <class T>
struct Unwrap<tl::expected<T, DbError>> {
  using type = T;
};

// Runs `sql`, whose first column is a row id, and maps each id to `read(row)`; `read` answers
// the value or tl::expected of it, whose error fails the whole read.
template <class Read, class... Args>
[[nodiscard]] auto read_id_map(sqlite3* db, std::string_view sql, Read&& read,
                               const Args&... args) {
  using R = std::invoke_result_t<Read&, const Statement&>;
  using T = typename Unwrap<R>::type;
  using Map = std::map<std::int64_t, T>;
  auto st = Statement::prepare(db, sql);
  if (!st) return tl::expected<Map, DbError>(tl::unexpected(st.error()));
  Map out;
  auto walked = st->bind(args...).each([&](const Statement& row) -> tl::expected<void, DbError> {
    if constexpr (std::is_same_v<T, R>) {
      out.insert_or_assign(row.i64(0), read(row));
    } else {
      MARLOW_ASSIGN_OR_RETURN(auto value, read(row));
      out.insert_or_assign(row.i64(0), std::move(value));
    }
    return {};
  });
  if (!walked) return tl::expected<Map, DbError>(tl::unexpected(walked.error()));
  return tl::expected<Map, DbError>(std::move(out));
}

// The ids of the first column, in the engine's row order.
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> read_ids(sqlite3* db,
                                                                        std::string_view sql);

// Runs an UPDATE of one row; `missing` is the error when it matched none.
template <class... Args>
[[nodiscard]] tl::expected<void, DbError> update_row(sqlite3* db, const DbError& missing,
                                                     std::string_view sql, const Args&... args) {
  MARLOW_ASSIGN_OR_RETURN(auto changed, run(db, sql, args...));
  if (changed == 0) return tl::unexpected(missing);
  return {};
}

}  // namespace fin_db::detail
