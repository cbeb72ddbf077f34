// manual.cpp: lines entered by hand, and how a statement row or a bank-feed line takes one over
// instead of doubling it.
#include <fmt/format.h>

#include <algorithm>

#include "db_impl.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/manual.hpp"
#include "manual_lines.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;
using ledger::Day;

namespace detail {

Day shift_within_calendar(Day day, int days) {
  static const Day first = *fin_core::day::make_day(0, 1, 1);
  static const Day last = *fin_core::day::make_day(9999, 12, 31);
  return std::clamp(day + std::chrono::days(days), first, last);
}

}  // namespace detail

namespace manual {

std::atomic<std::uint64_t> key_sequence{0};

std::string new_key(std::chrono::system_clock::time_point now) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const std::uint64_t seq = key_sequence.fetch_add(1);
  return fmt::format("manual|{}|{}", std::max<std::int64_t>(ns, 0), seq);
}

tl::expected<std::optional<std::int64_t>, DbError> find_manual(sqlite3* db,
                                                               ledger::AccountId account,
                                                               std::int64_t cents, Day day) {
  // The partial index of hand-entered lines (made at opening) keeps this fast however many lines
  // the books hold; without statistics the planner would take the wider txn_account instead.
  return detail::query_i64(db,
                           "SELECT id FROM txn INDEXED BY txn_manual WHERE account_id = ?1 AND "
                           "cents = ?2 AND dedupe_key LIKE "
                           "'manual|%' AND day BETWEEN ?3 AND ?4 "
                           "ORDER BY abs(julianday(day) - julianday(?5)), id LIMIT 1",
                           account.value, cents,
                           fin_core::day::format_day(detail::shift_within_calendar(day, -5)),
                           fin_core::day::format_day(detail::shift_within_calendar(day, 5)),
                           fin_core::day::format_day(day));
}

tl::expected<void, DbError> take_over(sqlite3* db, std::int64_t id, Day day, std::string_view payee,
                                      std::string_view memo, std::string_view key) {
  const auto keys = ledger::PeriodKeys::of(day);
  MARLOW_TRY(
      detail::run(db,
                  "UPDATE txn SET day = ?2, week_key = ?3, month_key = ?4, quarter_key = ?5, "
                  "year_key = ?6, payee = ?7, memo = CASE WHEN memo = '' THEN ?8 ELSE memo END, "
                  "dedupe_key = ?9 WHERE id = ?1",
                  id, fin_core::day::format_day(day), keys.week, keys.month, keys.quarter,
                  keys.year, payee, memo, key));
  return {};
}

}  // namespace manual

tl::expected<std::int64_t, DbError> manual::add_manual_txn(Db& store, const ledger::NewTxn& row) {
  sqlite3* db = detail::DbAccess::conn(store);
  std::optional<std::int64_t> category;
  if (row.category) {
    MARLOW_ASSIGN_OR_RETURN(auto id, accounts::category_id(store, *row.category));
    category = id;
  }
  const auto keys = ledger::PeriodKeys::of(row.day);
  MARLOW_ASSIGN_OR_RETURN(
      auto n,
      detail::run(
          db,
          "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
          "payee, memo, category_id, stream, dedupe_key) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
          row.account_id.value, fin_core::day::format_day(row.day), keys.week, keys.month,
          keys.quarter, keys.year, row.cents, row.payee, row.memo, category, row.stream,
          manual::new_key(std::chrono::system_clock::now())));
  // A fresh key cannot be in the trash, so the guard never ignores this insert; say so if it did.
  if (n != 1) return tl::unexpected(detail::no_rows());
  return sqlite3_last_insert_rowid(db);
}

tl::expected<std::vector<std::int64_t>, DbError> manual::manual_ids(const Db& store) {
  return detail::read_ids(
      detail::DbAccess::conn(store),
      "SELECT id FROM txn INDEXED BY txn_manual WHERE dedupe_key LIKE 'manual|%' ORDER BY id");
}

}  // namespace fin_db
