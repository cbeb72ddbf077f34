// assistant_access.cpp: the assistants' access switch and call log.
#include "fin_app/assistants/assistant_access.hpp"

#include <chrono>

#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "fin_db/write_lock.hpp"

namespace fin_app::assistant_access {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// Keeps the assistants' on/off switch and a capped log of their tool calls, both as text in the
// settings store. The log is a JSON array, newest call first, which is read whole, extended and
// written back under the database's write lock. Stored text that does not have the expected shape
// reads as an empty log, not as an error. Callers collect entries with call_now and hand them to
// note_calls, which empties their list once it is done with them.
std::vector<LogEntry> read_log(const std::optional<std::string>& text) {
  if (!text) return {};
  const auto value = fin_core::json::parse(*text);
  if (!value || !value->is_array()) return {};
  std::vector<LogEntry> entries;
  for (const Json& item : *value) {
    // One entry of the wrong shape discards the whole list, so a partly read log is not returned.
    if (!item.is_object()) return {};
    const auto at = item.find("at");
    const auto tool = item.find("tool");
    const auto ok = item.find("ok");
    if (at == item.end() || (!at->is_number_unsigned() && !(at->is_number_integer() && *at >= 0)))
      return {};
    if (tool == item.end() || !tool->is_string() || ok == item.end() || !ok->is_boolean())
      return {};
    entries.push_back({at->get<std::uint64_t>(), tool->get<std::string>(), ok->get<bool>()});
  }
  return entries;
}

std::string write_log(const std::vector<LogEntry>& entries) {
  OrderedJson list = OrderedJson::array();
  for (const auto& entry : entries) list.push_back(to_json(entry));
  return fin_core::json::write(list);
}

std::uint64_t seconds_now(const App& app) {
  const auto since = app.clock()->now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a huge
  // time.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

OrderedJson to_json(const LogEntry& entry) {
  OrderedJson o = OrderedJson::object();
  o["at"] = entry.at;
  o["tool"] = entry.tool;
  o["ok"] = entry.ok;
  return o;
}

Result<bool> access_on(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kAccessSetting)));
  // Only the exact text "on" turns access on; a setting never stored, or holding anything else,
  // means off.
  return text && *text == "on";
}

Result<std::vector<LogEntry>> log(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kLogSetting)));
  return read_log(text);
}

// The name comes from the caller and may be any length, so it is cut before it can be stored.
LogEntry call_now(const App& app, std::string_view tool, bool ok) {
  return {seconds_now(app), std::string(fin_core::text::first_chars(tool, kToolNameChars)), ok};
}

bool note_calls(App& app, std::vector<LogEntry>& entries, bool wait) {
  if (entries.empty()) return true;
  // The read and the write share one lock run, so that another writer's entries are not lost
  // between them.
  const auto add = [&]() -> tl::expected<void, fin_db::DbError> {
    auto text = app.db().get_setting(kLogSetting);
    std::vector<LogEntry> log = text ? read_log(*text) : std::vector<LogEntry>{};
    // Entries arrive oldest first and go in reversed: A then B before a log holding C gives B, A,
    // C. The cut that follows therefore drops the oldest.
    log.insert(log.begin(), entries.rbegin(), entries.rend());
    if (log.size() > kLogEntries) log.resize(kLogEntries);
    return app.db().set_setting(kLogSetting, write_log(log));
  };
  const auto written =
      wait ? fin_db::write_lock::run(app.db(), add) : fin_db::write_lock::run_now(app.db(), add);
  // Without waiting, a failed write leaves the entries with the caller for a later try. With
  // waiting, they are dropped whether or not the write worked, and the answer is true.
  if (!written && !wait) return false;
  entries.clear();
  return true;
}

void note_call(App& app, std::string_view tool, bool ok) {
  std::vector<LogEntry> entries{call_now(app, tool, ok)};
  note_calls(app, entries, true);
}

Result<void> set_access(App& app, bool on) {
  return from_store(app.db().set_setting(kAccessSetting, on ? "on" : "off"));
}

Result<void> clear_log(App& app) {
  // Stores an empty array, which read_log takes as no entries, under the same lock as note_calls.
  return from_store(
      fin_db::write_lock::run(app.db(), [&] { return app.db().set_setting(kLogSetting, "[]"); }));
}

}  // namespace fin_app::assistant_access
