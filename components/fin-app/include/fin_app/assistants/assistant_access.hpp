// fin_app/assistants/assistant_access.hpp: whether outside assistants may read the books, and the
// short log of their calls.
//
// "mcp_enabled" holds "on" or "off" (only the exact text "on" is on); "mcp_log" holds the newest
// 50 calls, newest first, as a JSON array of {"at","tool","ok"}. The desktop program and the
// assistant server both write the log, so each change of it is one read-modify-write under the
// store's write lock: neither the page's clearing nor a noted call loses the other's entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::assistant_access {

inline constexpr std::string_view kAccessSetting = "mcp_enabled";
inline constexpr std::string_view kLogSetting = "mcp_log";
inline constexpr std::size_t kLogEntries = 50;
inline constexpr std::size_t kToolNameChars = 64;

// One tool call of an outside assistant.
struct LogEntry {
  std::uint64_t at = 0;  // seconds since 1970 UTC; 0 for a clock before then
  std::string tool;      // as sent, cut to its first 64 characters
  bool ok = false;       // whether the tool answered without error
  bool operator==(const LogEntry&) const = default;
};
// {"at","tool","ok"}.
fin_core::json::OrderedJson to_json(const LogEntry& entry);

Result<bool> access_on(const App& app);
// The stored log; an absent or unreadable one (not JSON, an entry missing a member) is empty.
Result<std::vector<LogEntry>> log(const App& app);
// The entry of a call made now.
LogEntry call_now(const App& app, std::string_view tool, bool ok);
// Adds the entries (oldest first) at the front, keeping 50, and empties the list. With `wait`
// it waits for the store's write lock as long as the store waits for any lock; without, while
// another program writes it answers false at once and keeps the entries. Never fails otherwise:
// logging never fails a tool call (entries that do not write are dropped).
bool note_calls(App& app, std::vector<LogEntry>& entries, bool wait);
// Adds one entry at the front, keeping 50, waiting for the write lock as `note_calls` does.
void note_call(App& app, std::string_view tool, bool ok);

// The page's switch and its clearing of the log.
Result<void> set_access(App& app, bool on);
Result<void> clear_log(App& app);

}  // namespace fin_app::assistant_access
