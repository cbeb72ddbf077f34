// ledger_txns.cpp: reading ledger lines and their per-line maps, and the period keys of a day.
#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/lines.hpp"
#include "ledger_rows.hpp"
#include "quoted.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;
using ledger::Day;
using ledger::Txn;

namespace ledger {

// The keys come back by position as week, month, quarter, year. The insert and take_over in
// manual.cpp store all four beside the day, so a line whose day moves needs every key computed
// again.
PeriodKeys PeriodKeys::of(Day day) {
  return {PeriodKey::containing(Grain::Week, day).to_string(),
          PeriodKey::containing(Grain::Month, day).to_string(),
          PeriodKey::containing(Grain::Quarter, day).to_string(),
          PeriodKey::containing(Grain::Year, day).to_string()};
}

}  // namespace ledger

namespace detail {

// Text that does not parse as a day becomes an error quoting that text, so one bad row fails the
// whole read instead of being skipped.
tl::expected<Day, DbError> day_at(const Statement& row, int col) {
  const std::string text = row.text(col);
  if (auto day = fin_core::day::parse_day(text)) return *day;
  return tl::unexpected(
      DbError::sqlite(fmt::format("stored day {} is not a date", detail::quoted(text))));
}

// Columns are taken by position, with the day at 2, cents at 3 and the two nullable texts at 6 and
// 7. A query whose rows end up here must select them in this order.
tl::expected<Txn, DbError> txn_at(const Statement& row) {
  MARLOW_ASSIGN_OR_RETURN(auto day, day_at(row, 2));
  return Txn{
      row.i64(0),      row.i64(1),     day, ledger::Money(row.i64(3)), row.text(4), row.text(5),
      row.opt_text(6), row.opt_text(7)};
}

}  // namespace detail

using detail::read_txns;

// Both ends are included, and a first day after the last gives an empty list. The id settles the
// order of lines that share a day, so repeated reads agree.
tl::expected<std::vector<Txn>, DbError> lines::txns_between(const Db& store, Day first, Day last) {
  // "%Y-%m-%d" texts compare as the days do.
  return read_txns(detail::DbAccess::conn(store),
                   "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id",
                   fin_core::day::format_day(first), fin_core::day::format_day(last));
}

tl::expected<Txn, DbError> lines::get_txn(const Db& store, std::int64_t txn_id) {
  MARLOW_ASSIGN_OR_RETURN(auto found,
                          read_txns(detail::DbAccess::conn(store), "WHERE t.id=?1", txn_id));
  // The read itself succeeds with no rows for an unknown id. That is turned into a not-found error
  // here, so front() is only reached when a line exists.
  if (found.empty()) return tl::unexpected(DbError::not_found(detail::txn_sentence(txn_id)));
  return std::move(found.front());
}

tl::expected<std::vector<Txn>, DbError> lines::uncategorized_txns(const Db& store) {
  return read_txns(detail::DbAccess::conn(store),
                   "WHERE t.category_id IS NULL ORDER BY t.day, t.id");
}

tl::expected<std::optional<Day>, DbError> lines::first_txn_day(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store), "SELECT min(day) FROM txn"));
  std::optional<Day> first;
  MARLOW_TRY(st.each([&](const Statement& row) -> tl::expected<void, DbError> {
    // min() over an empty table still yields one row, holding NULL. Without this test that NULL
    // would go to day_at as if it were a stored day; with it, a store without lines gives an empty
    // optional and no error.
    if (row.is_null(0)) return {};
    MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 0));
    first = day;
    return {};
  }));
  return first;
}

// Lines with neither flag set are left out to keep the map small, so a missing id means both are
// false.
tl::expected<std::map<std::int64_t, ledger::TxnFlags>, DbError> lines::txn_flags(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, netted, refund FROM txn WHERE netted <> 0 OR refund <> 0",
                             [](const Statement& row) {
                               return ledger::TxnFlags{row.i64(1) != 0, row.i64(2) != 0};
                             });
}

// A line is listed when either text is filled: one with a note and no tags appears with empty
// tags. A missing id means both are empty.
tl::expected<std::map<std::int64_t, ledger::NoteTags>, DbError> lines::txn_extras(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, note, tags FROM txn WHERE note <> '' OR tags <> ''",
                             [](const Statement& row) {
                               return ledger::NoteTags{row.text(1), row.text(2)};
                             });
}

tl::expected<std::map<std::int64_t, std::string>, DbError> lines::txn_merchants(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, merchant FROM txn WHERE merchant IS NOT NULL",
                             [](const Statement& row) { return row.text(1); });
}

}  // namespace fin_db
