// fin_service/usage.hpp: the feature-usage model: the command-to-feature table, the usage state
// and its file form, the marking of a use, and the daily report. Pure except `our_machine`,
// which looks at the environment and the home folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fin_service::usage {

enum class UseKind { Opened, Used, Abandoned };

// The counters of one feature; each stops at 4,294,967,295.
struct Counts {
  std::uint32_t opened = 0;
  std::uint32_t used = 0;
  std::uint32_t abandoned = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

struct Hit {
  std::string_view feature;
  UseKind kind;
};

// The feature a command counts for. A name outside the table costs a length test and a few
// comparisons, and nothing here allocates.
std::optional<Hit> command_feature(std::string_view command) noexcept;

// Whether `feature` is one of the catalogue's 82 names.
bool in_catalogue(std::string_view feature) noexcept;

struct State {
  std::optional<std::int64_t> runs_counted_to;  // carried through unchanged
  std::optional<std::string> first_day;         // "%Y-%m-%d", UTC
  std::optional<std::string> last_sent;         // "%Y-%m-%d", UTC
  std::map<std::string, Counts> counts;
  std::map<std::string, std::string> last_used;  // feature → "%Y-%m-%d"
  std::map<std::string, std::uint32_t> errors;

  // One use of a catalogue feature on `day`; other names change nothing.
  void mark(std::string_view feature, UseKind kind, std::string_view day);
  // A report was delivered on `day`: counts and errors emptied, last uses older than 30 days
  // dropped.
  void sent(std::string_view day);

  friend bool operator==(const State&, const State&) = default;
};

// A state first made on `today`.
State fresh_state(std::string_view today);

// "usage.json": compact, members in the order first_day, last_sent, runs_counted_to, counts,
// last_used, errors; absent values as null.
std::string to_text(const State& state);
// Every member may be missing; unknown members are ignored; a repeated member, a wrong type or
// text that is not JSON gives none.
std::optional<State> from_text(std::string_view text);

struct Facts {
  std::string version;
  std::string os;                   // "linux"
  std::optional<std::string> arch;  // the machine name uname gives
  std::map<std::string, std::string> settings;
};

// The facts of this computer: `version`, "linux", its machine name, no settings.
Facts this_computer(std::string version);

// The report: a JSON object whose members sort by name.
nlohmann::json summary(const State& state, const Facts& facts, std::string_view today);

// "2026-W07": the ISO week of a "%Y-%m-%d" day; none when the text is not a date.
std::optional<std::string> install_week(std::string_view day);

// The current UTC date, "%Y-%m-%d".
std::string today_utc();
// The day `n` days before `day`, or none when `day` is not a "%Y-%m-%d" date.
std::optional<std::string> days_before(std::string_view day, int n);

// The maker's own computers send no reports: an entry ".wrenfold-internal" in the home folder
// (HOME, else USERPROFILE).
bool our_machine();
bool our_machine_in(const std::filesystem::path& folder);

// The terms version from which reports are allowed (byte order).
inline constexpr std::string_view first_reported_terms = "2026-12-05";
bool terms_allow_reports(const std::optional<std::string>& accepted_version);

}  // namespace fin_service::usage
