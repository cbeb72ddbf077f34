// statement.cpp: the non-template half of the statement layer.
#include "statement.hpp"

#include <climits>

namespace fin_db::detail {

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
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return tl::unexpected(engine_error(db));
  }
  if (raw == nullptr) return tl::unexpected(DbError::sqlite("empty statement"));
  Statement st(db, raw);
  // Only one statement per Statement: trailing SQL would silently never run.
  for (const char* p = tail; p != nullptr && p < sql.data() + sql.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
      return tl::unexpected(DbError::sqlite("multiple statements provided"));
    }
  }
  return st;
}

tl::expected<bool, DbError> Statement::step() {
  if (pending_) {
    DbError error = *pending_;
    return tl::unexpected(std::move(error));
  }
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    sqlite3_reset(stmt_.get());
    return false;
  }
  DbError error = engine_error(db_);
  sqlite3_reset(stmt_.get());
  return tl::unexpected(std::move(error));
}

tl::expected<std::int64_t, DbError> Statement::run() {
  auto row = step();
  if (!row) return tl::unexpected(row.error());
  if (*row) {
    sqlite3_reset(stmt_.get());
    return tl::unexpected(DbError::sqlite("statement returned rows where none were expected"));
  }
  return static_cast<std::int64_t>(sqlite3_changes(db_));
}

std::string Statement::name(int col) const {
  const char* n = sqlite3_column_name(stmt_.get(), col);
  return n != nullptr ? n : "";
}

std::string Statement::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  const int n = sqlite3_column_bytes(stmt_.get(), col);
  return p != nullptr ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

std::string Statement::bytes(int col) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), col));
  const int n = sqlite3_column_bytes(stmt_.get(), col);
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
  check_bind(sqlite3_bind_text64(stmt_.get(), index, text.empty() ? "" : text.data(), text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_blob(int index, std::string_view bytes) {
  if (bytes.empty()) {
    check_bind(sqlite3_bind_zeroblob(stmt_.get(), index, 0));
  } else {
    check_bind(
        sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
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

tl::expected<Transaction, DbError> Transaction::begin(sqlite3* db) {
  const bool nested = sqlite3_get_autocommit(db) == 0;
  if (auto r = exec(db, nested ? "SAVEPOINT fin_db_nested" : "BEGIN DEFERRED"); !r) {
    return tl::unexpected(r.error());
  }
  return Transaction(db, nested);
}

tl::expected<void, DbError> Transaction::commit() {
  if (db_ == nullptr) return {};
  if (auto r = exec(db_, nested_ ? "RELEASE fin_db_nested" : "COMMIT"); !r) return r;
  db_ = nullptr;
  return {};
}

Transaction::~Transaction() {
  if (db_ == nullptr) return;
  if (nested_) {
    (void)exec(db_, "ROLLBACK TO fin_db_nested; RELEASE fin_db_nested");
  } else if (sqlite3_get_autocommit(db_) == 0) {
    // The engine may already have rolled back on its own (a full disk, say).
    (void)exec(db_, "ROLLBACK");
  }
}

}  // namespace fin_db::detail
