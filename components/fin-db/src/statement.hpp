// statement.hpp: the store's private layer over the engine, shared by every source file of
// fin-db: the owned connection, prepared statements with positional binding and typed column
// reads, fixed batches, and transactions that roll back unless committed. Every engine failure
// becomes DbError::sqlite carrying the engine's text. Nothing here logs SQL or bound values.
//
// Prepared statements are kept per connection and handed out again for the same SQL text, so a
// statement run once per line or once per call is prepared only once.
#pragma once
#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/result.hpp"  // MARLOW_TRY, MARLOW_ASSIGN_OR_RETURN for the store's sources
#include "fin_db/db_error.hpp"

namespace fin_db::detail {

// Finalizes the connection's kept statements, then closes it.
struct CloseDb {
  void operator()(sqlite3* db) const;
};
using Connection = std::unique_ptr<sqlite3, CloseDb>;

// The connection's latest error.
DbError engine_error(sqlite3* db);
// A query that must give one row gave none.
DbError no_rows();

// Bytes bound as a BLOB (a std::string_view binds as TEXT).
struct Blob {
  std::string_view bytes;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

struct KeptStatement;

// One prepared statement. Parameters are bound all at once, in order, as ?1, ?2, ...; text and
// bytes are copied, so temporaries may be passed. A statement is reset after it finishes, so it
// can be bound and run again (prepare once, run in a loop).
class Statement {
 public:
  // The connection's kept statement for `sql` when one is free, else a newly prepared one that is
  // kept from then on. Released (reset, bindings cleared) when this object goes.
  [[nodiscard]] static tl::expected<Statement, DbError> prepare(sqlite3* db, std::string_view sql);

  Statement(Statement&& other) noexcept
      : db_(other.db_),
        stmt_(std::exchange(other.stmt_, nullptr)),
        kept_(std::exchange(other.kept_, nullptr)),
        pending_(std::move(other.pending_)) {}
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Binds every parameter: integers (bool as 0/1), doubles, texts, Blob, std::nullopt or an
  // optional of those (none binds NULL). A count that differs from the statement's parameter
  // count, or a failed bind, is reported by the next step.
  template <class... Args>
  Statement& bind(const Args&... args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    pending_.reset();
    const int wanted = sqlite3_bind_parameter_count(stmt_);
    if (static_cast<int>(sizeof...(Args)) != wanted) {
      pending_ = DbError::sqlite("wrong number of parameters: " + std::to_string(sizeof...(Args)) +
                                 " given, " + std::to_string(wanted) + " needed");
      return *this;
    }
    [[maybe_unused]] int index = 0;
    (bind_one(++index, args), ...);
    return *this;
  }

  // Advances to the next row: true when a row is ready, false when the statement is done.
  [[nodiscard]] tl::expected<bool, DbError> step();
  // Runs a statement for its effect and answers the number of rows it changed. A row coming
  // back is an error of the statement layer.
  [[nodiscard]] tl::expected<std::int64_t, DbError> run();

  // Calls `read(*this)` for every row; `read` returns void or tl::expected<void, DbError>,
  // whose error stops the walk.
  template <class F>
  [[nodiscard]] tl::expected<void, DbError> each(F&& read) {
    for (;;) {
      MARLOW_ASSIGN_OR_RETURN(auto more, step());
      if (!more) return {};
      if constexpr (std::is_void_v<std::invoke_result_t<F&, const Statement&>>) {
        read(std::as_const(*this));
      } else {
        if (auto r = read(std::as_const(*this)); !r) {
          sqlite3_reset(stmt_);
          return tl::unexpected(r.error());
        }
      }
    }
  }

  // The first row read by `read(*this)`, or none when there is no row.
  template <class F>
  [[nodiscard]] auto first(F&& read)
      -> tl::expected<std::optional<std::invoke_result_t<F&, const Statement&>>, DbError> {
    using T = std::invoke_result_t<F&, const Statement&>;
    MARLOW_ASSIGN_OR_RETURN(auto row, step());
    if (!row) return std::optional<T>();
    std::optional<T> value(read(std::as_const(*this)));
    sqlite3_reset(stmt_);
    return value;
  }

