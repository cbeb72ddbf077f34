// fin_app/library/filing_log.hpp: the short history of what came into the library, newest last in
// the setting "filing_log", at most 100 entries. Writing it never fails the filing it records.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::filing_log {

inline constexpr std::string_view kSetting = "filing_log";
inline constexpr std::size_t kMaxEntries = 100;

struct FilingEntry {
  std::string at;  // local "%Y-%m-%d %H:%M"
  std::string source;
  std::string original;
  std::string name;
  std::string kind;
  std::optional<std::string> filed_as;
  std::optional<std::string> account;
  std::uint64_t added = 0;
  std::uint64_t already = 0;
  bool duplicate = false;
  std::optional<std::string> note;
  std::optional<std::string> error;
  bool operator==(const FilingEntry&) const = default;
};

// {"at","source","original","name","kind","filedAs","account","added","already","duplicate",
// "note","error"}, every key written.
fin_core::json::OrderedJson to_json(const FilingEntry& entry);
// "at", "source" and "original" are required; the rest default.
tl::expected<FilingEntry, std::string> from_json(const fin_core::json::Json& value);

// The clock's local time to the minute.
std::string now(const fin_core::Clock& clock);

void log_filing(App& app, std::string_view source, std::span<const inbox::FiledDoc> filed,
                std::span<const inbox::Failure> failed);
void log_import(App& app, std::string_view source, std::string_view name,
                const ImportReport& report);
// Appends, keeping the newest 100. A log the store cannot read is not written over.
void push_entries(App& app, std::vector<FilingEntry> entries);
// Newest first; an absent, empty or unreadable log is empty.
Result<std::vector<FilingEntry>> entries(const App& app);
Result<void> clear(App& app);

}  // namespace fin_app::filing_log
