// fin_db/db.hpp: the books' store, one SQLCipher database file on one connection.
//
// `Db` is the core: opening, converting and snapshotting, settings and transactions. Every other
// query and update of the books is a free function over `Db&` in its area's header
// (fin_db/accounts.hpp, lines.hpp, flags.hpp, sides.hpp, splits.hpp, history.hpp, outbox.hpp,
// sync_apply.hpp, ...), implemented in the store's own sources. A `Db` exists only ready: keyed,
// proven, configured and migrated. It is
// used by one thread at a time (the application's lock serialises every use) and may be moved
// between threads. Operations of several statements run in one transaction and leave nothing
// behind on error; a look-up whose row may be missing answers std::nullopt, not an error.
// REQUIRES for every operation: the `Db` has not been moved from.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>  // in_transaction
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/atomic_file.hpp"  // PutPiece
#include "fin_db/db_error.hpp"

struct sqlite3;  // the engine's connection, seen only by the store's own source files

namespace fin_db {

namespace detail {
struct DbAccess;
}

class Db;

// Opens second connections to one store, keyed as its own, that only read: each read sees the
// last commit of any connection, never the changes of a transaction still open on another, so
// a reader may answer while the store's own connection is in the middle of a long change. Every
// write through a reader fails (Sqlite "attempt to write a readonly database"). Holds the
// passphrase, and the raw key derived from it by the store's own open or else by the first
// reader (both wiped when it goes), and may be used from any thread.
class ReaderOpener {
 public:
  // `derived`, when given, is the raw key the store's own open derived from `key`.
  ReaderOpener(std::filesystem::path path, std::string_view key, std::string_view derived = {})
      : path_(std::move(path)), key_(key) {
    if (!derived.empty()) derived_.emplace(derived);
  }
  ReaderOpener(const ReaderOpener& other);
  ReaderOpener& operator=(const ReaderOpener&) = delete;
  ~ReaderOpener();

  // Errors as `Db::open_encrypted`'s, and Invalid "the store's schema is not this program's"
  // (a reader never migrates).
  [[nodiscard]] tl::expected<Db, DbError> open() const;

 private:
  std::filesystem::path path_;
  std::string key_;
  mutable std::mutex derive_mutex_;
  mutable std::optional<std::string> derived_;  // empty when it could not be derived
};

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

  // What opens readers of this store, kept apart from this connection, so any thread may use it
  // while this connection is busy (see `ReaderOpener`).
  [[nodiscard]] ReaderOpener reader_opener() const;

  // A number that changes whenever another connection has committed since this one last asked:
  // a reader is still current while it answers the same number.
  [[nodiscard]] tl::expected<std::int64_t, DbError> data_version() const;

  // For a clean stop that ends the process without closing the store: stores what the close
  // keeps for the next open (the account sums), as the close would. This connection's last
  // change; failures are left, and the next open adds the sums up.
  void keep_for_next_open();

  // Folds the write-ahead log into the file and empties it, for a clean stop. Sqlite "database is
  // busy" when another connection holds part of the log, which then stays for the next open.
  [[nodiscard]] tl::expected<void, DbError> checkpoint();

  // True when the file begins with the 16-byte header of an unencrypted SQLite database.
  // Never fails: a missing, unreadable or short file gives false. Safe while this process holds
  // the file open: it reads through the engine, which keeps the process's locks on the file.
  static bool is_plain_file(const std::filesystem::path& path);

  // Converts the unencrypted database at `path`, which nobody holds open, in place into an
  // encrypted one under `key`, keeping its schema version. Errors: Sqlite "database is busy" when
  // its write-ahead log cannot be folded in first; Sqlite for a failed copy (the plain file is
  // untouched); Invalid with the system's text when the final rename fails, in which case the
  // encrypted copy stays beside it under the name ending "db.enc-tmp".
  [[nodiscard]] static tl::expected<void, DbError> encrypt_plain_file(
      const std::filesystem::path& path, std::string_view key);

  // Makes a consistent encrypted copy of the store, under the same key and schema version and
  // with every committed change, and hands its bytes to `put` a piece at a time. The engine
  // writes the copy in the store's own folder, which only this program writes, under the hidden
  // name ".{store}.snapshot" (a copy an ended process left there goes first), the copy is read
  // back through the guarded opener, and it is removed afterwards. Errors are Sqlite, with
  // `put`'s own text when it failed.
  [[nodiscard]] tl::expected<void, DbError> snapshot(const fin_core::PutPiece& put);
  // Removes what a snapshot cut short by an ended process left in the store's folder. For the
  // start, before any snapshot runs.
  void remove_interrupted_snapshot();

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

  // ---- Several writes as one, for the application (app_support_transaction.cpp) ----

  // Runs `body` inside one transaction: committed when `body` succeeds, rolled back completely
  // when it fails, whose error is answered. The operations `body` calls nest as savepoints.
  [[nodiscard]] tl::expected<void, DbError> in_transaction(
      const std::function<tl::expected<void, DbError>()>& body);

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  ~Db();  // closes the connection

 private:
  struct Impl;  // the connection; defined in src/db_impl.hpp for the store's own files
  friend struct detail::DbAccess;
  friend class ReaderOpener;

  explicit Db(std::unique_ptr<Impl> impl);
  // The one connection, for the operations' source files (defined in src/db_impl.hpp).
  sqlite3* conn() const;
  // The second half of opening: pragmas and migrations on a keyed, proven connection; a reader
  // is not migrated but must already be at this program's schema.
  static tl::expected<Db, DbError> init(std::unique_ptr<Impl> impl);
  // The first half: opens the file (`read_only`: never created, no writes) and proves the key.
  // `passphrase`, when given, is what `key` was derived from: kept for snapshots, while the
  // derived key serves the readers and the log's folder.
  static tl::expected<Db, DbError> open_keyed(const std::filesystem::path& path,
                                              std::string_view key, bool read_only,
                                              std::string_view passphrase = {});

  std::unique_ptr<Impl> impl_;
};

}  // namespace fin_db
