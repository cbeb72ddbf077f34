// visibility.cpp: what the household partner sees of an account, and lines kept private.
#include "fin_db/visibility.hpp"

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "quoted.hpp"
#include "row_maps.hpp"

namespace fin_db {
namespace visibility {

// Turns an account's three-way visibility into the stored words and back, and reads and writes
// that setting and the private flag of single transactions. Account reads go through parse, so a
// stored word it does not know is an error; account writes bind text(), and parse accepts each of
// its words, so a value set here reads back the same.
std::string_view Visibility::text() const {
  switch (value_) {
    case Value::Shared:
      return "shared";
    case Value::Balance:
      return "balance";
    case Value::Private:
      return "private";
  }
  // Reached only when value_ holds none of the three enumerators; the function must still return
  // something.
  return "shared";
}

tl::expected<Visibility, DbError> Visibility::parse(std::string_view text) {
  // Trimming and lower-casing come first, so " Balance Only " is taken as Balance, which text()
  // then gives as the shorter "balance".
  const std::string word = fin_core::text::ascii_lower(fin_core::text::trim_view(text));
  if (word == "shared") return Visibility(Shared);
  if (word == "balance" || word == "balance only") return Visibility(Balance);
  if (word == "private") return Visibility(Private);
  // The message shows the normalised word, not the text as it was given.
  return tl::unexpected(DbError::invalid("unknown visibility " + detail::quoted(word)));
}

}  // namespace visibility

tl::expected<std::map<std::int64_t, visibility::Visibility>, DbError>
visibility::account_visibilities(const Db& store) {
  return detail::read_id_map(
      detail::DbAccess::conn(store), "SELECT id, visibility FROM account",
      [](const detail::Statement& row) { return visibility::Visibility::parse(row.text(1)); });
}

tl::expected<void, DbError> visibility::set_account_visibility(Db& store, ledger::AccountId account,
                                                               visibility::Visibility visibility) {
  // The arguments follow the parameter numbers, id as ?1 and word as ?2, not their order in the
  // SQL.
  return detail::update_row(detail::DbAccess::conn(store), DbError::not_found("No such account."),
                            "UPDATE account SET visibility = ?2 WHERE id = ?1", account.value,
                            visibility.text());
}

tl::expected<std::vector<std::int64_t>, DbError> visibility::private_txn_ids(const Db& store) {
  return detail::read_ids(detail::DbAccess::conn(store),
                          "SELECT id FROM txn WHERE private = 1 ORDER BY id");
}

tl::expected<void, DbError> visibility::set_txn_private(Db& store, std::int64_t txn_id,
                                                        bool is_private) {
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found("No such transaction."),
                            "UPDATE txn SET private = ?2 WHERE id = ?1", txn_id, is_private);
}

}  // namespace fin_db
