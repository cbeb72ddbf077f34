// log_folder.hpp: folds the store's write-ahead log into the file on a thread and connection of
// its own. The engine would fold it inside the commit that fills it, so a large write (a
// partner's first exchange, a long statement) would hold the books' lock while every page it
// wrote is copied a second time.
#pragma once
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "statement.hpp"

namespace fin_db::detail {

class LogFolder {
 public:
  // The log is folded once a commit leaves this many pages in it, the engine's own measure.
  static constexpr int kFoldPages = 1000;

  // For the store at `path`, opened with `key` (a passphrase or a raw key).
  LogFolder(std::filesystem::path path, std::string_view key);
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;
  // Stops a fold under way (what it copied stays valid) and wipes the key.
  ~LogFolder();

  // Takes over the engine's folding after `db`'s commits. The thread and its connection start at
  // the first fold; when they cannot, `db` folds after its commits as the engine would.
  void watch(sqlite3* db);

  // Held while the store's own connection folds the whole log, so that no fold here runs beside
  // it and makes it fail as busy.
  [[nodiscard]] std::unique_lock<std::mutex> pause();

 private:
  static int committed(void* self, sqlite3* db, const char* schema, int pages);
  // Whether the thread takes the fold; false once it could not open its connection.
  bool ask();
  void run();
  [[nodiscard]] Connection open() const;

  const std::filesystem::path path_;
  std::string key_;
  std::mutex fold_;  // held for each fold here, and by pause()
  std::mutex mutex_;
  std::condition_variable wake_;
  bool asked_ = false;          // under mutex_
  bool stopping_ = false;       // under mutex_
  bool failed_ = false;         // under mutex_
  sqlite3* folding_ = nullptr;  // the thread's connection while open, under mutex_
  std::thread thread_;          // last: started once the rest exists
};

}  // namespace fin_db::detail
