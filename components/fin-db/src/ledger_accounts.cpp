// ledger_accounts.cpp: accounts with their balances and flags, and categories found by name.
#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/ledger.hpp"
#include "row_maps.hpp"

namespace fin_db {

using detail::Statement;
using ledger::AccountId;

namespace {

// Columns left out here take whatever the schema gives them: the opening balance is written later
// by set_opening and the reversal flag by set_amounts_reversed. Institution and last4 are
// optional, and find_or_add_account passes neither.
constexpr std::string_view kInsertAccount =
    "INSERT INTO account(name, kind, institution, last4) VALUES (?1,?2,?3,?4)";

// Keeps three states apart: NULL gives nullopt, 0 gives false, and other numbers give true. The
// null test has to come first, because SQLite reads NULL as the integer 0 and "not set" would turn
// into false.
std::optional<bool> flag_at(const Statement& row, int col) {
  if (row.is_null(col)) return std::nullopt;
  return row.i64(col) != 0;
}

}  // namespace

// ---- Accounts ----

tl::expected<AccountId, DbError> accounts::add_account(Db& store, std::string_view name,
                                                       std::string_view kind,
                                                       std::optional<std::string_view> institution,
                                                       std::optional<std::string_view> last4) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_TRY(detail::run(db, kInsertAccount, name, kind, institution, last4));
  // SQLite keeps this id per connection, so it must be read before another insert runs on db.
  return AccountId{sqlite3_last_insert_rowid(db)};
}

// The outer result carries a database error, the inner optional an unknown name. The name is
// compared as given, without trimming, and closed accounts are found too, although accounts()
// leaves them out.
tl::expected<std::optional<AccountId>, DbError> accounts::find_account(const Db& store,
                                                                       std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(auto found,
                          detail::query_i64(detail::DbAccess::conn(store),
                                            "SELECT id FROM account WHERE name=?1", name));
  if (!found) return std::optional<AccountId>();
  return std::optional<AccountId>(AccountId{*found});
}

// The kind matters only when the account has to be made; one already there is returned whatever
// its kind.
tl::expected<AccountId, DbError> accounts::find_or_add_account(Db& store, std::string_view name,
                                                               std::string_view kind) {
  MARLOW_ASSIGN_OR_RETURN(auto found, accounts::find_account(store, name));
  if (found) return *found;
  return accounts::add_account(store, name, kind, std::nullopt, std::nullopt);
}

tl::expected<std::vector<ledger::Account>, DbError> accounts::accounts(const Db& store) {
  // The lines' sums are kept between calls (balances.hpp); opening and lines are added in 128
  // bits and each held, as a sum in SQL would be, so no stored amounts make the balance fail.
  MARLOW_ASSIGN_OR_RETURN(
      auto sums, detail::DbAccess::impl(store).balances.sums(detail::DbAccess::conn(store)));
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   detail::DbAccess::conn(store),
                   "SELECT id, name, kind, opening_cents FROM account WHERE closed=0 ORDER BY id"));
  std::vector<ledger::Account> out;
  MARLOW_TRY(st.each([&](const Statement& row) {
    const auto lines = sums.find(row.i64(0));
    // With an opening of 10000 and lines summing to -2500 the balance is 7500. An account without
    // an entry in the sums keeps its opening as the balance. The cast comes before the addition so
    // that the addition itself is done in 128 bits.
    const __int128 balance = static_cast<__int128>(row.i64(3)) +
                             (lines == sums.end() ? 0 : fin_core::money::held(lines->second));
    out.push_back({AccountId{row.i64(0)}, row.text(1), row.text(2),
                   ledger::Money(fin_core::money::held(balance))});
  }));
  return out;
}

// Same accounts in the same order as accounts(), but with the stored opening alone, without the
// lines' sums.
tl::expected<std::vector<std::pair<AccountId, std::int64_t>>, DbError> accounts::openings(
    const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(store),
                         "SELECT id, opening_cents FROM account WHERE closed=0 ORDER BY id"));
  std::vector<std::pair<AccountId, std::int64_t>> out;
  MARLOW_TRY(
      st.each([&](const Statement& row) { out.emplace_back(AccountId{row.i64(0)}, row.i64(1)); }));
  return out;
}

// Only the opening changes. The kept sums of the lines do not include it, and accounts() reads the
// column afresh on its next call.
tl::expected<void, DbError> accounts::set_opening(Db& store, AccountId account,
                                                  std::int64_t cents) {
  return detail::update_row(detail::DbAccess::conn(store), detail::no_rows(),
                            "UPDATE account SET opening_cents=?1 WHERE id=?2", cents,
                            account.value);
}

