// household_owners.cpp: the books' lines that an account's owner change would move.
#include "fin_db/household_owners.hpp"

#include "db_impl.hpp"
#include "fin_core/json.hpp"

namespace fin_db::household_owners {

tl::expected<std::optional<fin_core::day::Day>, DbError> first_unowned_in_months(
    const Db& db, std::int64_t account_id, std::span<const std::string> months) {
  // The months travel as one bound JSON list, never as SQL text.
  fin_core::json::Json list = fin_core::json::Json::array();
  for (const std::string& m : months) list.push_back(m);
  auto day = detail::query_text(detail::DbAccess::conn(db),
                                // Through the closed months' lines: the account's own index
                                // would walk every line of the account in day order.
                                "SELECT day FROM txn INDEXED BY txn_month "
                                "WHERE account_id=?1 AND owner IS NULL AND "
                                "month_key IN (SELECT value FROM json_each(?2)) "
                                "ORDER BY day, id LIMIT 1",
                                account_id, fin_core::json::write(list));
  if (!day) return tl::unexpected(day.error());
  if (!*day) return std::optional<fin_core::day::Day>();
  const auto parsed = fin_core::day::parse_day(**day);
  if (!parsed) return tl::unexpected(DbError::invalid("unreadable day " + **day));
  return parsed;
}

}  // namespace fin_db::household_owners