  // The first row, which must exist (else no_rows()).
  template <class F>
  [[nodiscard]] auto one(F&& read)
      -> tl::expected<std::invoke_result_t<F&, const Statement&>, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto row, first(std::forward<F>(read)));
    if (!row) return tl::unexpected(no_rows());
    return std::move(*row);
  }

  // Column readers of the current row, counted from 0.
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int type(int col) const { return sqlite3_column_type(stmt_, col); }
  int columns() const { return sqlite3_column_count(stmt_); }
  std::string name(int col) const;
  std::int64_t i64(int col) const { return sqlite3_column_int64(stmt_, col); }
  double f64(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) const;
  // The text without a copy, valid until the statement steps on.
  std::string_view text_view(int col) const;
  std::string bytes(int col) const;  // a BLOB's bytes
  std::optional<std::int64_t> opt_i64(int col) const;
  std::optional<std::string> opt_text(int col) const;

  sqlite3_stmt* get() const { return stmt_; }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt, KeptStatement* kept)
      : db_(db), stmt_(stmt), kept_(kept) {}

  template <class T>
  void bind_one(int index, const T& value) {
    if constexpr (std::is_same_v<T, std::nullopt_t>) {
      check_bind(sqlite3_bind_null(stmt_, index));
    } else if constexpr (IsOptional<T>::value) {
      if (value) {
        bind_one(index, *value);
      } else {
        check_bind(sqlite3_bind_null(stmt_, index));
      }
    } else if constexpr (std::is_same_v<T, Blob>) {
      bind_blob(index, value.bytes);
    } else if constexpr (std::is_integral_v<T>) {
      check_bind(sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
      check_bind(sqlite3_bind_double(stmt_, index, static_cast<double>(value)));
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "unbindable type");
      bind_text(index, std::string_view(value));
    }
  }
  void bind_text(int index, std::string_view text);
  void bind_blob(int index, std::string_view bytes);
  void check_bind(int rc);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  KeptStatement* kept_;             // the connection's entry, or null when owned alone
  std::optional<DbError> pending_;  // a binding error, reported by the next step
};

// Runs fixed SQL text of one or more statements, ignoring any rows. The text takes no
// parameters: it must never hold a value from outside the store's code.
[[nodiscard]] tl::expected<void, DbError> exec(sqlite3* db, const char* sql);

// The page cache of a connection, and of one during a bulk write, in KiB. Every page read from
// disk is decrypted; the usual size keeps whole-ledger scans from decrypting the same pages again
// (the engine's default is about 2 MB).
constexpr int kCacheKiB = 64 * 1024;
// How long a connection waits for a lock another connection holds.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kBulkCacheKiB = 160 * 1024;

// Told of the commits of a connection's outermost transactions begun here (Transaction):
// `committing` runs inside the transaction just before its COMMIT, so what it writes commits with
// the rest; it takes back its own writes when it fails, and the commit goes on. `committed` follows
// once the COMMIT succeeded.
class CommitWatch {
 public:
  virtual ~CommitWatch() = default;
  virtual void committing(sqlite3* db) = 0;
  virtual void committed() = 0;
};
// Sets the connection's watch; none stops it. REQUIRES: the watch outlives the connection.
void watch_commits(sqlite3* db, CommitWatch* watch);

