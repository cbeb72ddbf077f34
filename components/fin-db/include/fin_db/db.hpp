// fin_db/db.hpp: the books' store, one SQLCipher database file on one connection.
//
// Every query and update of the books is an operation of `Db`, grouped below by the source file
// that implements it. A `Db` exists only ready: keyed, proven, configured and migrated. It is
// used by one thread at a time (the application's lock serialises every use) and may be moved
// between threads. Operations of several statements run in one transaction and leave nothing
// behind on error; a look-up whose row may be missing answers std::nullopt, not an error.
// REQUIRES for every operation: the `Db` has not been moved from.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/history.hpp"

struct sqlite3;  // the engine's connection, seen only by the store's own source files

namespace fin_db {

namespace detail {
struct DbAccess;
}

class Db {
 public:
  // ---- Opening, converting and snapshotting (db.cpp) ----

  // Opens or creates the store at `path` with the passphrase `key`, turns foreign keys and
  // write-ahead logging on and migrates the schema to the current version.
  // Errors: Invalid "wrong key or not a Marlow database" (wrong key, damaged or unencrypted
  // file); Invalid for a file written by a newer program or an empty key; Sqlite otherwise.
  // On error nothing stays open and an unencrypted file is left as it was.
  [[nodiscard]] static tl::expected<Db, DbError> open_encrypted(const std::filesystem::path& path,
                                                                std::string_view key);

  // True when the file begins with the 16-byte header of an unencrypted SQLite database.
  // Never fails: a missing, unreadable or short file gives false.
  static bool is_plain_file(const std::filesystem::path& path);

  // Converts the unencrypted database at `path`, which nobody holds open, in place into an
  // encrypted one under `key`, keeping its schema version. Errors: Sqlite "database is busy" when
  // its write-ahead log cannot be folded in first; Sqlite for a failed copy (the plain file is
  // untouched); Invalid with the system's text when the final rename fails, in which case the
  // encrypted copy stays beside it under the name ending "db.enc-tmp".
  [[nodiscard]] static tl::expected<void, DbError> encrypt_plain_file(
      const std::filesystem::path& path, std::string_view key);

  // Writes a consistent encrypted copy of the store, under the same key and schema version and
  // with every committed change, to `target`, which must not exist yet (Invalid "{} already
  // exists", nothing written). Other failures are Sqlite; nothing is left at `target` then.
  [[nodiscard]] tl::expected<void, DbError> snapshot_to(const std::filesystem::path& target);

  // ---- Settings (settings.cpp) ----
  // Keys and values are opaque texts; an absent key and an empty value differ.

  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> get_setting(
      std::string_view key) const;
  [[nodiscard]] tl::expected<void, DbError> set_setting(std::string_view key,
                                                        std::string_view value);
  // Deleting an absent key is no error.
  [[nodiscard]] tl::expected<void, DbError> delete_setting(std::string_view key);
  // Compare-and-set: true when the key existed with exactly `expected` and now holds `value`.
  // Never creates the key.
  [[nodiscard]] tl::expected<bool, DbError> replace_setting_if(std::string_view key,
                                                               std::string_view expected,
                                                               std::string_view value);
  // Stores `value` unless the key exists; answers the text stored after the call.
  [[nodiscard]] tl::expected<std::string, DbError> set_setting_if_absent(std::string_view key,
                                                                         std::string_view value);
  // Every (key, value) whose key begins with `prefix` (no pattern characters), by key.
  [[nodiscard]] tl::expected<std::vector<std::pair<std::string, std::string>>, DbError>
  settings_with_prefix(std::string_view prefix) const;
  // Deletes every line, trash entry, history entry, bank link, account, person and document, and
  // every setting whose key is not in `keep`; categories and the sync tables stay. All or nothing.
  [[nodiscard]] tl::expected<void, DbError> erase_personal_data(std::span<const std::string> keep);

  // ---- Change history (history.cpp) ----

  // Records a change the triggers cannot see (the split parts of a line), by the current actor
  // or "you".
  [[nodiscard]] tl::expected<void, DbError> add_history(std::int64_t txn_id, std::string_view field,
                                                        std::optional<std::string_view> before,
                                                        std::optional<std::string_view> after);
  // The line's entries, newest first.
  [[nodiscard]] tl::expected<std::vector<history::HistoryRow>, DbError> txn_history(
      std::int64_t txn_id) const;
  [[nodiscard]] tl::expected<std::optional<history::HistoryRow>, DbError> history_entry(
      std::int64_t entry_id) const;
  // Who is making the changes now; none means a person ("you"), or "import" for added lines.
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> history_actor() const;
  [[nodiscard]] tl::expected<void, DbError> set_history_actor(std::optional<std::string_view> who);
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> category_name(
      std::int64_t category_id) const;
  // The stored text of an undoable field (note, tags, side, owner, merchant, hidden, category) in
  // the form history entries hold it; none for another name, a missing line or NULL.
  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> txn_field_raw(
      std::int64_t txn_id, std::string_view field) const;
  // Writes such a text back (integers for hidden and category, NULL when it does not read as
  // one). Invalid "That change can't be undone here." for another field; a missing line is no
  // error; NULL into note, tags or hidden fails with Sqlite.
  [[nodiscard]] tl::expected<void, DbError> set_txn_field_raw(
      std::int64_t txn_id, std::string_view field, std::optional<std::string_view> value);
  // Deletes the entries of lines that are neither in the ledger nor in the trash; the count.
  [[nodiscard]] tl::expected<std::uint64_t, DbError> purge_orphan_history();

  // ---- Household ids (gids.cpp) ----
  // Tables are checked with fin_db::gids::table, whose refusal is passed on.

  [[nodiscard]] tl::expected<std::optional<std::string>, DbError> gid_of(std::string_view table,
                                                                         std::int64_t id) const;
  [[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> id_of_gid(
      std::string_view table, std::string_view gid) const;
  // True when the row was created from a household partner's change.
  [[nodiscard]] tl::expected<bool, DbError> sync_from_partner(std::string_view table,
                                                              std::string_view gid) const;

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  ~Db();  // closes the connection

 private:
  struct Impl;  // the connection; defined in src/db_impl.hpp for the store's own files
  friend struct detail::DbAccess;

  explicit Db(std::unique_ptr<Impl> impl);
  // The one connection, for the operations' source files (defined in src/db_impl.hpp).
  sqlite3* conn() const;
  // The second half of opening: pragmas and migrations on a keyed, proven connection.
  static tl::expected<Db, DbError> init(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace fin_db
