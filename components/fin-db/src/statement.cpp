// statement.cpp: the non-template half of the statement layer.
#include "statement.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <unordered_map>

namespace fin_db::detail {

// One statement the connection keeps. While a Statement holds it, it is busy; an entry whose
// cache went while it was busy is orphaned, and its holder finalizes it.
struct KeptStatement {
  sqlite3_stmt* stmt = nullptr;
  std::uint64_t last_used = 0;
  bool busy = false;
  bool orphaned = false;
};

namespace {

// The connection's own T under `name`, made on first use and deleted with the connection.
template <class T>
T& client_data(sqlite3* db, const char* name) {
  if (auto* value = static_cast<T*>(sqlite3_get_clientdata(db, name))) return *value;
  auto* value = new T();
  sqlite3_set_clientdata(db, name, value, [](void* p) { delete static_cast<T*>(p); });
  return *value;
}

constexpr const char* kCacheName = "fin_db.statements";
// Enough for every fixed statement of the store; texts built per call (lists of ids) make the
// rest, and the least recently used of those go first.
constexpr std::size_t kCacheSize = 256;

class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  static StatementCache& of(sqlite3* db) { return client_data<StatementCache>(db, kCacheName); }
  static StatementCache* existing(sqlite3* db) {
    return static_cast<StatementCache*>(sqlite3_get_clientdata(db, kCacheName));
  }

  // The free entry for `sql`, marked busy; null when there is none.
  KeptStatement* take(std::string_view sql) {
    const auto it = entries_.find(sql);
    if (it == entries_.end() || it->second->busy) return nullptr;
    it->second->busy = true;
    it->second->last_used = ++clock_;
    return it->second;
  }

  // Keeps `stmt` for `sql`, busy; null when another statement of that text is kept already.
  KeptStatement* keep(std::string_view sql, sqlite3_stmt* stmt) {
    if (entries_.size() >= kCacheSize) evict_one();
    auto [it, fresh] = entries_.try_emplace(std::string(sql), nullptr);
    if (!fresh) return nullptr;
    it->second = new KeptStatement{stmt, ++clock_, true, false};
    return it->second;
  }

  // Finalizes every free statement; busy ones are left to their holders.
  void clear() {
    for (auto& [sql, entry] : entries_) {
      if (entry->busy) {
        entry->orphaned = true;
      } else {
        sqlite3_finalize(entry->stmt);
        delete entry;
      }
    }
    entries_.clear();
  }

 private:
  void evict_one() {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!it->second->busy &&
          (oldest == entries_.end() || it->second->last_used < oldest->second->last_used))
        oldest = it;
    }
    if (oldest == entries_.end()) return;
    sqlite3_finalize(oldest->second->stmt);
    delete oldest->second;
    entries_.erase(oldest);
  }

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, KeptStatement*, TextHash, std::equal_to<>> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace

void CloseDb::operator()(sqlite3* db) const {
  // Kept statements would hold the connection open (a zombie) until finalized.
  if (auto* cache = StatementCache::existing(db)) cache->clear();
  sqlite3_close_v2(db);
}

DbError engine_error(sqlite3* db) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : nullptr;
  return DbError::sqlite(text != nullptr ? text : "out of memory");
}

DbError no_rows() {
  return DbError::sqlite("Query returned no rows");
}

tl::expected<Statement, DbError> Statement::prepare(sqlite3* db, std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    return tl::unexpected(DbError::sqlite("string or blob too big"));
  StatementCache& cache = StatementCache::of(db);
  if (KeptStatement* kept = cache.take(sql)) return Statement(db, kept->stmt, kept);

  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return tl::unexpected(engine_error(db));
  }
  if (raw == nullptr) return tl::unexpected(DbError::sqlite("empty statement"));
  // Only one statement per Statement: trailing SQL would silently never run.
  for (const char* p = tail; p != nullptr && p < sql.data() + sql.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
      sqlite3_finalize(raw);
      return tl::unexpected(DbError::sqlite("multiple statements provided"));
    }
  }
  // A text already kept and busy (a walk that runs its own SQL again) gets a statement of its own.
  return Statement(db, raw, cache.keep(sql, raw));
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (kept_ == nullptr || kept_->orphaned) {
    sqlite3_finalize(stmt_);
    delete kept_;
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  kept_->busy = false;
}

