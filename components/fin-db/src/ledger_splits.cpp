// ledger_splits.cpp: the split parts of lines. Whether parts add up to their line is the
// caller's concern; the store writes what it is given. Parts are always read in id order, the
// order they were written in.
#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/splits.hpp"
#include "ledger_rows.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;
using ledger::Money;
using ledger::SidedSplit;
using ledger::Split;

tl::expected<std::vector<Split>, DbError> splits::splits_of(const Db& store, std::int64_t txn_id) {
  auto st = Statement::prepare(
      detail::DbAccess::conn(store),
      "SELECT c.name, s.cents FROM split s JOIN category c ON c.id = s.category_id "
      "WHERE s.txn_id = ?1 ORDER BY s.id");
  if (!st) return tl::unexpected(st.error());
  std::vector<Split> out;
  auto walked = st->bind(txn_id).each([&](const Statement& row) { out.push_back({row.text(0), Money(row.i64(1))}); });
  if (!walked) return tl::unexpected(walked.error());
  return out;
}

tl::expected<std::map<std::int64_t, std::vector<Split>>, DbError> splits::all_splits(
    const Db& store) {
  auto st = Statement::prepare(
      detail::DbAccess::conn(store),
      "SELECT s.txn_id, c.name, s.cents FROM split s JOIN category c ON c.id=s.category_id "
      "ORDER BY s.id");
  if (!st) return tl::unexpected(st.error());
  std::map<std::int64_t, std::vector<Split>> out;
  auto walked = st->each([&](const Statement& row) { out[row.i64(0)].push_back({row.text(1), Money(row.i64(2))}); });
  if (!walked) return tl::unexpected(walked.error());
  return out;
}

tl::expected<std::map<std::int64_t, std::vector<SidedSplit>>, DbError> detail::sided_splits(
    sqlite3* db, std::optional<std::string_view> ids) {
  auto st = Statement::prepare(
      db, ids ? "SELECT s.txn_id, c.name, s.cents, s.side FROM split s "
                "JOIN category c ON c.id=s.category_id "
                "WHERE s.txn_id IN (SELECT value FROM json_each(?1)) ORDER BY s.id"
              : "SELECT s.txn_id, c.name, s.cents, s.side FROM split s "
                "JOIN category c ON c.id=s.category_id ORDER BY s.id");
  if (!st) return tl::unexpected(st.error());
  if (ids) st->bind(*ids);
  std::map<std::int64_t, std::vector<SidedSplit>> out;
  auto walked = st->each([&](const Statement& row) -> tl::expected<void, DbError> {
    std::optional<sides::Side> side;
    if (!row.is_null(3)) {
      auto parsed = sides::Side::parse(row.text(3));
      if (!parsed) return tl::unexpected(parsed.error());
      side = *parsed;
    }
    out[row.i64(0)].push_back({row.text(1), Money(row.i64(2)), side});
    return {};
  });
  if (!walked) return tl::unexpected(walked.error());
  return out;
}

tl::expected<std::map<std::int64_t, std::vector<SidedSplit>>, DbError> splits::all_sided_splits(
    const Db& store) {
  return detail::sided_splits(detail::DbAccess::conn(store), std::nullopt);
}

tl::expected<void, DbError> splits::set_sided_splits(Db& store, std::int64_t txn_id,
                                                     std::span<const SidedSplit> parts) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Categories made for the parts roll back with them.
  auto tx = detail::Transaction::begin(db);
  if (!tx) return tl::unexpected(tx.error());
  if (auto r = detail::run(db, "DELETE FROM split WHERE txn_id=?1", txn_id); !r) return tl::unexpected(r.error());
  auto insert = Statement::prepare(db, "INSERT INTO split(txn_id, category_id, cents, side) VALUES (?1,?2,?3,?4)");
  if (!insert) return tl::unexpected(insert.error());
  for (const SidedSplit& part : parts) {
    auto category = accounts::category_id(store, fin_core::text::trim(part.category));
    if (!category) return tl::unexpected(category.error());
    std::optional<std::string_view> side;
    if (part.side) side = part.side->text();
    if (auto r = insert->bind(txn_id, *category, part.cents.cents(), side).run(); !r) return tl::unexpected(r.error());
  }
  return tx->commit();
}

}  // namespace fin_db
