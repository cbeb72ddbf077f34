// ledger_flags.cpp: the hidden, netted and refund flags of lines and their editable fields.
// The change history and the outbox of these writes come from the schema's triggers.
#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/ledger.hpp"
#include "row_maps.hpp"

namespace fin_db {

namespace {

// Sets one flag column on every listed line, all or none; ids without a line are skipped.
tl::expected<void, DbError> set_flag(sqlite3* db, std::string_view sql,
                                     std::span<const std::int64_t> ids, bool on) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // Prepared once and bound again for each id. The text must take the flag as ?1 and the line's id
  // as ?2, the order of the bind below.
  MARLOW_ASSIGN_OR_RETURN(auto update, detail::Statement::prepare(db, sql));
  for (const std::int64_t id : ids) {
    // The row count is not looked at, which is why an id without a line passes silently. An id
    // listed twice just gets the same value again.
    MARLOW_TRY(update.bind(on, id).run());
  }
  return tx.commit();
}

}  // namespace

// Returned as a set, sorted and quick to test for membership, unlike the plain lists of the two
// readers below.
tl::expected<std::set<std::int64_t>, DbError> flags::hidden_ids(const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(auto ids, detail::read_ids(detail::DbAccess::conn(store),
                                                     "SELECT id FROM txn WHERE hidden<>0"));
  return std::set<std::int64_t>(ids.begin(), ids.end());
}

// The query has no ORDER BY, so callers must not rely on the order of the ids.
tl::expected<std::vector<std::int64_t>, DbError> flags::netted_ids(const Db& store) {
  return detail::read_ids(detail::DbAccess::conn(store), "SELECT id FROM txn WHERE netted=1");
}

tl::expected<std::vector<std::int64_t>, DbError> flags::refund_ids(const Db& store) {
  return detail::read_ids(detail::DbAccess::conn(store), "SELECT id FROM txn WHERE refund=1");
}

// Takes a batch through set_flag, so a missing line is no error here, while set_txn_hidden hands
// over a not-found error for its single line.
tl::expected<void, DbError> flags::set_netted(Db& store, std::span<const std::int64_t> txn_ids,
                                              bool netted) {
  return set_flag(detail::DbAccess::conn(store), "UPDATE txn SET netted=?1 WHERE id=?2", txn_ids,
                  netted);
}

// Writes the refund column alone; a line's netted flag stays as it was.
tl::expected<void, DbError> flags::set_refund(Db& store, std::span<const std::int64_t> txn_ids,
                                              bool refund) {
  return set_flag(detail::DbAccess::conn(store), "UPDATE txn SET refund=?1 WHERE id=?2", txn_ids,
                  refund);
}

tl::expected<void, DbError> flags::set_txn_hidden(Db& store, std::int64_t txn_id, bool hidden) {
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::txn_sentence(txn_id)),
                            "UPDATE txn SET hidden=?1 WHERE id=?2", hidden, txn_id);
}

tl::expected<void, DbError> flags::set_txn_category(Db& store, std::int64_t txn_id,
                                                    std::optional<std::string_view> name) {
  // Stays empty for no name, "" or a name of blanks alone, and the update then clears the line's
  // category. " Food " is trimmed and gives the id of "Food".
  std::optional<std::int64_t> category;
  if (name) {
    if (const std::string trimmed = fin_core::text::trim(*name); !trimmed.empty()) {
      // Created before the update; it stays even when the line is missing.
      MARLOW_ASSIGN_OR_RETURN(auto id, accounts::category_id(store, trimmed));
      category = id;
    }
  }
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::txn_sentence(txn_id)),
                            "UPDATE txn SET category_id=?1 WHERE id=?2", category, txn_id);
}

tl::expected<void, DbError> flags::set_txn_merchant(Db& store, std::int64_t txn_id,
                                                    std::optional<std::string_view> merchant) {
  // Blank text counts as no merchant, so the column is cleared rather than filled with an empty
  // string. " Cafe " is stored as "Cafe".
  std::optional<std::string> text;
  if (merchant) {
    if (std::string trimmed = fin_core::text::trim(*merchant); !trimmed.empty())
      text = std::move(trimmed);
  }
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::txn_sentence(txn_id)),
                            "UPDATE txn SET merchant=?1 WHERE id=?2", text, txn_id);
}

// Both fields are overwritten in one update, so a caller changing only the note must pass the
// present tags as well. Unlike the merchant, the texts are not trimmed, and an empty one is passed
// on as empty text.
tl::expected<void, DbError> flags::set_txn_note_tags(Db& store, std::int64_t txn_id,
                                                     std::string_view note, std::string_view tags) {
  return detail::update_row(detail::DbAccess::conn(store),
                            DbError::not_found(detail::txn_sentence(txn_id)),
                            "UPDATE txn SET note=?1, tags=?2 WHERE id=?3", note, tags, txn_id);
}

}  // namespace fin_db