// Accounts with a NULL or empty institution have no entry, so a caller must expect missing ids.
// Closed accounts are included, unlike in accounts().
tl::expected<std::map<std::int64_t, std::string>, DbError> accounts::account_institutions(
    const Db& store) {
  return detail::read_id_map(
      detail::DbAccess::conn(store),
      "SELECT id, institution FROM account WHERE institution IS NOT NULL AND institution <> ''",
      [](const Statement& row) { return row.text(1); });
}

// An account whose flag was not set stays in the list with nullopt, so a caller can tell "not
// decided" from a stored false.
tl::expected<std::vector<std::pair<AccountId, std::optional<bool>>>, DbError>
accounts::amounts_reversed(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(store),
                         "SELECT id, amounts_reversed FROM account WHERE closed=0 ORDER BY id"));
  std::vector<std::pair<AccountId, std::optional<bool>>> out;
  MARLOW_TRY(st.each(
      [&](const Statement& row) { out.emplace_back(AccountId{row.i64(0)}, flag_at(row, 1)); }));
  return out;
}

tl::expected<std::optional<bool>, DbError> accounts::account_amounts_reversed(const Db& store,
                                                                              AccountId account) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(detail::DbAccess::conn(store),
                                             "SELECT amounts_reversed FROM account WHERE id=?1"));
  MARLOW_ASSIGN_OR_RETURN(
      auto row, st.bind(account.value).first([](const Statement& r) { return flag_at(r, 0); }));
  // Two layers become one: the outer optional is empty when no account has this id, the inner one
  // when its column is NULL. Both come back as nullopt, so a caller cannot tell them apart here; a
  // stored 0 gives false.
  return row.value_or(std::nullopt);
}

// An empty value puts the flag back to "not set", which flag_at then reads as nullopt.
tl::expected<void, DbError> accounts::set_amounts_reversed(Db& store, AccountId account,
                                                           std::optional<bool> reversed) {
  return detail::update_row(detail::DbAccess::conn(store), detail::no_rows(),
                            "UPDATE account SET amounts_reversed=?1 WHERE id=?2", reversed,
                            account.value);
}

// ---- Categories ----

tl::expected<std::int64_t, DbError> accounts::category_id(Db& store, std::string_view name) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto found,
                          detail::query_i64(db, "SELECT id FROM category WHERE name=?1", name));
  if (found) return *found;
  const auto& kinds = detail::DbAccess::impl(store).new_category_kinds;
  const auto kind = kinds.find(name);
  // The explicit string_view matters: with a bare literal both branches would convert to a
  // temporary std::string, and the view would dangle. The view may point into the map, so the map
  // must not be replaced before the insert has run.
  const std::string_view made = kind == kinds.end() ? std::string_view("expense") : kind->second;
  MARLOW_TRY(detail::run(db, "INSERT INTO category(name, kind) VALUES (?1,?2)", name, made));
  return sqlite3_last_insert_rowid(db);
}

// Replaces the whole map rather than adding to it. It affects only categories that category_id
// makes afterwards; existing rows keep their kind.
void accounts::set_new_category_kinds(Db& store,
                                      std::map<std::string, std::string, std::less<>> kinds) {
  detail::DbAccess::impl(store).new_category_kinds = std::move(kinds);
}

tl::expected<void, DbError> accounts::add_category(Db& store, std::string_view name,
                                                   std::string_view kind) {
  const std::string trimmed = fin_core::text::trim(name);
  if (trimmed.empty()) return tl::unexpected(DbError::invalid("name is empty"));
  // The match is exact, so "Income" is refused while "income" passes.
  if (kind != "income" && kind != "expense" && kind != "transfer") {
    return tl::unexpected(DbError::invalid(fmt::format("unknown kind {}", kind)));
  }
  // An existing name keeps its id and takes the kind.
  return detail::update_or_insert(
      detail::DbAccess::conn(store), "UPDATE category SET kind=?2 WHERE name=?1",
      "INSERT INTO category(name, kind) VALUES (?1, ?2)", trimmed, kind);
}

tl::expected<std::vector<std::string>, DbError> accounts::category_names(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(store),
                                                      "SELECT name FROM category ORDER BY name"));
  std::vector<std::string> out;
  MARLOW_TRY(st.each([&](const Statement& row) { out.push_back(row.text(0)); }));
  return out;
}

