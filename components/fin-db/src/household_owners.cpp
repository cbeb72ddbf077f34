// household_owners.cpp: the books' lines that an account's owner change would move.
#include "fin_db/household_owners.hpp"

#include <algorithm>
#include <vector>

#include "db_impl.hpp"

namespace fin_db::household_owners {

tl::expected<std::optional<fin_core::day::Day>, DbError> first_unowned_in_months(
    const Db& db, std::int64_t account_id, std::span<const std::string> months) {
  std::vector<fin_core::day::Day> firsts;
  for (const std::string& m : months)
    if (const auto first = fin_core::day::parse_month(m)) firsts.push_back(*first);
  std::sort(firsts.begin(), firsts.end());
  // Month by month through the day index: the account's own index would walk every line of the
  // account in day order.
  for (const fin_core::day::Day first : firsts) {
    MARLOW_ASSIGN_OR_RETURN(
        auto day,
        detail::query_text(detail::DbAccess::conn(db),
                           "SELECT day FROM txn INDEXED BY txn_day "
                           "WHERE day BETWEEN ?2 AND ?3 AND account_id=?1 AND owner IS NULL "
                           "ORDER BY day, id LIMIT 1",
                           account_id, fin_core::day::format_day(first),
                           fin_core::day::format_day(fin_core::day::month_end(first))));
    if (!day) continue;
    const auto parsed = fin_core::day::parse_day(*day);
    if (!parsed) return tl::unexpected(DbError::invalid("unreadable day " + *day));
    return parsed;
  }
  return std::optional<fin_core::day::Day>();
}

}  // namespace fin_db::household_owners
