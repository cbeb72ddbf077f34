// app_support_listing.cpp: what the transaction list and the smart rules read beyond the
// ledger's own queries: the lines of a range newest first, so a list capped at its newest rows
// stops early; the account names without the balance sums over every line; and the lines added
// since a smart-rule run and the highest line id, without reading the whole ledger.
#include <algorithm>
#include <string>

#include "db_impl.hpp"
#include "fin_db/listing.hpp"
#include "ledger_rows.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;

tl::expected<void, DbError> listing::each_txn_newest_first(
    const Db& store, ledger::Day first, ledger::Day last,
    const std::function<bool(ledger::Txn&&)>& visit, bool only_uncategorized) {
  // The day index holds the row id, so this walks it backwards with no sort. A categorised line
  // is skipped on its own category id, before its category is looked up; the plus keeps the
  // walk on the day index.
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  std::string(detail::kTxnColumns) +
                                      "WHERE t.day BETWEEN ?1 AND ?2 AND (?3 = 0 OR "
                                      "+t.category_id IS NULL) ORDER BY t.day DESC, t.id DESC"));
  st.bind(fin_core::day::format_day(first), fin_core::day::format_day(last),
          static_cast<std::int64_t>(only_uncategorized ? 1 : 0));
  for (;;) {
    MARLOW_ASSIGN_OR_RETURN(auto more, st.step());
    if (!more) return {};
    MARLOW_ASSIGN_OR_RETURN(auto txn, detail::txn_at(st));
    if (!visit(std::move(txn))) return {};
  }
}

tl::expected<ledger::LineFacts, DbError> listing::line_facts(const Db& store,
                                                             std::span<const std::int64_t> ids) {
  ledger::LineFacts out;
  if (ids.empty()) return out;
  std::string list = "[";
  for (const std::int64_t id : ids) {
    if (list.size() > 1) list += ',';
    list += std::to_string(id);
  }
  list += ']';
  // Each column tests what its reader's own query tests; the ids are looked up one by one.
  MARLOW_ASSIGN_OR_RETURN(
      auto lines,
      Statement::prepare(
          detail::DbAccess::conn(store),
          "SELECT id, note <> '' OR tags <> '', note, tags, netted = 1, refund = 1, side, side_by, "
          "owner, merchant, hidden <> 0, dedupe_key LIKE 'manual|%', private = 1 FROM txn "
          "WHERE id IN (SELECT value FROM json_each(?1))"));
  MARLOW_TRY(lines.bind(list).each([&](const Statement& row) -> tl::expected<void, DbError> {
    const std::int64_t id = row.i64(0);
    const auto yes = [&](int col) { return !row.is_null(col) && row.i64(col) != 0; };
    if (yes(1)) out.extras.emplace(id, ledger::NoteTags{row.text(2), row.text(3)});
    if (yes(4)) out.netted.insert(id);
    if (yes(5)) out.refunds.insert(id);
    if (!row.is_null(6)) {
      MARLOW_ASSIGN_OR_RETURN(auto side, sides::Side::parse(row.text(6)));
      out.sides.emplace(id, side);
      if (!row.is_null(7)) {
        MARLOW_ASSIGN_OR_RETURN(auto by, sides::SideBy::parse(row.text(7)));
        out.side_by.emplace(id, by);
      }
    }
    if (!row.is_null(8)) {
      MARLOW_ASSIGN_OR_RETURN(auto owner, owners::Owner::parse(row.text(8)));
      out.owners.emplace(id, std::move(owner));
    }
    if (!row.is_null(9)) out.merchants.emplace(id, row.text(9));
    if (yes(10)) out.hidden.insert(id);
    if (yes(11)) out.manual.insert(id);
    if (yes(12)) out.private_lines.insert(id);
    return {};
  }));

  MARLOW_ASSIGN_OR_RETURN(auto parts, detail::sided_splits(detail::DbAccess::conn(store), list));
  out.splits = std::move(parts);

  // Parts in the order of sided_splits (by part id); only lines with an owned part are kept. The
  // lines with one are found once, not again for each part: a line may have 2,000 parts.
  MARLOW_ASSIGN_OR_RETURN(
      auto owned,
      Statement::prepare(
          detail::DbAccess::conn(store),
          "SELECT s.txn_id, s.owner FROM split s WHERE s.txn_id IN (SELECT o.txn_id FROM split o "
          "WHERE o.txn_id IN (SELECT value FROM json_each(?1)) AND o.owner IS NOT NULL) "
          "ORDER BY s.id"));
  MARLOW_TRY(owned.bind(list).each([&](const Statement& row) -> tl::expected<void, DbError> {
    auto& of_line = out.part_owners[row.i64(0)];
    if (row.is_null(1)) {
      of_line.emplace_back();
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(auto owner, owners::Owner::parse(row.text(1)));
    of_line.emplace_back(std::move(owner));
    return {};
  }));
  return out;
}

tl::expected<std::map<std::int64_t, std::string>, DbError> listing::account_names(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, name FROM account WHERE closed=0 ORDER BY id",
                             [](const Statement& row) { return row.text(1); });
}

tl::expected<std::vector<ledger::Txn>, DbError> listing::txns_after(const Db& store,
                                                                    std::int64_t after_id,
                                                                    ledger::Day first,
                                                                    ledger::Day last) {
  // Along the row ids above `after_id`, usually a few lines (the "+" keeps the day index out),
  // then into day order here.
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(store),
                         std::string(detail::kTxnColumns) +
                             "WHERE t.id > ?1 AND +t.day BETWEEN ?2 AND ?3 ORDER BY t.id"));
  std::vector<ledger::Txn> out;
  MARLOW_TRY(st.bind(after_id, fin_core::day::format_day(first), fin_core::day::format_day(last))
                 .each([&](const Statement& row) -> tl::expected<void, DbError> {
                   MARLOW_ASSIGN_OR_RETURN(auto txn, detail::txn_at(row));
                   out.push_back(std::move(txn));
                   return {};
                 }));
  std::stable_sort(out.begin(), out.end(),
                   [](const ledger::Txn& a, const ledger::Txn& b) { return a.day < b.day; });
  return out;
}

tl::expected<std::int64_t, DbError> listing::highest_txn_id(const Db& store, ledger::Day first,
                                                            ledger::Day last) {
  // Down the row ids: the first line in range is the answer, usually the very first.
  MARLOW_ASSIGN_OR_RETURN(
      auto top,
      detail::query_i64(detail::DbAccess::conn(store),
                        "SELECT id FROM txn WHERE +day BETWEEN ?1 AND ?2 ORDER BY id DESC LIMIT 1",
                        fin_core::day::format_day(first), fin_core::day::format_day(last)));
  return top.value_or(0);
}

tl::expected<std::int64_t, DbError> listing::balance_through(const Db& store,
                                                             ledger::AccountId account,
                                                             ledger::Day day) {
  MARLOW_ASSIGN_OR_RETURN(
      auto balance,
      detail::query_i64(
          detail::DbAccess::conn(store),
          "SELECT held_sum(v) FROM (SELECT opening_cents AS v FROM account WHERE "
          "id = ?1 UNION ALL SELECT cents FROM txn WHERE account_id = ?1 AND day <= ?2)",
          account.value, fin_core::day::format_day(day)));
  return balance.value_or(0);
}

}  // namespace fin_db
