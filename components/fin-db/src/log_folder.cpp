// log_folder.cpp: folding the write-ahead log beside the store's own connection.
#include "log_folder.hpp"

#include <cstring>

#include "db_impl.hpp"

namespace fin_db::detail {

LogFolder::LogFolder(std::filesystem::path path, std::string_view key)
    : path_(std::move(path)), key_(key) {}

LogFolder::~LogFolder() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    // A fold stopped part-way leaves the file and the log as valid as a whole one; the store's
    // own connection folds what is left when it closes.
    if (folding_ != nullptr) sqlite3_interrupt(folding_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  explicit_bzero(key_.data(), key_.size());
}

void LogFolder::watch(sqlite3* db) {
  sqlite3_wal_hook(db, &LogFolder::committed, this);
}

std::unique_lock<std::mutex> LogFolder::pause() {
  return std::unique_lock(fold_);
}

int LogFolder::committed(void* self, sqlite3* db, const char* schema, int pages) {
  if (pages < kFoldPages) return SQLITE_OK;
  if (!static_cast<LogFolder*>(self)->ask()) {
    // As the engine's own hook: a log that cannot be folded now is folded after a later commit.
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;
}

bool LogFolder::ask() {
  {
    const std::lock_guard lock(mutex_);
    if (failed_) return false;
    asked_ = true;
    if (thread_.joinable()) {
      wake_.notify_one();
      return true;
    }
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    const std::lock_guard lock(mutex_);
    failed_ = true;
    return false;
  }
  return true;
}

Connection LogFolder::open() const {
  // Never made anew: the store's own connection holds the file. A fold copies pages without
  // reading them, so the key is proven first.
  const auto keyed = [&](std::string_view key) {
    auto conn = keyed_connection(path_, key, Opening::existing);
    return conn ? std::move(*conn) : Connection();
  };
  std::string derived = is_raw_key(key_) ? std::string() : derived_key(path_, key_);
  Connection conn;
  if (!derived.empty()) conn = keyed(derived);
  explicit_bzero(derived.data(), derived.size());
  // A key the library reads otherwise takes the slow way.
  if (!conn) conn = keyed(key_);
  return conn;
}

void LogFolder::run() {
  Connection conn = open();
  std::unique_lock lock(mutex_);
  if (!conn) {
    failed_ = true;
    return;
  }
  folding_ = conn.get();
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || asked_; });
    if (stopping_) break;
    asked_ = false;
    lock.unlock();
    {
      const std::lock_guard folding(fold_);
      // Passive: it copies what no reader still needs and never waits for one.
      (void)sqlite3_wal_checkpoint_v2(conn.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
    }
    lock.lock();
  }
  folding_ = nullptr;
}

}  // namespace fin_db::detail
