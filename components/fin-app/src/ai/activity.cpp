// activity.cpp: see activity.hpp.
#include "fin_app/ai/activity.hpp"

#include <ctime>

namespace fin_app::activity {

namespace {

// Times model calls and keeps a bounded list of them, newest first. Logged passes a call to the
// completer it wraps, and entry_for turns the start time and the outcome into an entry holding
// character counts instead of the prompt and reply text. ActivityLog's methods are const yet
// change the list, because they reach it through queue_.
std::string local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, length);
}

}  // namespace

nlohmann::ordered_json to_json(const ActivityEntry& entry) {
  nlohmann::ordered_json out;
  out["at"] = entry.at;
  out["task"] = entry.task;
  out["ok"] = entry.ok;
  out["millis"] = entry.millis;
  out["promptChars"] = entry.prompt_chars;
  out["replyChars"] = entry.reply_chars;
  // A call without an error writes null, so the key is present in either case.
  out["error"] = entry.error ? nlohmann::ordered_json(*entry.error) : nullptr;
  out["engine"] = entry.engine;
  return out;
}

void ActivityLog::record(ActivityEntry entry) const {
  queue_->with([&](std::deque<ActivityEntry>& queue) {
    // New entries go in at the front, so trimming from the back drops the oldest.
    queue.push_front(std::move(entry));
    while (queue.size() > kKept) queue.pop_back();
  });
}

std::vector<ActivityEntry> ActivityLog::entries() const {
  // The copy is made inside the callback, so the caller's vector doesn't change when later calls
  // are recorded.
  return queue_->with([](std::deque<ActivityEntry>& queue) {
    return std::vector<ActivityEntry>(queue.begin(), queue.end());
  });
}

void ActivityLog::clear() const {
  queue_->with([](std::deque<ActivityEntry>& queue) { queue.clear(); });
}

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. "é" is the
// two bytes C3 A9 and counts as 1.
std::uint64_t char_count(std::string_view text) {
  std::uint64_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

ActivityEntry entry_for(std::string_view task, std::string_view prompt, std::string_view engine,
                        std::chrono::steady_clock::time_point start,
                        const tl::expected<std::string, std::string>& outcome) {
  // Taken before the counting below, so that work isn't added to the call's time.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ActivityEntry entry;
  entry.at = local_now();
  entry.task = std::string(task);
  entry.ok = outcome.has_value();
  entry.millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  entry.prompt_chars = char_count(prompt);
  entry.reply_chars = outcome ? char_count(*outcome) : 0;
  if (!outcome) entry.error = outcome.error();
  entry.engine = std::string(engine);
  return entry;
}

tl::expected<std::string, std::string> Logged::complete(std::string_view input) {
  const auto start = std::chrono::steady_clock::now();
  auto outcome = inner_->complete(input);
  log_.record(entry_for("whatif", input, "local", start, outcome));
  return outcome;
}

tl::expected<std::string, std::string> Logged::complete_task(std::string_view task_id,
                                                             std::string_view input) {
  const auto start = std::chrono::steady_clock::now();
  auto outcome = inner_->complete_task(task_id, input);
  log_.record(entry_for(task_id, input, "local", start, outcome));
  return outcome;
}

}  // namespace fin_app::activity
