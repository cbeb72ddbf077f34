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
  // Category names are few: looked up here rather than joined line by line, so that the walk
  // reads the day index alone (it holds every column asked for).
  MARLOW_ASSIGN_OR_RETURN(
      auto categories,
      detail::read_id_map(conn, "SELECT id, name FROM category",
                          [](const detail::Statement& row) { return row.text(1); }));
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(conn,
                                 "SELECT t.day, t.cents, t.payee, t.category_id, "
                                 "t.account_id, t.side, "
                                 "t.netted=1 OR t.refund=1 OR t.hidden<>0 "
                                 "FROM txn t WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id"));
  Lines out;
  std::unordered_map<std::string_view, std::string_view> kept;
  const auto keep = [&](std::string_view text) {
    if (const auto at = kept.find(text); at != kept.end()) return at->second;
    const std::string_view stored = out.texts.emplace_back(text);
    kept.emplace(stored, stored);
    return stored;
  };
  std::map<std::int64_t, std::string_view> category_names;
  for (const auto& [id, name] : categories) category_names.emplace(id, keep(name));
  // "%Y-%m-%d" texts compare as the days do.
  MARLOW_TRY(st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
                 .each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
                   MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 0));
                   sides::Side side;
                   if (!row.is_null(5)) {
                     MARLOW_ASSIGN_OR_RETURN(auto own, sides::Side::parse(row.text_view(5)));
                     side = own;
                   } else if (const auto acc = account_sides.find(row.i64(4));
                              acc != account_sides.end()) {
                     side = acc->second;
                   }
                   fin_ledger::recurring::Occurrence o;
                   o.day = day;
                   o.cents = row.i64(1);
                   o.payee = keep(row.text_view(2));
                   if (!row.is_null(3))
                     if (const auto c = category_names.find(row.i64(3)); c != category_names.end())
                       o.category = c->second;
                   o.side = side.text();
                   o.left_out = row.i64(6) != 0;
                   out.lines.push_back(o);
                   return {};
                 }));
  return out;  // moved: the texts stay where the views point
}

}  // namespace fin_db::recurring_reads
