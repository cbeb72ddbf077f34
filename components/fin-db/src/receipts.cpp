// receipts.cpp: lines by amount and day, for receipt matching.
#include "fin_db/receipts.hpp"

#include "db_impl.hpp"
#include "ledger_rows.hpp"

namespace fin_db::receipts {

tl::expected<std::vector<ledger::Txn>, DbError> lines_between_amounts(
    const Db& db, std::int64_t low, std::int64_t high, std::optional<ledger::Day> first,
    std::optional<ledger::Day> last) {
  // "%Y-%m-%d" texts compare as the days do; no window reads every day. One amount, or a band
  // without a window, goes down the amount index; a band within a window reads those days.
  const auto from = first ? fin_core::day::format_day(*first) : std::string("0000-00-00");
  const auto to = last ? fin_core::day::format_day(*last) : std::string("9999-99-99");
  const char* where =
      low == high ? "WHERE t.cents = ?1 AND t.cents = ?2 AND t.day BETWEEN ?3 AND ?4 "
                    "ORDER BY t.day, t.id"
      : first && last
          ? "WHERE +t.cents BETWEEN ?1 AND ?2 AND t.day BETWEEN ?3 AND ?4 ORDER BY t.day, t.id"
          : "WHERE t.cents BETWEEN ?1 AND ?2 AND +t.day BETWEEN ?3 AND ?4 ORDER BY t.day, t.id";
  return detail::read_txns(detail::DbAccess::conn(db), where, low, high, from, to);
}

}  // namespace fin_db::receipts
