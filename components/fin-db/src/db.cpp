// db.cpp: opening the store, converting an unencrypted file, and writing snapshots.
//
// The key is a passphrase: it is applied with sqlite3_key or bound as a parameter, never written
// into SQL text, and never logged. The store writes SQLCipher 4's default file format: no cipher
// setting of its own, so a file opens with the library's defaults and the key.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "db_impl.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "migrations.hpp"

namespace fin_db {
namespace detail {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// The library writes its own errors (a wrong key's "hmac check failed") to stderr; the store
// reports them through DbError instead.
void quiet_cipher_log(sqlite3* db) {
  (void)exec(db, "PRAGMA cipher_log_level = NONE");
}

// The engine's memory statistics take one process-wide mutex on every allocation, and Debian's
// build allocates each small object with malloc: a reader beside the store's own connection
// would otherwise slow both down. Set once, before anything here starts the engine; nothing here
// reads the statistics.
void start_engine() {
  static const bool quiet_memory = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)quiet_memory;
}

// Reads the first `head.size()` bytes of the file at `path` through the engine's own file layer,
// never through a descriptor of ours: closing one on a file that a connection of this process
// holds would drop every lock the process holds on it, and another process's last connection
// would then take the log beside it for its own and delete it. The engine keeps such a
// descriptor open until this process's locks on the file go. False when the file is missing,
// unreadable or shorter.
bool read_head(const std::filesystem::path& path, std::span<unsigned char> head) {
  const std::string name = engine_path(path);
  if (name.find('\0') != std::string::npos) return false;
  start_engine();
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (vfs == nullptr || vfs->szOsFile <= 0) return false;
  const auto slots = (static_cast<std::size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
                     sizeof(std::max_align_t);
  const auto storage = std::make_unique<std::max_align_t[]>(slots);
  auto* file = reinterpret_cast<sqlite3_file*>(storage.get());
  file->pMethods = nullptr;
  const int opened =
      vfs->xOpen(vfs, name.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, nullptr);
  // The layer may ask to be closed even after a failed open: whenever it set its methods.
  bool read = false;
  if (opened == SQLITE_OK && file->pMethods != nullptr)
    read = file->pMethods->xRead(file, head.data(), static_cast<int>(head.size()), 0) == SQLITE_OK;
  if (file->pMethods != nullptr) file->pMethods->xClose(file);
  return read;
}

bool busy_code(sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

DbError busy() {
  return DbError::sqlite("database is busy");
}
DbError empty_key() {
  return DbError::invalid("the key is empty");
}

// The engine's companion files of a database: "<path>-wal" and "<path>-shm".
std::filesystem::path beside(const std::filesystem::path& path, const char* suffix) {
  return std::filesystem::path(path.native() + suffix);
}

void remove_quietly(const std::filesystem::path& path) {
  (void)fin_core::file_io::remove_file(path);
  (void)fin_core::file_io::remove_file(beside(path, "-journal"));
}

// Where a snapshot is made: beside the store, in the folder only this program writes.
std::filesystem::path snapshot_file(sqlite3* conn, const std::filesystem::path& path) {
  const auto store = opened_file(conn, path);
  // Appended piecewise (GCC 12 warns falsely on "." + name).
  std::string hidden = ".";
  hidden += store.filename().string();
  hidden += ".snapshot";
  return store.parent_path() / hidden;
}

// Folds a leftover write-ahead log into the file. False when it could not be folded in whole,
// because another connection still reads or writes; other failures are met again by the next step.
bool fold_log(sqlite3* db) {
  auto st = Statement::prepare(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (!st) return !busy_code(db);
  auto row = st->first([](const Statement& s) {
    return std::array<std::int64_t, 3>{s.i64(0), s.i64(1), s.i64(2)};
  });
  if (!row) return !busy_code(db);
  if (!*row) return true;
  const auto [still_busy, log_frames, folded_frames] = **row;
  return still_busy == 0 && log_frames == folded_frames;
}

// Copies the whole plain database, schema and rows, into a new file at `target` encrypted with
// `key`, gives the copy `version` and flushes it to the disk.
tl::expected<void, DbError> export_encrypted(sqlite3* db, const std::filesystem::path& target,
                                             std::string_view key, int version) {
  const std::string name = engine_path(target);
  if (name.find('\0') != std::string::npos) {
    return tl::unexpected(DbError::sqlite("path contains a zero byte"));
  }
  MARLOW_TRY(run(db, "ATTACH DATABASE ?1 AS enc KEY ?2", name, key));
  const std::string copy =
      fmt::format("SELECT sqlcipher_export('enc'); PRAGMA enc.user_version = {};", version);
  auto copied = exec(db, copy.c_str());
  auto detached = exec(db, "DETACH DATABASE enc");
  if (!copied) return copied;
  if (!detached) return detached;
  if (auto synced = fin_core::sync_file(target); !synced)
    return tl::unexpected(DbError::sqlite(synced.error()));
  return {};
}

}  // namespace

// A written line marks its block of the kept balances and goes into the line log; an account or
// a category changes what its lines read as; a split part is only counted (its line is not known).
void DbAccess::written(void* impl, int op, const char* schema, const char* table,
                       sqlite3_int64 rowid) {
  if (std::strcmp(schema, "main") != 0) return;
  auto& kept = *static_cast<Db::Impl*>(impl);
  if (std::strcmp(table, "txn") == 0) {
    kept.balances.line(rowid);
    kept.line_log.line(rowid);
  } else if (std::strcmp(table, "account") == 0 || std::strcmp(table, "category") == 0) {
    kept.line_log.everything();
  } else if (std::strcmp(table, "split") == 0) {
    kept.line_log.part();
  } else if (std::strcmp(table, "sync_origin") == 0 && op == SQLITE_DELETE) {
    kept.line_log.everything();  // lines no longer a partner's
  }
}

std::string engine_path(const std::filesystem::path& path) {
  std::error_code ec;
  const auto full = std::filesystem::absolute(path, ec);
  return ec ? path.native() : full.native();
}

std::filesystem::path opened_file(sqlite3* conn, const std::filesystem::path& fallback) {
  const char* name = sqlite3_db_filename(conn, "main");
  if (name == nullptr || *name == '\0') return engine_path(fallback);
  return name;
}

tl::expected<Connection, DbError> open_connection(const std::filesystem::path& path, Opening how) {
  if (path.native().find('\0') != std::string::npos) {
    return tl::unexpected(DbError::sqlite("path contains a zero byte"));
  }
  start_engine();
  fin_core::file_io::keep_private(engine_path(path), {"-wal", "-shm"});
  sqlite3* raw = nullptr;
  const int flags =
      kOpenFlags | (how == Opening::read       ? SQLITE_OPEN_READONLY
                    : how == Opening::existing ? SQLITE_OPEN_READWRITE
                                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(engine_path(path).c_str(), &raw, flags, nullptr);
  Connection conn(raw);
  if (rc != SQLITE_OK) return tl::unexpected(engine_error(raw));
  return conn;
}

tl::expected<Connection, DbError> keyed_connection(const std::filesystem::path& path,
                                                   std::string_view key, Opening how) {
  MARLOW_ASSIGN_OR_RETURN(auto conn, open_connection(path, how));
  sqlite3* db = conn.get();
  // Waits for a lock held elsewhere before the proof below, so a busy file is not taken for a
  // wrong key.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  MARLOW_TRY(apply_key(db, key));
  auto proof =
      Statement::prepare(db, "SELECT count(*) FROM sqlite_master").and_then([](Statement st) {
        return st.one([](const Statement& s) { return s.i64(0); });
      });
  if (!proof) {
    if (busy_code(db)) return tl::unexpected(proof.error());
    return tl::unexpected(DbError::invalid("wrong key or not a Marlow database"));
  }
  return conn;
}

namespace {

std::atomic<std::uint64_t> derivations{0};

// SQLCipher 4's defaults: PBKDF2-HMAC-SHA512, 256,000 rounds, a 32-byte key; written with the
// salt so that the library takes it whole.
std::string key_spec(std::string_view passphrase, std::span<const unsigned char, 16> salt) {
  constexpr int kRounds = 256'000;
  if (passphrase.size() > static_cast<std::size_t>(INT32_MAX)) return {};
  ++derivations;
  std::array<unsigned char, 32> key{};
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(),
                        salt.size(), kRounds, EVP_sha512(), key.size(), key.data()) != 1)
    return {};
  std::string spec;
  spec.reserve(3 + 2 * (key.size() + salt.size()));  // no copy of the key left behind by growing
  spec = "x'";
  for (const unsigned char byte : key) fmt::format_to(std::back_inserter(spec), "{:02x}", byte);
  for (const unsigned char byte : salt) fmt::format_to(std::back_inserter(spec), "{:02x}", byte);
  spec += '\'';
  OPENSSL_cleanse(key.data(), key.size());
  return spec;
}

}  // namespace

std::string derived_key(const std::filesystem::path& path, std::string_view passphrase) {
  // The salt is the file's first 16 bytes.
  std::array<unsigned char, 16> salt{};
  if (!read_head(path, salt)) return {};
  return key_spec(passphrase, salt);
}

std::string fresh_key(std::string_view passphrase) {
  std::array<unsigned char, 16> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
  return key_spec(passphrase, salt);
}

bool is_raw_key(std::string_view key) {
  // The library's own test: a key of 32 bytes, alone or with a salt of 16, in hex.
  if (!key.starts_with("x'") && !key.starts_with("X'")) return false;
  if (!key.ends_with('\'') || (key.size() != 3 + 64 && key.size() != 3 + 96)) return false;
  return std::ranges::all_of(key.substr(2, key.size() - 3),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::uint64_t key_derivations() {
  return derivations.load();
}

tl::expected<void, DbError> apply_key(sqlite3* db, std::string_view key) {
  if (key.empty()) return tl::unexpected(empty_key());
  if (key.size() > static_cast<std::size_t>(INT32_MAX) ||
      sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    return tl::unexpected(engine_error(db));
  }
  if (!is_raw_key(key)) ++derivations;  // the library derives it at the first read
  quiet_cipher_log(db);
  return {};
}

}  // namespace detail

Db::Impl::~Impl() {
  if (conn) balances.keep(conn.get());
  explicit_bzero(key.data(), key.size());
  explicit_bzero(derived.data(), derived.size());
}

Db::Db(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Db::Db(Db&&) noexcept = default;
Db& Db::operator=(Db&&) noexcept = default;
Db::~Db() = default;

tl::expected<Db, DbError> Db::open_encrypted(const std::filesystem::path& path,
                                             std::string_view key) {
  if (key.empty() || detail::is_raw_key(key)) return open_keyed(path, key, false);
  // Derived once, here: the readers and the log's folder are handed the raw key, so that a start
  // runs the slow derivation once rather than once for each of them.
  std::string derived = detail::derived_key(path, key);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (derived.empty() && (ec || size == 0)) derived = detail::fresh_key(key);
  if (!derived.empty()) {
    auto db = open_keyed(path, derived, false, key);
    explicit_bzero(derived.data(), derived.size());
    if (db || db.error().kind() != DbError::Kind::Invalid) return db;
  }
  // A key the library reads otherwise takes the slow way.
  return open_keyed(path, key, false);
}

void Db::keep_for_next_open() {
  if (impl_->conn) impl_->balances.keep(conn());
}

tl::expected<void, DbError> Db::checkpoint() {
  std::unique_lock<std::mutex> paused;
  if (impl_->folder) paused = impl_->folder->pause();
  if (!detail::fold_log(conn())) return tl::unexpected(detail::busy());
  return {};
}

ReaderOpener Db::reader_opener() const {
  return ReaderOpener(impl_->path, impl_->key, impl_->derived);
}

ReaderOpener::ReaderOpener(const ReaderOpener& other) : path_(other.path_), key_(other.key_) {
  std::lock_guard lock(other.derive_mutex_);
  derived_ = other.derived_;
}

ReaderOpener::~ReaderOpener() {
  explicit_bzero(key_.data(), key_.size());
  if (derived_) explicit_bzero(derived_->data(), derived_->size());
}

tl::expected<Db, DbError> ReaderOpener::open() const {
  std::string derived;
  {
    // Derived once, by the first reader to open; the others wait for it rather than repeat it.
    std::lock_guard lock(derive_mutex_);
    if (!derived_) derived_ = detail::derived_key(path_, key_);
    derived = *derived_;
  }
  if (!derived.empty()) {
    auto db = Db::open_keyed(path_, derived, true);
    explicit_bzero(derived.data(), derived.size());
    if (db) return db;
  }
  // A key the library reads otherwise (or a file without its salt yet) takes the slow way.
  return Db::open_keyed(path_, key_, true);
}

tl::expected<std::int64_t, DbError> Db::data_version() const {
  return detail::data_version(conn());
}

tl::expected<Db, DbError> Db::open_keyed(const std::filesystem::path& path, std::string_view key,
                                         bool read_only, std::string_view passphrase) {
  if (key.empty()) return tl::unexpected(detail::empty_key());
  MARLOW_ASSIGN_OR_RETURN(
      auto conn, detail::keyed_connection(
                     path, key, read_only ? detail::Opening::read : detail::Opening::create));
  auto impl = std::make_unique<Impl>(std::move(conn), path, passphrase.empty() ? key : passphrase,
                                     read_only);
  if (!passphrase.empty()) impl->derived = std::string(key);
  return init(std::move(impl));
}

tl::expected<Db, DbError> Db::init(std::unique_ptr<Impl> impl) {
  sqlite3* db = impl->conn.get();
  MARLOW_TRY(detail::exec(db, "PRAGMA foreign_keys = ON"));
  // The triggers were written for the engine's own default; Debian's build turns it on.
  (void)detail::exec(db, "PRAGMA recursive_triggers = OFF");
  // The store works in whatever mode it has when WAL is refused; a reader takes the file's mode.
  if (!impl->read_only) {
    (void)detail::exec(db, "PRAGMA journal_mode = WAL");
    impl->folder = std::make_unique<detail::LogFolder>(
        impl->path, impl->derived.empty() ? impl->key : impl->derived);
    impl->folder->watch(db);
  }
  (void)detail::exec(db, fmt::format("PRAGMA cache_size = -{}", detail::kCacheKiB).c_str());
  if (sqlite3_busy_timeout(db, detail::kBusyTimeoutMs) != SQLITE_OK) {
    return tl::unexpected(detail::engine_error(db));
  }
  MARLOW_TRY(detail::add_held_sum(db));
  if (impl->read_only) {
    MARLOW_ASSIGN_OR_RETURN(auto version, migrations::version(db));
    if (!migrations::reads_as_latest(version)) {
      return tl::unexpected(DbError::invalid("the store's schema is not this program's"));
    }
  } else {
    MARLOW_TRY(migrations::run(db));
  }
  sqlite3_update_hook(db, &detail::DbAccess::written, impl.get());
  // The writer keeps the account sums of what it changed with each of its commits.
  if (!impl->read_only) detail::watch_commits(db, &impl->balances);
  return Db(std::move(impl));
}

bool Db::is_plain_file(const std::filesystem::path& path) {
  static constexpr char kHeader[16] = "SQLite format 3";  // with its zero byte
  std::array<unsigned char, 16> head{};
  return detail::read_head(path, head) && std::memcmp(head.data(), kHeader, head.size()) == 0;
}

tl::expected<void, DbError> Db::encrypt_plain_file(const std::filesystem::path& path,
                                                   std::string_view key) {
  if (key.empty()) return tl::unexpected(detail::empty_key());
  auto tmp = path;
  tmp.replace_extension("db.enc-tmp");
  detail::remove_quietly(tmp);

  {
    MARLOW_ASSIGN_OR_RETURN(auto conn, detail::open_connection(path));
    sqlite3* db = conn.get();
    // Committed changes may still sit in the log; it is deleted below, so it must be empty.
    if (!detail::fold_log(db)) return tl::unexpected(detail::busy());
    MARLOW_ASSIGN_OR_RETURN(auto version, migrations::version(db));
    detail::quiet_cipher_log(db);
    if (auto r = detail::export_encrypted(db, tmp, key, version); !r) {
      conn.reset();
      detail::remove_quietly(tmp);
      return r;
    }
  }  // the plain connection closes here

  const auto wal = detail::beside(path, "-wal");
  std::error_code ec;
  const auto wal_size = std::filesystem::file_size(wal, ec);
  if (!ec && wal_size > 0) {
    // Someone wrote after the log was folded in: deleting it now would lose that change.
    detail::remove_quietly(tmp);
    return tl::unexpected(detail::busy());
  }
  (void)fin_core::file_io::remove_file(wal);
  (void)fin_core::file_io::remove_file(detail::beside(path, "-shm"));
  // On failure the encrypted copy stays under its temporary name beside the untouched plain file.
  if (auto moved = fin_core::rename_durably(tmp, path); !moved) {
    return tl::unexpected(DbError::invalid(fin_core::file_io::opening_text(moved.error())));
  }
  return {};
}

tl::expected<void, DbError> Db::snapshot(const fin_core::PutPiece& put) {
  const auto tmp = detail::snapshot_file(conn(), impl_->path);
  detail::remove_quietly(tmp);  // the engine writes no copy over a file
  const std::string name = detail::engine_path(tmp);
  if (name.find('\0') != std::string::npos) {
    return tl::unexpected(DbError::sqlite("path contains a zero byte"));
  }
  // Written through the keyed connection, the copy has the store's key and cipher settings, and
  // it is one consistent read: changes still in the write-ahead log are in it.
  tl::expected<void, DbError> copied;
  if (auto made = detail::run(conn(), "VACUUM INTO ?1", name); !made) {
    copied = tl::unexpected(made.error());
  } else {
    auto sent = fin_core::file_io::open_for_reading(tmp).and_then(
        [&](const fin_core::file_io::Fd& fd) { return fin_core::file_io::each_piece(fd, put); });
    if (!sent) copied = tl::unexpected(DbError::sqlite(sent.error()));
  }
  detail::remove_quietly(tmp);
  return copied;
}

void Db::remove_interrupted_snapshot() {
  detail::remove_quietly(detail::snapshot_file(conn(), impl_->path));
}

}  // namespace fin_db
