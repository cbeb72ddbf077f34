// owners.cpp: the owners of accounts, lines and split parts.
#include "fin_db/owners.hpp"

#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "fin_db/splits.hpp"
#include "quoted.hpp"
#include "row_maps.hpp"

namespace fin_db {
namespace owners {

// Surrounding space is trimmed and "joint" matches in any case, so " Joint " is the joint owner.
// Anything else must be a person key of 1 to 64 ASCII letters, digits, "-" or "_": "ann_1" passes
// and "a b" is refused.
tl::expected<Owner, DbError> Owner::parse(std::string_view text) {
  const std::string_view key = fin_core::text::trim_view(text);
  if (key.size() == 5 && fin_core::text::iequals_ascii(key, "joint")) return Owner(Joint{});
  const auto refuse = [&] {
    // Quotes the text as given, before trimming.
    return tl::unexpected(DbError::invalid("unknown owner " + detail::quoted(text)));
  };
  if (key.empty() || key.size() > 64) return refuse();
  for (const char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return refuse();
  }
  // The key keeps its case, unlike the word "joint".
  return Owner(Person{std::string(key)});
}

}  // namespace owners

namespace {

using detail::Statement;
using owners::Owner;

// Expects the owner in the second column and not NULL, so each query using it must select the
// owner second and deal with NULL first.
tl::expected<Owner, DbError> owner_at(const Statement& row) {
  return Owner::parse(row.text(1));
}

// The text of a line's or part's own owner: none is NULL, joint "joint".
std::optional<std::string_view> own_owner_text(const std::optional<Owner>& owner) {
  if (!owner) return std::nullopt;
  return owner->text();
}

}  // namespace

// Lines without an owner of their own are left out of the map, so a missing id means "none set",
// not joint.
tl::expected<std::map<std::int64_t, Owner>, DbError> owners::txn_owners(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store),
                             "SELECT id, owner FROM txn WHERE owner IS NOT NULL", owner_at);
}

// An empty `owner` clears the column to NULL, while a joint owner is written out as "joint". The
// two stay distinct for lines.
tl::expected<void, DbError> owners::set_txn_owner(Db& store, std::int64_t txn_id,
                                                  const std::optional<Owner>& owner) {
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::txn_sentence(txn_id)),
                            "UPDATE txn SET owner=?1 WHERE id=?2", own_owner_text(owner), txn_id);
}

tl::expected<std::map<std::int64_t, Owner>, DbError> owners::account_owners(const Db& store) {
  return detail::read_id_map(detail::DbAccess::conn(store), "SELECT id, owner FROM account",
                             [](const Statement& row) -> tl::expected<Owner, DbError> {
                               // For an account NULL means joint, so unlike lines every account
                               // has an owner in the map.
                               if (row.is_null(1)) return Owner(Owner::Joint{});
                               return owner_at(row);
                             });
}

tl::expected<void, DbError> owners::set_account_owner(Db& store, ledger::AccountId account,
                                                      const Owner& owner) {
  // An account's joint owner is stored as NULL.
  const std::optional<std::string_view> text =
      owner.is_joint() ? std::nullopt : std::optional<std::string_view>(owner.person_key());
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::account_sentence(account.value)),
                            "UPDATE account SET owner=?1 WHERE id=?2", text, account.value);
}

tl::expected<std::map<std::int64_t, std::vector<std::optional<Owner>>>, DbError>
splits::split_owners(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(store),
                         "SELECT txn_id, owner FROM split WHERE txn_id IN "
                         "(SELECT txn_id FROM split WHERE owner IS NOT NULL) ORDER BY id"));
  std::map<std::int64_t, std::vector<std::optional<Owner>>> out;
  MARLOW_TRY(st.each([&](const Statement& row) -> tl::expected<void, DbError> {
    auto& parts = out[row.i64(0)];
    // An unowned part still takes its place in the list; skipping it would shift the owners after
    // it.
    if (row.is_null(1)) {
      parts.emplace_back();
      return {};
    }
    MARLOW_ASSIGN_OR_RETURN(auto owner, owner_at(row));
    parts.emplace_back(std::move(owner));
    return {};
  }));
  return out;
}

// Owners are matched to parts by position in id order, the same order split_owners returns.
// Reading the ids and writing the owners share one transaction, so the list cannot change in
// between.
tl::expected<void, DbError> splits::set_split_owners(Db& store, std::int64_t txn_id,
                                                     std::span<const std::optional<Owner>> owners) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(
      auto select, Statement::prepare(db, "SELECT id FROM split WHERE txn_id=?1 ORDER BY id"));
  std::vector<std::int64_t> parts;
  MARLOW_TRY(select.bind(txn_id).each([&](const Statement& row) { parts.push_back(row.i64(0)); }));
  // Checked before the first write: with a different count, the positions would no longer say
  // which part each owner belongs to.
  if (parts.size() != owners.size()) {
    return tl::unexpected(DbError::invalid(fmt::format("transaction {} has {} split parts, not {}",
                                                       txn_id, parts.size(), owners.size())));
  }
  MARLOW_ASSIGN_OR_RETURN(auto update,
                          Statement::prepare(db, "UPDATE split SET owner=?1 WHERE id=?2"));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // An empty entry clears that part's owner; it does not mean "leave as it is".
    MARLOW_TRY(update.bind(own_owner_text(owners[i]), parts[i]).run());
  }
  return tx.commit();
}

}  // namespace fin_db
