// recurring_reads.cpp: one pass over a range of lines; the few account sides are read apart, and
// the texts that repeat from line to line are kept once. The kept search of recurring_kept.hpp
// reads the lines written since it last looked by id.
#include "fin_db/recurring_reads.hpp"

#include <map>
#include <string_view>
#include <unordered_map>

#include "db_impl.hpp"
#include "fin_db/line_changes.hpp"
#include "ledger_rows.hpp"
#include "recurring_kept.hpp"
#include "row_maps.hpp"

namespace fin_db::recurring_reads {

namespace {

namespace lr = fin_ledger::recurring;

constexpr std::string_view kColumns =
    "SELECT t.day, t.cents, t.payee, t.category_id, t.account_id, t.side, "
    "t.netted=1 OR t.refund=1 OR t.hidden<>0, t.id FROM txn t ";

// Reads rows of kColumns into `out`, keeping each distinct text once.
class Reader {
 public:
  static tl::expected<Reader, DbError> open(sqlite3* conn, Lines& out) {
    Reader r(out);
    MARLOW_ASSIGN_OR_RETURN(
        r.account_sides_,
        detail::read_id_map(conn, "SELECT id, side FROM account", [](const detail::Statement& row) {
          return sides::Side::parse(row.text(1));
        }));
    // Category names are few: looked up here rather than joined line by line, so that the walk
    // reads the day index alone (it holds every column asked for).
    MARLOW_ASSIGN_OR_RETURN(
        auto categories,
        detail::read_id_map(conn, "SELECT id, name FROM category",
                            [](const detail::Statement& row) { return row.text(1); }));
    for (const auto& [id, name] : categories) r.category_names_.emplace(id, r.keep(name));
    return r;
  }

  tl::expected<void, DbError> row(const detail::Statement& row) {
    MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 0));
    sides::Side side;
    if (!row.is_null(5)) {
      MARLOW_ASSIGN_OR_RETURN(auto own, sides::Side::parse(row.text_view(5)));
      side = own;
    } else if (const auto acc = account_sides_.find(row.i64(4)); acc != account_sides_.end()) {
      side = acc->second;
    }
    lr::Occurrence o;
    o.day = day;
    o.cents = row.i64(1);
    o.payee = keep(row.text_view(2));
    if (!row.is_null(3))
      if (const auto c = category_names_.find(row.i64(3)); c != category_names_.end())
        o.category = c->second;
    o.side = side.text();
    o.left_out = row.i64(6) != 0;
    out_->lines.push_back(o);
    out_->ids.push_back(row.i64(7));
    return {};
  }

 private:
  explicit Reader(Lines& out) : out_(&out) {}

  std::string_view keep(std::string_view text) {
    if (const auto at = kept_.find(text); at != kept_.end()) return at->second;
    const std::string_view stored = out_->texts.emplace_back(text);
    kept_.emplace(stored, stored);
    return stored;
  }

  Lines* out_;
  std::map<std::int64_t, sides::Side> account_sides_;
  std::map<std::int64_t, std::string_view> category_names_;
  std::unordered_map<std::string_view, std::string_view> kept_;
};

}  // namespace

tl::expected<Lines, DbError> lines_between(const Db& db, fin_core::day::Day first,
                                           fin_core::day::Day last) {
  sqlite3* conn = detail::DbAccess::conn(db);
  Lines out;
  MARLOW_ASSIGN_OR_RETURN(auto reader, Reader::open(conn, out));
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(
          conn, std::string(kColumns) + "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id"));
  // "%Y-%m-%d" texts compare as the days do.
  MARLOW_TRY(st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last))
                 .each([&](const detail::Statement& row) { return reader.row(row); }));
  return out;  // moved: the texts stay where the views point
}

tl::expected<Lines, DbError> lines_of(const Db& db, std::span<const std::int64_t> ids) {
  sqlite3* conn = detail::DbAccess::conn(db);
  Lines out;
  MARLOW_ASSIGN_OR_RETURN(auto reader, Reader::open(conn, out));
  MARLOW_ASSIGN_OR_RETURN(
      auto st, detail::Statement::prepare(conn, std::string(kColumns) + "WHERE t.id = ?1"));
  for (const std::int64_t id : ids) {
    MARLOW_TRY(st.bind(id).each([&](const detail::Statement& row) { return reader.row(row); }));
  }
  return out;
}

tl::expected<std::vector<Recurring>, DbError> found_between(const Db& db, fin_core::day::Day first,
                                                            fin_core::day::Day last) {
  return detail::DbAccess::impl(db).recurring.found(db, first, last);
}

}  // namespace fin_db::recurring_reads
