// marking_reads.cpp: the markers' lines of a range of days in one pass over the day index.
#include "fin_db/marking_reads.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "db_impl.hpp"
#include "ledger_rows.hpp"

namespace fin_db::marking_reads {

namespace {

// The columns of MarkLine, read by mark_line.
constexpr std::string_view kMarkColumns =
    "SELECT t.id, t.account_id, t.day, t.cents, t.payee, c.name, t.netted, t.refund, t.side, "
    "t.side_by FROM txn t LEFT JOIN category c ON c.id=t.category_id ";

// The indexes follow the order of kMarkColumns, so the two must change together. The category name
// comes through a left join and is empty for a line without a category. A day or side that does
// not parse is returned as an error.
tl::expected<MarkLine, DbError> mark_line(const detail::Statement& row) {
  MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 2));
  MarkLine line{
      row.i64(0),      row.i64(1),      day,          row.i64(3), row.text(4), row.opt_text(5),
      row.i64(6) == 1, row.i64(7) == 1, std::nullopt, false};
  // A line with no stored side keeps an empty side and a false side_by_mark, whatever side_by
  // holds. The flag is true only when both columns are filled.
  if (!row.is_null(8)) {
    MARLOW_ASSIGN_OR_RETURN(auto side, sides::Side::parse(row.text(8)));
    line.side = side;
    line.side_by_mark = !row.is_null(9);
  }
  return line;
}

// Runs a statement built on kMarkColumns whose values are already bound. Each line is handed over
// as it is read, so when a later row fails, the visitor has already seen the lines before it and
// the caller must be ready to discard that work.
tl::expected<void, DbError> each_mark_line(detail::Statement& st,
                                           const std::function<void(MarkLine&&)>& visit) {
  return st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto line, mark_line(row));
    visit(std::move(line));
    return {};
  });
}

}  // namespace

tl::expected<void, DbError> each_line(const Db& db, const Range& range,
                                      const std::function<void(MarkLine&&)>& visit) {
  // "%Y-%m-%d" texts compare as the days do. One account's lines come in day order from its
  // own index.
  std::string sql = std::string(kMarkColumns) + "WHERE t.day BETWEEN ?1 AND ?2";
  // The third parameter exists in the text only when an account is given, which is why the binding
  // below has two forms: the number of bound values has to match the query.
  if (range.account) sql += " AND t.account_id = ?3";
  sql += " ORDER BY t.day, t.id";
  MARLOW_ASSIGN_OR_RETURN(auto st, detail::Statement::prepare(detail::DbAccess::conn(db), sql));
  const std::string first = fin_core::day::format_day(range.first);
  const std::string last = fin_core::day::format_day(range.last);
  if (range.account) {
    st.bind(first, last, *range.account);
  } else {
    st.bind(first, last);
  }
  return each_mark_line(st, visit);
}

tl::expected<std::vector<MarkLine>, DbError> lines_of(const Db& db,
                                                      std::span<const std::int64_t> ids) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, detail::Statement::prepare(detail::DbAccess::conn(db),
                                          std::string(kMarkColumns) + "WHERE t.id = ?1"));
  std::vector<MarkLine> out;
  for (const std::int64_t id : ids) {
    st.bind(id);
    MARLOW_TRY(each_mark_line(st, [&](MarkLine&& line) { out.push_back(std::move(line)); }));
  }
  return out;
}

// The amount is compared with its sign, so asking for -1250 does not find a line of 1250.
tl::expected<std::vector<MarkLine>, DbError> lines_of_amount(const Db& db, std::int64_t account,
                                                             std::int64_t cents) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          detail::Statement::prepare(
                              detail::DbAccess::conn(db),
                              std::string(kMarkColumns) +
                                  "WHERE t.account_id = ?1 AND t.cents = ?2 ORDER BY t.day, t.id"));
  st.bind(account, cents);
  std::vector<MarkLine> out;
  MARLOW_TRY(each_mark_line(st, [&](MarkLine&& line) { out.push_back(std::move(line)); }));
  return out;
}

// Closed accounts are left out here, while account_ids below lists them too.
tl::expected<std::vector<AccountKind>, DbError> open_account_kinds(const Db& db) {
  MARLOW_ASSIGN_OR_RETURN(auto st, detail::Statement::prepare(
                                       detail::DbAccess::conn(db),
                                       "SELECT id, kind FROM account WHERE closed=0 ORDER BY id"));
  std::vector<AccountKind> out;
  MARLOW_TRY(st.each([&](const detail::Statement& row) {
    out.push_back({row.i64(0), row.text(1)});
  }));
  return out;
}

tl::expected<std::vector<std::int64_t>, DbError> account_ids(const Db& db) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(detail::DbAccess::conn(db), "SELECT id FROM account ORDER BY id"));
  std::vector<std::int64_t> out;
  MARLOW_TRY(st.each([&](const detail::Statement& row) { out.push_back(row.i64(0)); }));
  return out;
}

// Collects what each_line visits, in the same order. On an error the lines gathered so far are
// dropped and only the error is returned.
tl::expected<std::vector<MarkLine>, DbError> lines_between(const Db& db, const Range& range) {
  std::vector<MarkLine> out;
  MARLOW_TRY(each_line(db, range, [&](MarkLine&& line) { out.push_back(std::move(line)); }));
  return out;
}

