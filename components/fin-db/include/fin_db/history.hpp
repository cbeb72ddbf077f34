// fin_db/history.hpp: one entry of a line's change history, as read from the store.
#pragma once
#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "fin_db/db_error.hpp"

namespace fin_db::history {

struct HistoryRow {
  std::int64_t id = 0;  // grows with time: id order is the order of changes
  std::int64_t txn_id = 0;
  std::string at;     // local time "YYYY-MM-DD HH:MM:SS"
  std::string field;  // added, category, hidden, note, tags, merchant, side, owner or split
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::string who;

  bool operator==(const HistoryRow&) const = default;
};

}  // namespace fin_db::history

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::history {

// Records a change the triggers cannot see (the split parts of a line), by the current actor
// or "you".
[[nodiscard]] tl::expected<void, DbError> add_history(Db& db, std::int64_t txn_id,
                                                      std::string_view field,
                                                      std::optional<std::string_view> before,
                                                      std::optional<std::string_view> after);
// The line's entries, newest first.
[[nodiscard]] tl::expected<std::vector<history::HistoryRow>, DbError> txn_history(
    const Db& db, std::int64_t txn_id);
[[nodiscard]] tl::expected<std::optional<history::HistoryRow>, DbError> history_entry(
    const Db& db, std::int64_t entry_id);
// Who is making the changes now; none means a person ("you"), or "import" for added lines.
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> history_actor(const Db& db);
[[nodiscard]] tl::expected<void, DbError> set_history_actor(Db& db,
                                                            std::optional<std::string_view> who);
// The name the category had when the history entry `as_of_entry` was written: one it gave up
// since (renamed, or merged away) is remembered, else its present name; none for an id that
// never named a category.
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> category_name(
    const Db& db, std::int64_t category_id, std::int64_t as_of_entry);
// The stored text of an undoable field (note, tags, side, owner, merchant, hidden, category) in
// the form history entries hold it; none for another name, a missing line or NULL.
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> txn_field_raw(
    const Db& db, std::int64_t txn_id, std::string_view field);
// Writes such a text back (integers for hidden and category, NULL when it does not read as
// one). Invalid "That change can't be undone here." for another field; a missing line is no
// error; NULL into note, tags or hidden fails with Sqlite.
[[nodiscard]] tl::expected<void, DbError> set_txn_field_raw(Db& db, std::int64_t txn_id,
                                                            std::string_view field,
                                                            std::optional<std::string_view> value);
// Deletes the entries of lines that are neither in the ledger nor in the trash; the count.
[[nodiscard]] tl::expected<std::uint64_t, DbError> purge_orphan_history(Db& db);

}  // namespace fin_db::history
