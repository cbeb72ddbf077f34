// app_support_listing.cpp: what the transaction list and the smart rules read beyond the
// ledger's own queries: the lines of a range newest first, so a list capped at its newest rows
// stops early; the account names without the balance sums over every line; and the lines added
// since a smart-rule run and the highest line id, without reading the whole ledger.
#include <algorithm>

#include "db_impl.hpp"
#include "ledger_rows.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;

tl::expected<void, DbError> Db::each_txn_newest_first(
    ledger::Day first, ledger::Day last, const std::function<bool(ledger::Txn&&)>& visit) const {
  // The day index holds the row id, so this walks it backwards with no sort.
  auto st = Statement::prepare(conn(),
                               std::string(detail::kTxnColumns) +
                                   "WHERE t.day BETWEEN ?1 AND ?2 ORDER BY t.day DESC, t.id DESC");
  if (!st) return tl::unexpected(st.error());
  st->bind(fin_core::day::format_day(first), fin_core::day::format_day(last));
  for (;;) {
    auto more = st->step();
    if (!more) return tl::unexpected(more.error());
    if (!*more) return {};
    auto txn = detail::txn_at(*st);
    if (!txn) return tl::unexpected(txn.error());
    if (!visit(std::move(*txn))) return {};
  }
}

tl::expected<std::map<std::int64_t, std::string>, DbError> Db::account_names() const {
  return detail::read_id_map(conn(), "SELECT id, name FROM account WHERE closed=0 ORDER BY id",
                             [](const Statement& row) { return row.text(1); });
}

tl::expected<std::vector<ledger::Txn>, DbError> Db::txns_after(std::int64_t after_id,
                                                               ledger::Day first,
                                                               ledger::Day last) const {
  // Along the row ids above `after_id`, usually a few lines (the "+" keeps the day index out),
  // then into day order here.
  auto st =
      Statement::prepare(conn(), std::string(detail::kTxnColumns) +
                                     "WHERE t.id > ?1 AND +t.day BETWEEN ?2 AND ?3 ORDER BY t.id");
  if (!st) return tl::unexpected(st.error());
  std::vector<ledger::Txn> out;
  auto walked =
      st->bind(after_id, fin_core::day::format_day(first), fin_core::day::format_day(last))
          .each([&](const Statement& row) -> tl::expected<void, DbError> {
            auto txn = detail::txn_at(row);
            if (!txn) return tl::unexpected(txn.error());
            out.push_back(std::move(*txn));
            return {};
          });
  if (!walked) return tl::unexpected(walked.error());
  std::stable_sort(out.begin(), out.end(),
                   [](const ledger::Txn& a, const ledger::Txn& b) { return a.day < b.day; });
  return out;
}

tl::expected<std::int64_t, DbError> Db::highest_txn_id(ledger::Day first, ledger::Day last) const {
  // Down the row ids: the first line in range is the answer, usually the very first.
  auto top = detail::query_i64(
      conn(), "SELECT id FROM txn WHERE +day BETWEEN ?1 AND ?2 ORDER BY id DESC LIMIT 1",
      fin_core::day::format_day(first), fin_core::day::format_day(last));
  if (!top) return tl::unexpected(top.error());
  return top->value_or(0);
}

}  // namespace fin_db
