// recurring_reads.cpp: one pass over a range of lines; the few account sides are read apart, and
// the texts that repeat from line to line are kept once.
#include "fin_db/recurring_reads.hpp"

#include <map>
#include <string_view>
#include <unordered_map>

#include "db_impl.hpp"
#include "ledger_rows.hpp"
#include "row_maps.hpp"

namespace fin_db::recurring_reads {

tl::expected<Lines, DbError> lines_between(const Db& db, fin_core::day::Day first,
                                           fin_core::day::Day last) {
  sqlite3* conn = detail::DbAccess::conn(db);
  MARLOW_ASSIGN_OR_RETURN(
      auto account_sides,
      detail::read_id_map(conn, "SELECT id, side FROM account", [](const detail::Statement& row) {
        return sides::Side::parse(row.text(1));
      }));
  auto st =
      detail::Statement::prepare(conn,
                                 "SELECT t.day, t.cents, t.payee, c.name, t.account_id, t.side, "
                                 "t.netted=1 OR t.refund=1 OR t.hidden<>0 "
                                 "FROM txn t LEFT JOIN category c ON c.id=t.category_id "
                                 "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id");
  if (!st) return tl::unexpected(st.error());
  Lines out;
  std::unordered_map<std::string_view, std::string_view> kept;
  const auto keep = [&](std::string_view text) {
    if (const auto at = kept.find(text); at != kept.end()) return at->second;
    const std::string_view stored = out.texts.emplace_back(text);
    kept.emplace(stored, stored);
    return stored;
  };
  // "%Y-%m-%d" texts compare as the days do.
  MARLOW_TRY(st->bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
                 .each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
                   auto day = detail::day_at(row, 0);
                   if (!day) return tl::unexpected(day.error());
                   sides::Side side;
                   if (!row.is_null(5)) {
                     auto own = sides::Side::parse(row.text_view(5));
                     if (!own) return tl::unexpected(own.error());
                     side = *own;
                   } else if (const auto acc = account_sides.find(row.i64(4));
                              acc != account_sides.end()) {
                     side = acc->second;
                   }
                   fin_ledger::recurring::Occurrence o;
                   o.day = *day;
                   o.cents = row.i64(1);
                   o.payee = keep(row.text_view(2));
                   if (!row.is_null(3)) o.category = keep(row.text_view(3));
                   o.side = side.text();
                   o.left_out = row.i64(6) != 0;
                   out.lines.push_back(o);
                   return {};
                 }));
  return out;  // moved: the texts stay where the views point
}

}  // namespace fin_db::recurring_reads