// One transaction on the connection: "BEGIN DEFERRED", or a savepoint when the connection is
// already inside one, so operations compose. The destructor rolls back unless commit()
// succeeded; a failing rollback is not reported.
//
// join() takes no savepoint inside a transaction begun here: a savepoint keeps a copy of every
// page changed under it until it ends, which for a bulk write is most of the indexes. A joined
// transaction that ends without commit() cannot take back its own writes, so the innermost
// transaction around it can then no longer commit: its commit() rolls it back and fails, and its
// rollback clears the mark.
class Transaction {
 public:
  // `immediate` takes the write lock at once (BEGIN IMMEDIATE); inside an open transaction the
  // savepoint has whatever lock the outer one holds.
  [[nodiscard]] static tl::expected<Transaction, DbError> begin(sqlite3* db,
                                                                bool immediate = false);
  [[nodiscard]] static tl::expected<Transaction, DbError> join(sqlite3* db);
  // For a bulk write inside a begun transaction: the page cache grows to kBulkCacheKiB until the
  // outermost transaction ends, so the pages it changes stay in memory instead of being spilled
  // to the log and read back, each time decrypted again.
  static void raise_cache(sqlite3* db);
  // The same for a bulk write of `rows` new lines, the cache sized to the work: the books and a
  // quarter KiB a line, 8 MiB at least and kBulkCacheKiB at most, below the usual size for small
  // books. A larger one would hold pages the write never reads again: a large statement into
  // small books needs far less. A later, smaller size leaves the larger.
  static void raise_cache(sqlite3* db, std::size_t rows);
  // Inside a begun transaction, a page cache of at most `kib` until the outermost one ends: the
  // changed pages past it are written to the log early. A sort the engine does (an index built
  // anew) is not bound by it: with temporary files in memory it holds all it sorts.
  static void limit_cache(sqlite3* db, int kib);
  [[nodiscard]] tl::expected<void, DbError> commit();

  Transaction(Transaction&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), kind_(other.kind_), level_(other.level_) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

 private:
  enum class Kind { Outer, Savepoint, Joined };
  Transaction(sqlite3* db, Kind kind, int level) : db_(db), kind_(kind), level_(level) {}
  void roll_back();

  sqlite3* db_;  // null once committed or moved from
  Kind kind_;
  int level_;  // how many begun transactions hold the connection, this one included
};

// The dialect's upsert: runs `update_sql`, and `insert_sql` when the update changed no row,
// both with the same parameters, in one transaction. Fires the same triggers as an upsert would.
template <class... Args>
[[nodiscard]] tl::expected<void, DbError> update_or_insert(sqlite3* db, std::string_view update_sql,
                                                           std::string_view insert_sql,
                                                           const Args&... args) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(auto update, Statement::prepare(db, update_sql));
  MARLOW_ASSIGN_OR_RETURN(auto changed, update.bind(args...).run());
  if (changed == 0) {
    MARLOW_ASSIGN_OR_RETURN(auto insert, Statement::prepare(db, insert_sql));
    MARLOW_TRY(insert.bind(args...).run());
  }
  return tx.commit();
}

// Prepares `sql`, binds `args` and runs it for its effect; the number of rows changed.
template <class... Args>
[[nodiscard]] tl::expected<std::int64_t, DbError> run(sqlite3* db, std::string_view sql,
                                                      const Args&... args) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  return st.bind(args...).run();
}

// Prepares `sql`, binds `args` and answers the first column of the first row as T (std::string
// or std::int64_t); none when there is no row or the value is NULL.
template <class T, class... Args>
[[nodiscard]] tl::expected<std::optional<T>, DbError> query_value(sqlite3* db, std::string_view sql,
                                                                  const Args&... args) {
  static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t>);
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  MARLOW_ASSIGN_OR_RETURN(auto row, st.bind(args...).first([](const Statement& s) {
    if constexpr (std::is_same_v<T, std::string>) {
      return s.opt_text(0);
    } else {
      return s.opt_i64(0);
    }
  }));
  return row.value_or(std::nullopt);
}

template <class... Args>
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> query_text(sqlite3* db,
                                                                           std::string_view sql,
                                                                           const Args&... args) {
  return query_value<std::string>(db, sql, args...);
}

template <class... Args>
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> query_i64(sqlite3* db,
                                                                           std::string_view sql,
                                                                           const Args&... args) {
  return query_value<std::int64_t>(db, sql, args...);
}

}  // namespace fin_db::detail
