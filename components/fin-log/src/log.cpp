// log.cpp: the process-wide logger behind the level facade.
#include "fin_log/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "fin_core/clock.hpp"
#include "fin_log/line.hpp"
#include "fin_log/rotate.hpp"

namespace fin_log {
namespace {

constexpr std::string_view kBaseName = "marlow";
constexpr std::uint64_t kSizeLimit = 1'000'000;
constexpr std::size_t kRotatedKept = 5;
constexpr std::string_view kPlatform = "linux";

class Logger {
 public:
  Logger(std::filesystem::path folder, rotate::RotatingFile file)
      : folder_(std::move(folder)), file_(std::move(file)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // Formats outside the lock; write errors lose the line and are never reported.
  void write(Level level, std::string_view target, std::string_view message) noexcept {
    try {
      const std::string line = format_line(clock_.now(), level, target, message);
      std::lock_guard lock(mutex_);
      if (broken_) return;
      try {
        (void)file_.append(line);
      } catch (...) {
        broken_ = true;  // the file's state is unknown from here on
      }
    } catch (...) {
    }
  }

  std::string tail(std::size_t n) noexcept {
    try {
      std::lock_guard lock(mutex_);
      if (broken_) return {};
      try {
        return file_.tail(n);
      } catch (...) {
        broken_ = true;
      }
    } catch (...) {
    }
    return {};
  }

 private:
  const std::filesystem::path folder_;
  const fin_core::SystemClock clock_;
  std::mutex mutex_;
  bool broken_ = false;  // guarded by mutex_
  rotate::RotatingFile file_;
};

// Filled once, never emptied or freed: threads may still log while the process exits.
std::atomic<Logger*> g_logger{nullptr};
std::mutex g_setup_mutex;
// 0 lets nothing pass, as before `init`.
std::atomic<int> g_max_level{0};

Level level_of_word(std::string_view word) {
  if (word == "error") return Level::Error;
  if (word == "warn") return Level::Warn;
  if (word == "debug") return Level::Debug;
  return Level::Info;
}

}  // namespace

tl::expected<void, std::string> init(const std::filesystem::path& folder, bool verbose) {
  auto file = rotate::RotatingFile::open(folder, std::string(kBaseName), kSizeLimit, kRotatedKept);
  if (!file) return tl::unexpected(file.error().message());
  {
    std::lock_guard lock(g_setup_mutex);
    if (g_logger.load() == nullptr) {
      g_logger.store(std::make_unique<Logger>(folder, std::move(*file)).release());
    }
  }  // when already set up, the file just opened closes here
  g_max_level.store(static_cast<int>(verbose ? Level::Debug : Level::Info));
  info("fin_log", "log started (marlow {}, {})", MARLOW_VERSION, kPlatform);
  return {};
}

std::optional<std::filesystem::path> dir() {
  if (const Logger* logger = g_logger.load()) return logger->folder();
  return std::nullopt;
}

std::string tail(std::size_t n) {
  if (Logger* logger = g_logger.load()) return logger->tail(n);
  return {};
}

void from_ui(std::string_view level_word, std::string_view source, std::string_view message) {
  Logger* logger = g_logger.load();
  const Level level = level_of_word(level_word);
  if (logger == nullptr || !enabled(level)) return;
  // The page's source must not be able to start a line of its own in the file.
  std::string target = "ui:" + std::string(source);
  flatten_line_breaks(target);
  logger->write(level, target, message);
}

bool enabled(Level level) noexcept {
  return static_cast<int>(level) <= g_max_level.load(std::memory_order_relaxed);
}

void log(Level level, std::string_view target, std::string_view message) noexcept {
  if (!enabled(level)) return;
  if (Logger* logger = g_logger.load()) logger->write(level, target, message);
}

}  // namespace fin_log
