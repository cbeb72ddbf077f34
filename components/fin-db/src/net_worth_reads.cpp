// net_worth_reads.cpp: every line's amount and counting facts in one pass, and every opening.
#include "fin_db/net_worth_reads.hpp"

#include <algorithm>

#include "db_impl.hpp"
#include "ledger_rows.hpp"
#include "row_maps.hpp"

namespace fin_db::net_worth_reads {

tl::expected<std::vector<LineAmount>, DbError> all_lines(const Db& db) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(
          detail::DbAccess::conn(db),
          "SELECT t.id, t.account_id, t.day, t.cents, c.name, t.side, t.netted, t.refund, t.hidden "
          "FROM txn t LEFT JOIN category c ON c.id=t.category_id"));
  std::vector<LineAmount> out;
  // Ids are handed out in order, so the largest is about the count; it saves regrowing a
  // million lines.
  if (auto top =
          detail::Statement::prepare(detail::DbAccess::conn(db), "SELECT MAX(id) FROM txn")) {
    (void)top->each([&](const detail::Statement& row) {
      if (!row.is_null(0) && row.i64(0) > 0)
        out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(row.i64(0), 1 << 24)));
    });
  }
  MARLOW_TRY(st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto day, detail::day_at(row, 2));
    std::optional<sides::Side> side;
    if (!row.is_null(5)) {
      MARLOW_ASSIGN_OR_RETURN(auto read, sides::Side::parse(row.text(5)));
      side = read;
    }
    out.push_back(LineAmount{row.i64(0), row.i64(1), day, row.i64(3), row.opt_text(4), side,
                             row.i64(6) != 0, row.i64(7) != 0, row.i64(8) != 0});
    return {};
  }));
  // Read in id order and sorted here: walking the day index would visit the table out of order.
  // Lines mostly arrive in day order, and then there is nothing to sort.
  const auto by_day = [](const LineAmount& a, const LineAmount& b) { return a.day < b.day; };
  if (!std::is_sorted(out.begin(), out.end(), by_day))
    std::stable_sort(out.begin(), out.end(), by_day);
  return out;
}

tl::expected<std::vector<AccountFacts>, DbError> open_accounts(const Db& db) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      detail::Statement::prepare(
          detail::DbAccess::conn(db),
          "SELECT id, name, kind, opening_cents, side FROM account WHERE closed=0 ORDER BY id"));
  std::vector<AccountFacts> out;
  MARLOW_TRY(st.each([&](const detail::Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto side, sides::Side::parse(row.text(4)));
    out.push_back(AccountFacts{row.i64(0), row.text(1), row.text(2), row.i64(3), side});
    return {};
  }));
  return out;
}

tl::expected<std::map<std::int64_t, Opening>, DbError> all_openings(const Db& db) {
  return detail::read_id_map(detail::DbAccess::conn(db),
                             "SELECT id, opening_cents, closed FROM account",
                             [](const detail::Statement& row) {
                               return Opening{row.i64(1), row.i64(2) != 0};
                             });
}

}  // namespace fin_db::net_worth_reads
