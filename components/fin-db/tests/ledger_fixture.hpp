// ledger_fixture.hpp: a store with lines written directly, each with the columns a case needs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/ledger.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {

inline fin_core::day::Day d(std::string_view text) {
  return *fin_core::day::parse_day(text);
}

class LedgerTest : public StoreTest {
 protected:
  // A line on `day` with its period keys; `category` empty means none. Its id.
  std::int64_t add(std::int64_t account_id, std::string_view day, std::int64_t cents,
                   std::string_view category = "", std::string_view payee = "SHOP") {
    const auto keys = ledger::PeriodKeys::of(d(day));
    std::optional<std::int64_t> category_id;
    if (!category.empty()) {
      auto id = fin_db::accounts::category_id(*db, category);
      EXPECT_TRUE(id) << id.error().text();
      category_id = id.value_or(0);
    }
    auto n = detail::run(
        raw(),
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
        "payee, category_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
        account_id, day, keys.week, keys.month, keys.quarter, keys.year, cents, payee, category_id);
    EXPECT_TRUE(n) << n.error().text();
    return last_id();
  }

  // Sets one column of a line with fixed test SQL ("UPDATE txn SET <set> WHERE id=?1").
  void set(std::int64_t txn_id, std::string_view set_sql) {
    auto n = detail::run(raw(), "UPDATE txn SET " + std::string(set_sql) + " WHERE id=?1", txn_id);
    ASSERT_TRUE(n) << n.error().text();
    ASSERT_EQ(*n, 1);
  }

  // The history entries of a line, oldest first, as "field before>after who".
  std::string history(std::int64_t txn_id) {
    return q(
        "SELECT field || ' ' || coalesce(before,'NULL') || '>' || coalesce(after,'NULL') || ' ' || "
        "who "
        "FROM txn_history WHERE txn_id=" +
        std::to_string(txn_id) + " AND field <> 'added' ORDER BY id");
  }
};

}  // namespace fin_db::testing
