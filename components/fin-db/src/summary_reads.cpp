// summary_reads.cpp: see fin_db/summary_reads.hpp. Every read names only columns of the day-range
// index (txn_day_lines), so the engine walks that index alone.
#include "fin_db/summary_reads.hpp"

#include "db_impl.hpp"
#include "ledger_rows.hpp"

namespace fin_db::summary_reads {

using detail::Statement;

namespace {

std::string text(Day day) {
  return fin_core::day::format_day(day);
}

// Months counted from year 0, so that two months differ by their distance.
int month_number(Day day) {
  return fin_core::day::year_of(day) * 12 + static_cast<int>(fin_core::day::month_of(day)) - 1;
}

}  // namespace

tl::expected<std::set<std::int64_t>, DbError> accounts_with_lines(const Db& db,
                                                                  std::optional<Days> days) {
  // Each account looks for one line by txn_account (account, day), rather than the engine
  // walking every line for their accounts.
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(db),
                                  days ? "SELECT a.id FROM account a WHERE EXISTS (SELECT 1 FROM "
                                         "txn t WHERE t.account_id = a.id AND t.day BETWEEN ?1 "
                                         "AND ?2)"
                                       : "SELECT a.id FROM account a WHERE EXISTS (SELECT 1 FROM "
                                         "txn t WHERE t.account_id = a.id)"));
  if (days) st.bind(text(days->first), text(days->last));
  std::set<std::int64_t> out;
  MARLOW_TRY(st.each([&](const Statement& row) { out.insert(row.i64(0)); }));
  return out;
}

tl::expected<std::vector<MonthLine>, DbError> lines_between(const Db& db, Day first, Day last) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(db),
                         "SELECT t.account_id, t.day, t.cents, t.payee, c.id IS NOT NULL FROM txn "
                         "t INDEXED BY txn_day_lines LEFT JOIN category c ON c.id = t.category_id "
                         "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id"));
  std::vector<MonthLine> out;
  MARLOW_TRY(st.bind(text(first), text(last))
                 .each([&](const Statement& row) -> tl::expected<void, DbError> {
                   MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 1));
                   out.push_back({row.i64(0), day, row.i64(2), row.text(3), row.i64(4) != 0});
                   return {};
                 }));
  return out;
}

tl::expected<void, DbError> each_amount(
    const Db& db, Day first, Day last,
    const std::function<void(std::int64_t, Day, std::string_view, std::int64_t)>& visit) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(detail::DbAccess::conn(db),
                                             "SELECT account_id, day, payee, cents FROM txn "
                                             "INDEXED BY txn_day_lines WHERE day "
                                             "BETWEEN ?1 AND ?2"));
  return st.bind(text(first), text(last))
      .each([&](const Statement& row) -> tl::expected<void, DbError> {
        MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 1));
        visit(row.i64(0), day, row.text_view(2), row.i64(3));
        return {};
      });
}

tl::expected<MonthSums, DbError> month_sums(const Db& db, Day first, Day last) {
  MonthSums out;
  const int first_month = month_number(first);
  out.months.assign(static_cast<std::size_t>(std::max(0, month_number(last) - first_month + 1)), 0);
  // Every line's sum is what the account balances keep (balances.hpp); the lines before
  // `first` are that less the lines from `first` on, read here, so the years before the range are
  // never walked.
  MARLOW_ASSIGN_OR_RETURN(auto balances,
                          detail::DbAccess::impl(db).balances.sums(detail::DbAccess::conn(db)));
  for (const auto& [account, cents] : balances) out.before += cents;
  MARLOW_ASSIGN_OR_RETURN(auto window,
                          Statement::prepare(detail::DbAccess::conn(db),
                                             "SELECT day, cents FROM txn INDEXED BY txn_day_lines "
                                             "WHERE day >= ?1 ORDER BY day"));
  // Lines come by day, so a month's come together: each new month's text is read once.
  std::string month;
  __int128* into = nullptr;
  const std::string last_text = text(last);
  MARLOW_TRY(
      window.bind(text(first)).each([&](const Statement& row) -> tl::expected<void, DbError> {
        out.before -= row.i64(1);
        // "%Y-%m-%d" texts compare as the days do.
        const std::string_view day = row.text_view(0);
        if (day > last_text) return {};
        if (into == nullptr || day.substr(0, 7) != month) {
          MARLOW_ASSIGN_OR_RETURN(auto read, detail::day_at(row, 0));
          const int at = month_number(read) - first_month;
          if (at < 0 || at >= static_cast<int>(out.months.size())) return {};
          month = day.substr(0, 7);
          into = &out.months[static_cast<std::size_t>(at)];
        }
        *into += row.i64(1);
        return {};
      }));
  return out;
}

}  // namespace fin_db::summary_reads