tl::expected<bool, DbError> Statement::step() {
  if (pending_) {
    DbError error = *pending_;
    return tl::unexpected(std::move(error));
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    sqlite3_reset(stmt_);
    return false;
  }
  DbError error = engine_error(db_);
  sqlite3_reset(stmt_);
  return tl::unexpected(std::move(error));
}

tl::expected<std::int64_t, DbError> Statement::run() {
  MARLOW_ASSIGN_OR_RETURN(auto row, step());
  if (row) {
    sqlite3_reset(stmt_);
    return tl::unexpected(DbError::sqlite("statement returned rows where none were expected"));
  }
  return static_cast<std::int64_t>(sqlite3_changes(db_));
}

std::string Statement::name(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  return n != nullptr ? n : "";
}

std::string Statement::text(int col) const {
  return std::string(text_view(col));
}

std::string_view Statement::text_view(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  return p != nullptr ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

std::string Statement::bytes(int col) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  return p != nullptr ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

std::optional<std::int64_t> Statement::opt_i64(int col) const {
  if (is_null(col)) return std::nullopt;
  return i64(col);
}

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

void Statement::bind_text(int index, std::string_view text) {
  // A non-null pointer even for "", so the value is an empty text rather than NULL.
  check_bind(sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_blob(int index, std::string_view bytes) {
  if (bytes.empty()) {
    check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  } else {
    check_bind(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK && !pending_) pending_ = engine_error(db_);
}

tl::expected<void, DbError> exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    DbError error = DbError::sqlite(message != nullptr ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return tl::unexpected(std::move(error));
  }
  return {};
}

namespace {

// The transactions begun on a connection: how many are open, and the level of the innermost one
// holding a joined transaction that failed (0: none).
struct TransactionState {
  int open = 0;
  int doomed_at = 0;
  int raised_kib = 0;  // of a bulk write, 0: none; the outer one puts the usual size back
};

constexpr const char* kTransactionsName = "fin_db.transactions";
constexpr const char* kCommitWatchName = "fin_db.commit_watch";

TransactionState& transactions_of(sqlite3* db) {
  return client_data<TransactionState>(db, kTransactionsName);
}

// A failure leaves the cache as it was, which costs only memory.
void set_cache_kib(sqlite3* db, int kib) {
  (void)exec(db, ("PRAGMA cache_size = -" + std::to_string(kib)).c_str());
}

// The pages the bulk write kept beyond the usual size are let go once it has ended.
void lower_cache(sqlite3* db, TransactionState& state) {
  if (state.raised_kib == 0) return;
  set_cache_kib(db, kCacheKiB);
  state.raised_kib = 0;
}

}  // namespace

void watch_commits(sqlite3* db, CommitWatch* watch) {
  sqlite3_set_clientdata(db, kCommitWatchName, watch, nullptr);
}

tl::expected<Transaction, DbError> Transaction::begin(sqlite3* db, bool immediate) {
  const bool nested = sqlite3_get_autocommit(db) == 0;
  const char* outer = immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  MARLOW_TRY(exec(db, nested ? "SAVEPOINT fin_db_nested" : outer));
  TransactionState& state = transactions_of(db);
  if (!nested) {
    if (state.raised_kib != 0) set_cache_kib(db, kCacheKiB);
    state = TransactionState{};
  }
  ++state.open;
  return Transaction(db, nested ? Kind::Savepoint : Kind::Outer, state.open);
}

tl::expected<Transaction, DbError> Transaction::join(sqlite3* db) {
  const TransactionState& state = transactions_of(db);
  // Outside a transaction begun here nothing would see a failure: take a savepoint then.
  if (sqlite3_get_autocommit(db) != 0 || state.open == 0) return begin(db);
  return Transaction(db, Kind::Joined, state.open);
}

tl::expected<void, DbError> Transaction::commit() {
  if (db_ == nullptr) return {};
  if (kind_ == Kind::Joined) {
    db_ = nullptr;
    return {};
  }
  const TransactionState& state = transactions_of(db_);
  if (state.doomed_at != 0 && state.doomed_at >= level_) {
    roll_back();
    return tl::unexpected(
        DbError::sqlite("the change was taken back: one of its steps failed part-way"));
  }
  auto* watch = kind_ == Kind::Outer
                    ? static_cast<CommitWatch*>(sqlite3_get_clientdata(db_, kCommitWatchName))
                    : nullptr;
  if (watch != nullptr) watch->committing(db_);
  if (auto r = exec(db_, kind_ == Kind::Savepoint ? "RELEASE fin_db_nested" : "COMMIT"); !r)
    return r;
  TransactionState& open = transactions_of(db_);
  open.open = kind_ == Kind::Outer ? 0 : level_ - 1;
  if (kind_ == Kind::Outer) lower_cache(db_, open);
  db_ = nullptr;
  if (watch != nullptr) watch->committed();
  return {};
}

namespace {

void raise_cache_to(sqlite3* db, int kib) {
  TransactionState& state = transactions_of(db);
  if (state.open == 0 || state.raised_kib >= kib) return;
  set_cache_kib(db, kib);
  state.raised_kib = kib;
}

}  // namespace

void Transaction::raise_cache(sqlite3* db) {
  raise_cache_to(db, kBulkCacheKiB);
}

void Transaction::raise_cache(sqlite3* db, std::size_t rows) {
  // About a quarter KiB a new line keeps the pages of the indexes the lines reach in turn; the
  // books' own pages are all the write can read again.
  constexpr std::int64_t kLeastKiB = 8 * 1024;
  const auto pages = query_i64(db, "PRAGMA page_count");
  const auto page_size = query_i64(db, "PRAGMA page_size");
  const std::int64_t books_kib =
      pages && page_size ? pages->value_or(0) * page_size->value_or(0) / 1024 : kBulkCacheKiB;
  const std::int64_t want = books_kib + static_cast<std::int64_t>(rows / 4);
  raise_cache_to(db, static_cast<int>(std::clamp<std::int64_t>(want, kLeastKiB, kBulkCacheKiB)));
}

void Transaction::limit_cache(sqlite3* db, int kib) {
  TransactionState& state = transactions_of(db);
  if (state.open == 0 || kib >= (state.raised_kib != 0 ? state.raised_kib : kCacheKiB)) return;
  set_cache_kib(db, kib);
  state.raised_kib = kib;
}

void Transaction::roll_back() {
  TransactionState& state = transactions_of(db_);
  if (kind_ == Kind::Savepoint) {
    (void)exec(db_, "ROLLBACK TO fin_db_nested; RELEASE fin_db_nested");
  } else if (sqlite3_get_autocommit(db_) == 0) {
    // The engine may already have rolled back on its own (a full disk, say).
    (void)exec(db_, "ROLLBACK");
  }
  // What the failed joined transaction left is gone with this one.
  if (state.doomed_at >= level_) state.doomed_at = 0;
  state.open = kind_ == Kind::Outer ? 0 : level_ - 1;
  if (kind_ == Kind::Outer) lower_cache(db_, state);
  db_ = nullptr;
}

Transaction::~Transaction() {
  if (db_ == nullptr) return;
  if (kind_ == Kind::Joined) {
    TransactionState& state = transactions_of(db_);
    if (state.doomed_at == 0 || level_ < state.doomed_at) state.doomed_at = level_;
    return;
  }
  roll_back();
}

}  // namespace fin_db::detail
