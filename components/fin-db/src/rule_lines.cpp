// rule_lines.cpp: see fin_db/rule_lines.hpp.
#include "fin_db/rule_lines.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "db_impl.hpp"
#include "ledger_rows.hpp"

namespace fin_db::rule_lines {

namespace {

using detail::Statement;

// kTxnColumns' columns first, so that txn_at reads them.
constexpr std::string_view kColumns =
    "SELECT t.id, t.account_id, t.day, t.cents, t.payee, t.memo, c.name, t.stream, t.note, "
    "t.tags, t.merchant, t.side, t.owner, t.hidden, t.netted, "
    "EXISTS(SELECT 1 FROM split s WHERE s.txn_id=t.id) "
    "FROM txn t LEFT JOIN category c ON c.id=t.category_id ";

std::string id_list(std::span<const std::int64_t> ids) {
  return fmt::format("[{}]", fmt::join(ids, ","));
}

template <class... Args>
tl::expected<std::vector<RuleLine>, DbError> read(const Db& db, std::string_view where,
                                                  const Args&... args) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(db),
                                                      std::string(kColumns) + std::string(where)));
  std::vector<RuleLine> out;
  MARLOW_TRY(st.bind(args...).each([&](const Statement& row) -> tl::expected<void, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto txn, detail::txn_at(row));
    RuleLine r;
    r.line = std::move(txn);
    r.note = row.text(8);
    r.tags = row.text(9);
    r.merchant = row.opt_text(10);
    if (!row.is_null(11)) {
      MARLOW_ASSIGN_OR_RETURN(auto side, sides::Side::parse(row.text(11)));
      r.side = side;
    }
    if (!row.is_null(12)) {
      MARLOW_ASSIGN_OR_RETURN(auto owner, owners::Owner::parse(row.text(12)));
      r.owner = std::move(owner);
    }
    r.hidden = row.i64(13) != 0;
    r.netted = row.i64(14) == 1;
    r.split = row.i64(15) != 0;
    out.push_back(std::move(r));
    return {};
  }));
  return out;
}

// Read along the ids (an ordered read would go down the day index through every line), then
// put in day order.
tl::expected<std::vector<RuleLine>, DbError> by_day(
    tl::expected<std::vector<RuleLine>, DbError>&& read) {
  if (read)
    std::stable_sort(read->begin(), read->end(),
                     [](const RuleLine& a, const RuleLine& b) { return a.line.day < b.line.day; });
  return std::move(read);
}

}  // namespace

tl::expected<std::vector<RuleLine>, DbError> after(const Db& db, const Days& days,
                                                   std::int64_t after_id) {
  // "%Y-%m-%d" texts compare as the days do.
  const auto first = fin_core::day::format_day(days.first);
  const auto last = fin_core::day::format_day(days.last);
  if (after_id <= 0)
    return read(db, "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day, t.id", first, last);
  return by_day(read(db, "WHERE t.id > ?3 AND +t.day BETWEEN ?1 AND ?2 ORDER BY t.id", first, last,
                     after_id));
}

tl::expected<std::vector<RuleLine>, DbError> of(const Db& db, const Days& days,
                                                std::span<const std::int64_t> ids) {
  return by_day(read(db,
                     "WHERE t.id IN (SELECT value FROM json_each(?3)) AND +t.day BETWEEN ?1 AND ?2 "
                     "ORDER BY t.id",
                     fin_core::day::format_day(days.first), fin_core::day::format_day(days.last),
                     id_list(ids)));
}

tl::expected<std::vector<std::int64_t>, DbError> payee_lines(
    const Db& db, const std::function<bool(std::string_view)>& passes) {
  return detail::DbAccess::impl(db).payees.ids(db, passes);
}

tl::expected<std::vector<std::int64_t>, DbError> within(const Db& db, const Filter& filter) {
  // Each test keeps a superset of the lines the rule's own test passes; sizes are compared
  // without abs(), which fails on the smallest amount. Without an order the read goes down an
  // index that holds the columns, never through the whole rows.
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(db),
                         "SELECT id FROM txn "
                         "WHERE (?1 = '[]' OR account_id IN (SELECT value FROM json_each(?1))) "
                         "AND (?2 = 0 OR (?2 > 0 AND cents > 0) OR (?2 < 0 AND cents < 0)) "
                         "AND (?3 <= 0 OR cents >= ?3 OR cents <= -?3) "
                         "AND (?4 < 0 OR cents BETWEEN -?4 AND ?4)"));
  std::vector<std::int64_t> out;
  MARLOW_TRY(st.bind(id_list(filter.accounts), std::int64_t{filter.direction},
                     filter.min_size.value_or(0), filter.max_size.value_or(-1))
                 .each([&](const Statement& row) { out.push_back(row.i64(0)); }));
  return out;
}

}  // namespace fin_db::rule_lines
