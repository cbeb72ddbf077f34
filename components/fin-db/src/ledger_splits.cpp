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

// Gives an empty vector both for a line without parts and for an id that no line has, so a caller
// can't tell the two apart here. Sides are left out; sided_splits reads them.
tl::expected<std::vector<Split>, DbError> splits::splits_of(const Db& store, std::int64_t txn_id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   detail::DbAccess::conn(store),
                   "SELECT c.name, s.cents FROM split s JOIN category c ON c.id = s.category_id "
                   "WHERE s.txn_id = ?1 ORDER BY s.id"));
  std::vector<Split> out;
  MARLOW_TRY(st.bind(txn_id).each([&](const Statement& row) {
    out.push_back({row.text(0), Money(row.i64(1))});
  }));
  return out;
}

// A line without parts has no key in the map, so look lines up with find rather than at.
tl::expected<std::map<std::int64_t, std::vector<Split>>, DbError> splits::all_splits(
    const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(
          detail::DbAccess::conn(store),
          "SELECT s.txn_id, c.name, s.cents FROM split s JOIN category c ON c.id=s.category_id "
          "ORDER BY s.id"));
  std::map<std::int64_t, std::vector<Split>> out;
  MARLOW_TRY(st.each([&](const Statement& row) {
    // Parts of different lines may interleave in id order; appending under the line's id keeps
    // each line's own order. Rows (7, Food, 300), (9, Rent, 500), (7, Fun, 200) give 7 two parts,
    // Food then Fun, and 9 one.
    out[row.i64(0)].push_back({row.text(1), Money(row.i64(2))});
  }));
  return out;
}

// No `ids` means every line, while the empty array "[]" selects none. An id listed twice doesn't
// repeat its parts, since IN only tests membership.
tl::expected<std::map<std::int64_t, std::vector<SidedSplit>>, DbError> detail::sided_splits(
    sqlite3* db, std::optional<std::string_view> ids) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   db, ids ? "SELECT s.txn_id, c.name, s.cents, s.side FROM split s "
                             "JOIN category c ON c.id=s.category_id "
                             "WHERE s.txn_id IN (SELECT value FROM json_each(?1)) ORDER BY s.id"
                           : "SELECT s.txn_id, c.name, s.cents, s.side FROM split s "
                             "JOIN category c ON c.id=s.category_id ORDER BY s.id"));
  // Only the filtered query has a ?1 to bind.
  if (ids) st.bind(*ids);
  std::map<std::int64_t, std::vector<SidedSplit>> out;
  MARLOW_TRY(st.each([&](const Statement& row) -> tl::expected<void, DbError> {
    // NULL stays an empty side, distinct from a text that Side::parse refuses, which fails the
    // whole read instead of passing for no side.
    std::optional<sides::Side> side;
    if (!row.is_null(3)) {
      MARLOW_ASSIGN_OR_RETURN(auto parsed, sides::Side::parse(row.text(3)));
      side = parsed;
    }
    out[row.i64(0)].push_back({row.text(1), Money(row.i64(2)), side});
    return {};
  }));
  return out;
}

tl::expected<std::map<std::int64_t, std::vector<SidedSplit>>, DbError> splits::all_sided_splits(
    const Db& store) {
  return detail::sided_splits(detail::DbAccess::conn(store), std::nullopt);
}

// Replaces all parts of the line; an empty `parts` just removes them.
tl::expected<void, DbError> splits::set_sided_splits(Db& store, std::int64_t txn_id,
                                                     std::span<const SidedSplit> parts) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Categories made for the parts roll back with them.
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // Deleted inside the transaction, so an error in a later step leaves the old parts in place.
  MARLOW_TRY(detail::run(db, "DELETE FROM split WHERE txn_id=?1", txn_id));
  MARLOW_ASSIGN_OR_RETURN(
      auto insert,
      Statement::prepare(
          db, "INSERT INTO split(txn_id, category_id, cents, side) VALUES (?1,?2,?3,?4)"));
  for (const SidedSplit& part : parts) {
    // Names are trimmed first, so " Food " and "Food" file under one category.
    MARLOW_ASSIGN_OR_RETURN(auto category,
                            accounts::category_id(store, fin_core::text::trim(part.category)));
    // An empty side is stored as NULL, and the totals then fall back to the line's side, then its
    // account's.
    std::optional<std::string_view> side;
    if (part.side) side = part.side->text();
    MARLOW_TRY(insert.bind(txn_id, category, part.cents.cents(), side).run());
  }
  return tx.commit();
}

}  // namespace fin_db
