// ledger_rows.hpp: reading ledger lines from query rows, for the store's own files.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace fin_db::detail {

// The columns every line query selects, in the order of `ledger::Txn`; continue with WHERE.
inline constexpr std::string_view kTxnColumns =
    "SELECT t.id, t.account_id, t.day, t.cents, t.payee, t.memo, c.name, t.stream "
    "FROM txn t LEFT JOIN category c ON c.id=t.category_id ";

// A stored day; a text that is not a "%Y-%m-%d" date is a database error.
[[nodiscard]] tl::expected<ledger::Day, DbError> day_at(const Statement& row, int col);

// One row of a query that starts with kTxnColumns.
[[nodiscard]] tl::expected<ledger::Txn, DbError> txn_at(const Statement& row);

// The lines kTxnColumns followed by `where` selects, with its parameters.
template <class... Args>
tl::expected<std::vector<ledger::Txn>, DbError> read_txns(sqlite3* db, std::string_view where,
                                                          const Args&... args) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(db, std::string(kTxnColumns) + std::string(where)));
  std::vector<ledger::Txn> out;
  MARLOW_TRY(st.bind(args...).each([&](const Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto txn, txn_at(row));
    out.push_back(std::move(txn));
    return {};
  }));
  return out;
}

// The split parts with their sides by line, in the order written: of every line, or of the lines
// whose ids the JSON array `ids` lists.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<ledger::SidedSplit>>, DbError>
sided_splits(sqlite3* db, std::optional<std::string_view> ids);

}  // namespace fin_db::detail