namespace {

// The columns of TransferLine, all held by the wide day index (with "+" the category test
// leaves the choice of index alone).
constexpr std::string_view kTransferColumns =
    "SELECT id, account_id, day, cents, payee, netted, refund FROM txn "
    "WHERE +category_id IS NULL AND ";

// The payee is read as a view of the row's text, which SQLite keeps only until the statement moves
// on. A visitor that needs it after its call returns has to copy it.
tl::expected<void, DbError> each_transfer_row(detail::Statement& st, const TransferVisit& visit) {
  return st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 2));
    visit({row.i64(0), row.i64(1), day, row.i64(3), row.text_view(4), row.i64(5) == 1,
           row.i64(6) == 1});
    return {};
  });
}

// The text in `where` follows directly after an AND, so it must start with a condition; it may end
// with an ORDER BY. Its parameters start at ?1, as the shared columns use none.
tl::expected<detail::Statement, DbError> transfer_query(const Db& db, std::string_view where) {
  return detail::Statement::prepare(detail::DbAccess::conn(db),
                                    std::string(kTransferColumns) + std::string(where));
}

}  // namespace

tl::expected<void, DbError> each_uncategorised(const Db& db, fin_core::day::Day first,
                                               fin_core::day::Day last,
                                               const TransferVisit& visit) {
  MARLOW_ASSIGN_OR_RETURN(auto st, transfer_query(db, "day BETWEEN ?1 AND ?2 ORDER BY day, id"));
  st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last));
  return each_transfer_row(st, visit);
}

// The bound is exclusive: with 40, reading starts at the first id above 40. Lines come in id
// order, not day order, so a visitor cannot rely on rising days here as it can with
// each_uncategorised.
tl::expected<void, DbError> each_uncategorised_after(const Db& db, std::int64_t newest_before,
                                                     const TransferVisit& visit) {
  MARLOW_ASSIGN_OR_RETURN(auto st, transfer_query(db, "id > ?1 ORDER BY id"));
  st.bind(newest_before);
  return each_transfer_row(st, visit);
}

tl::expected<void, DbError> each_uncategorised_of(const Db& db, fin_core::day::Day first,
                                                  fin_core::day::Day last,
                                                  std::span<const std::int64_t> amounts,
                                                  const TransferVisit& visit) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, transfer_query(db, "cents = ?1 AND day BETWEEN ?2 AND ?3 ORDER BY day, id"));
  const std::string from = fin_core::day::format_day(first);
  const std::string to = fin_core::day::format_day(last);
  // Each amount is a separate run of the statement, so days rise only within one amount and start
  // over with the next. An amount listed twice has its lines visited twice, and an empty list
  // visits nothing.
  for (const std::int64_t cents : amounts) {
    st.bind(cents, from, to);
    MARLOW_TRY(each_transfer_row(st, visit));
  }
  return {};
}

// Gives one entry per line with a positive amount, so a day with two such lines appears twice.
// Zero amounts do not count.
tl::expected<std::vector<fin_core::day::Day>, DbError> money_in_days(const Db& db,
                                                                     std::int64_t account,
                                                                     fin_core::day::Day first,
                                                                     fin_core::day::Day last) {
  // The "+" keeps the engine on the account's amounts rather than on its days.
  MARLOW_ASSIGN_OR_RETURN(
      auto st, detail::Statement::prepare(
                   detail::DbAccess::conn(db),
                   "SELECT day FROM txn WHERE account_id = ?1 AND cents > 0 AND +day BETWEEN ?2 "
                   "AND ?3"));
  st.bind(account, fin_core::day::format_day(first), fin_core::day::format_day(last));
  std::vector<fin_core::day::Day> out;
  MARLOW_TRY(st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 0));
    out.push_back(day);
    return {};
  }));
  // The query asks for no order, since it is steered to the amounts and not the days, so the
  // rising order of the result is made here.
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each account that has lines with ids above `newest_before` the earliest and latest day
// among those lines. New lines on 2024-05-02, 2024-04-28 and 2024-05-20 give the span 2024-04-28
// to 2024-05-20, both ends included.
tl::expected<std::vector<AddedSpan>, DbError> added_spans(const Db& db,
                                                          std::int64_t newest_before) {
  MARLOW_ASSIGN_OR_RETURN(auto st, detail::Statement::prepare(
                                       detail::DbAccess::conn(db),
                                       // Grouped on "+account_id", so that the read goes
                                       // down the ids from the first new one rather than
                                       // through every line of the account index.
                                       "SELECT account_id, min(day), max(day) FROM txn "
                                       "WHERE id > ?1 GROUP BY +account_id ORDER BY account_id"));
  st.bind(newest_before);
  std::vector<AddedSpan> out;
  // Grouping yields no row for an account without new lines, so nothing new means an empty list.
  // That is why no NULL test is needed here, unlike a min() over the whole table.
  MARLOW_TRY(st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto first, detail::day_at(row, 1));
    MARLOW_ASSIGN_OR_RETURN(auto last, detail::day_at(row, 2));
    out.push_back({row.i64(0), first, last});
    return {};
  }));
  return out;
}

}  // namespace fin_db::marking_reads
