// export_reads.cpp: the line read of txns_between, walked instead of gathered.
#include "fin_db/export_reads.hpp"

#include <string>

#include "db_impl.hpp"
#include "ledger_rows.hpp"

namespace fin_db::export_reads {

// Both days are included, and lines come in day order, then by id. Each line is handed over by
// move as it is read, while the statement is still open, so the whole range is never held in
// memory here.
tl::expected<void, DbError> each_line_between(const Db& db, fin_core::day::Day first,
                                              fin_core::day::Day last,
                                              const std::function<void(ledger::Txn&&)>& take) {
  MARLOW_ASSIGN_OR_RETURN(auto st, detail::Statement::prepare(
                                       detail::DbAccess::conn(db),
                                       std::string(detail::kTxnColumns) +
                                           "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id"));
  // "%Y-%m-%d" texts compare as the days do.
  return st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
      .each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
        // A row that cannot be turned into a line ends the walk with its error. Lines already
        // passed to take are not called back, so on an error the caller holds a partial result.
        MARLOW_ASSIGN_OR_RETURN(auto txn, detail::txn_at(row));
        take(std::move(txn));
        return {};
      });
}

// Both days are included here too; a first day after the last matches nothing and gives 0.
tl::expected<std::size_t, DbError> count_lines_between(const Db& db, fin_core::day::Day first,
                                                       fin_core::day::Day last) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, detail::Statement::prepare(detail::DbAccess::conn(db),
                                          "SELECT count(*) FROM txn WHERE day BETWEEN ?1 AND ?2"));
  // count(*) gives one row even when no line matches, so one() fits here, and a count is never
  // negative, so the cast keeps its value.
  return st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
      .one([](const detail::Statement& row) { return static_cast<std::size_t>(row.i64(0)); });
}

}  // namespace fin_db::export_reads