tl::expected<std::vector<ledger::CategoryUse>, DbError> accounts::category_usage(const Db& store) {
  // The two counts are separate subqueries on purpose. A category with 3 lines and 2 parts gives 3
  // + 2 = 5, where joining both tables would pair them into 6 rows. An unused category is still
  // listed, with 0.
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  "SELECT c.name, c.kind, "
                                  "(SELECT COUNT(*) FROM txn t WHERE t.category_id=c.id) + "
                                  "(SELECT COUNT(*) FROM split s WHERE s.category_id=c.id) "
                                  "FROM category c ORDER BY c.name"));
  std::vector<ledger::CategoryUse> out;
  MARLOW_TRY(st.each([&](const Statement& row) {
    out.push_back({row.text(0), row.text(1), row.i64(2)});
  }));
  return out;
}

namespace {

// Keeps the category's present name for the history entries written so far (the lines a merge
// moves included), before the name goes.
tl::expected<void, DbError> remember_name(sqlite3* db, std::int64_t id) {
  // The name is copied from the category row itself, so this must run before the row is renamed or
  // deleted. If the newest history entry is 41, the old name holds up to entry 41; with an empty
  // history it is 0. The map drops the row count.
  return detail::run(db,
                     "INSERT INTO category_former_name(category_id, name, until_entry) SELECT id, "
                     "name, (SELECT coalesce(max(id), 0) FROM txn_history) FROM category WHERE "
                     "id=?1",
                     id)
      .map([](std::int64_t) {});
}

}  // namespace

tl::expected<void, DbError> accounts::rename_category(Db& store, std::string_view old_name,
                                                      std::string_view new_name) {
  const std::string name = fin_core::text::trim(new_name);
  if (name.empty()) return tl::unexpected(DbError::invalid("name is empty"));
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto taken,
                          detail::query_i64(db, "SELECT id FROM category WHERE name=?1", name));
  // A name equal to the old one is let through here, to end below as a change of nothing. This
  // test runs before the old name is looked up, so a taken new name is an error even when the old
  // category does not exist.
  if (taken && old_name != name)
    return tl::unexpected(DbError::invalid(fmt::format("{} is already a category", name)));
  MARLOW_ASSIGN_OR_RETURN(auto id,
                          detail::query_i64(db, "SELECT id FROM category WHERE name=?1", old_name));
  // An unknown old name counts as success with nothing written. Renaming "Rent" to " Rent " also
  // stops here, so no former name is recorded for it.
  if (!id || old_name == name) return {};
  // The former name and the new one are committed together, so neither is stored without the
  // other.
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_TRY(remember_name(db, *id));
  // Lines and parts refer to the id, so they follow without being touched.
  MARLOW_TRY(detail::run(db, "UPDATE category SET name=?1 WHERE id=?2", name, *id));
  return tx.commit();
}

tl::expected<std::uint64_t, DbError> accounts::merge_category(Db& store, std::string_view source,
                                                              std::string_view target) {
  if (source == target) return tl::unexpected(DbError::invalid("choose two different categories"));
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto from,
                          detail::query_i64(db, "SELECT id FROM category WHERE name=?1", source));
  // Returning before the target is looked up keeps an unknown source from creating a target
  // category.
  if (!from) return 0;
  // May create the target, with the kind category_id picks for new names. This happens before the
  // transaction below begins, so that transaction does not cover it. An existing target keeps its
  // own kind.
  MARLOW_ASSIGN_OR_RETURN(auto to, accounts::category_id(store, fin_core::text::trim(target)));
  // "Food" into " Food" names one category twice: merging it into itself would delete it.
  if (to == *from) return tl::unexpected(DbError::invalid("choose two different categories"));
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // Lines and parts both move before the delete, so none of them still refers to the source's id
  // when its row goes.
  MARLOW_ASSIGN_OR_RETURN(
      auto lines, detail::run(db, "UPDATE txn SET category_id=?1 WHERE category_id=?2", to, *from));
  MARLOW_ASSIGN_OR_RETURN(
      auto parts,
      detail::run(db, "UPDATE split SET category_id=?1 WHERE category_id=?2", to, *from));
  MARLOW_TRY(remember_name(db, *from));
  MARLOW_TRY(detail::run(db, "DELETE FROM category WHERE id=?1", *from));
  MARLOW_TRY(tx.commit());
  // Counts moved lines and moved parts together: 3 lines and 2 parts return 5.
  return static_cast<std::uint64_t>(lines + parts);
}

}  // namespace fin_db
