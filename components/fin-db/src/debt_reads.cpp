// debt_reads.cpp: see debt_reads.hpp. The store's LIKE ignores the case of ASCII letters only,
// as the rule asks, and only the matching lines leave the store.
#include "fin_db/debt_reads.hpp"

#include <algorithm>

#include "db_impl.hpp"

namespace fin_db::debt_reads {

tl::expected<std::int64_t, DbError> mortgage_paid(const Db& db, fin_core::day::Day first,
                                                  fin_core::day::Day last) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(
          detail::DbAccess::conn(db),
          "SELECT t.cents FROM txn t LEFT JOIN category c ON c.id=t.category_id "
          "WHERE t.day BETWEEN ?1 AND ?2 AND t.cents < 0 AND t.netted IS NOT 1 AND t.hidden = 0 "
          "AND (c.name LIKE 'mortgage' OR t.payee LIKE '%mortgage%')"));
  __int128 sum = 0;
  MARLOW_TRY(st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
                 .each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
                   sum -= row.i64(0);
                   return {};
                 }));
  return static_cast<std::int64_t>(std::min<__int128>(sum, INT64_MAX));
}

}  // namespace fin_db::debt_reads
