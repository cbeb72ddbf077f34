// fin_app/ai/activity.hpp: the AI activity log: every model call with its task, engine, time and
// sizes, never its text. In memory only, the newest 200 calls, shared by every completer that
// records into it, so it outlives a rebuild of the completer chain.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_app/ai/model.hpp"
#include "fin_core/guarded.hpp"

namespace fin_app::activity {

inline constexpr std::size_t kKept = 200;

struct ActivityEntry {
  std::string at;  // local time the call ended, "%Y-%m-%d %H:%M:%S"
  std::string task;
  bool ok = false;
  std::uint64_t millis = 0;
  std::uint64_t prompt_chars = 0;  // characters, not bytes
  std::uint64_t reply_chars = 0;   // 0 on failure
  std::optional<std::string> error;
  std::string engine;  // "local" or "cloud"
  bool operator==(const ActivityEntry&) const = default;
};

// {"at","task","ok","millis","promptChars","replyChars","error","engine"}
nlohmann::ordered_json to_json(const ActivityEntry& entry);

// A shared handle: copies write to one queue, newest first.
class ActivityLog {
 public:
  ActivityLog() : queue_(std::make_shared<fin_core::Guarded<std::deque<ActivityEntry>>>()) {}
  // At the front; what falls beyond the 200th is dropped.
  void record(ActivityEntry entry) const;
  std::vector<ActivityEntry> entries() const;
  void clear() const;

 private:
  std::shared_ptr<fin_core::Guarded<std::deque<ActivityEntry>>> queue_;
};

// Characters of UTF-8 text (bytes that do not start a character are not counted).
std::uint64_t char_count(std::string_view text);

// The entry of one call that began at `start` (monotonic) and ended now.
ActivityEntry entry_for(std::string_view task, std::string_view prompt, std::string_view engine,
                        std::chrono::steady_clock::time_point start,
                        const tl::expected<std::string, std::string>& outcome);

// A completer that passes every call on to `inner` and records it as engine "local".
class Logged final : public model::Completer {
 public:
  Logged(std::shared_ptr<model::Completer> inner, ActivityLog log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  tl::expected<std::string, std::string> complete(std::string_view input) override;
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override;

 private:
  std::shared_ptr<model::Completer> inner_;
  ActivityLog log_;
};

}  // namespace fin_app::activity
