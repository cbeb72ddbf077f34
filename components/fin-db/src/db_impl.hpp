// db_impl.hpp: what the store's own source files (and its tests and benchmarks) see of a `Db`:
// its connection, and how a connection is opened and keyed.
//
// An operation of an area is a free function over `Db&` defined in its own source file, reaching
// the connection as `DbAccess::conn(db)` and the statement layer of statement.hpp.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "balances.hpp"
#include "fin_core/file_io.hpp"
#include "fin_db/db.hpp"
#include "line_log.hpp"
#include "log_folder.hpp"
#include "payees_kept.hpp"
#include "recurring_kept.hpp"
#include "statement.hpp"

namespace fin_db {

namespace detail {
// The file the connection has open, as the engine names it (links resolved, the name its
// companions are made beside); `fallback` when it names none.
std::filesystem::path opened_file(sqlite3* conn, const std::filesystem::path& fallback);
}  // namespace detail

struct Db::Impl {
  Impl(detail::Connection c, std::filesystem::path p, std::string_view k, bool reader)
      : conn(std::move(c)),
        path(std::move(p)),
        key(k),
        read_only(reader),
        guard(detail::opened_file(conn.get(), path)) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();  // wipes the kept passphrase

  // First, so that they outlive the connection whose update hook feeds them.
  detail::Balances balances;
  detail::LineLog line_log;
  // The repeating groups of the last ranges asked, kept against the line log.
  detail::RecurringKept recurring;
  // The lines of each payee, kept against the line log.
  detail::PayeesKept payees;
  detail::Connection conn;
  // Folds the log beside a writing connection; after it, so that it stops before the connection
  // closes.
  std::unique_ptr<detail::LogFolder> folder;
  // Name to kind of a category made by name; others are "expense".
  std::map<std::string, std::string, std::less<>> new_category_kinds = {};
  // What a reader of the same file is opened with.
  std::filesystem::path path;
  std::string key;
  // The raw key derived from `key` when the store opened; empty when it was not.
  std::string derived;
  bool read_only = false;
  // Keeps our own reads of outside files off the store's file while it is open; made after the
  // connection opened the file, so that it knows that very file.
  fin_core::file_io::StoreGuard guard;
};

inline sqlite3* Db::conn() const {
  return impl_->conn.get();
}

namespace detail {

// For the areas' operations, and for tests and benchmarks that drive the connection with their
// own SQL.
struct DbAccess {
  static sqlite3* conn(const Db& db) { return db.conn(); }
  // The connection's kept state (balances, the kinds of categories made by name).
  static Db::Impl& impl(const Db& db) { return *db.impl_; }
  // The connection's update hook, over its `Db::Impl`.
  static void written(void* impl, int op, const char* schema, const char* table,
                      sqlite3_int64 rowid);
};

// How a connection opens the file: made when missing, or only an existing one, to write or
// only to read.
enum class Opening { create, existing, read };

// Opens the database file with the URI and no-mutex flags and no key, as `how` says.
[[nodiscard]] tl::expected<Connection, DbError> open_connection(const std::filesystem::path& path,
                                                                Opening how = Opening::create);

// A connection keyed with `key` and proven by one read, waiting for a lock held elsewhere first:
// a busy file answers as busy, any other failure of the proof "wrong key or not a Marlow
// database".
[[nodiscard]] tl::expected<Connection, DbError> keyed_connection(const std::filesystem::path& path,
                                                                 std::string_view key, Opening how);

// Applies the passphrase with sqlite3_key (never through SQL text), with the library's default
// cipher settings, and silences the library's own error printing.
[[nodiscard]] tl::expected<void, DbError> apply_key(sqlite3* db, std::string_view key);

// The raw key that `passphrase` stands for in the store at `path`, as the library derives it with
// its defaults, with the file's salt: "x'<key><salt>'" in hex. Keying a connection with it skips
// the slow derivation. Empty when the file's salt does not read. The salt is read through the
// engine's file layer, so calling this while connections of this process hold the file keeps
// their locks.
[[nodiscard]] std::string derived_key(const std::filesystem::path& path,
                                      std::string_view passphrase);

// A raw key for a new store: `passphrase` derived as above with a new random salt, which the
// library writes into the file it makes. Empty when no salt could be drawn.
[[nodiscard]] std::string fresh_key(std::string_view passphrase);

// Whether the library takes `key` as a raw key ("x'<hex>'") rather than deriving one from it.
bool is_raw_key(std::string_view key);

// How many times this process has run the slow derivation of a key from a passphrase, here or
// inside the library.
std::uint64_t key_derivations();

// Adds held_sum(x) to the connection's SQL: money added in 128 bits and held within 64 bits.
[[nodiscard]] tl::expected<void, DbError> add_held_sum(sqlite3* db);

// The path's bytes as the engine takes them, made absolute so that the URI flag never reads a
// name beginning "file:" as a URI. Invalid UTF-8 is kept: the engine names files by bytes.
std::string engine_path(const std::filesystem::path& path);

}  // namespace detail
}  // namespace fin_db
