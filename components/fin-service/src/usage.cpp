// usage.cpp: the usage state, its file form and the daily report.
#include "fin_service/usage.hpp"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_service/platform.hpp"

namespace fin_service::usage {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Stops at the largest value, since wrapping round would turn a very high count into 0.
void raise(std::uint32_t& counter) {
  if (counter != UINT32_MAX) ++counter;
}

}  // namespace

// Names outside the catalogue are ignored, so a mark can't add arbitrary text to the report. Just
// the Used kind records the day; opening or abandoning a feature does not make it recently used.
void State::mark(std::string_view feature, UseKind kind, std::string_view day) {
  if (!in_catalogue(feature)) return;
  Counts& c = counts[std::string(feature)];
  switch (kind) {
    case UseKind::Opened:
      raise(c.opened);
      break;
    case UseKind::Used:
      raise(c.used);
      last_used[std::string(feature)] = std::string(day);
      break;
    case UseKind::Abandoned:
      raise(c.abandoned);
      break;
  }
}

// Starts a new reporting period: counts and errors were in the report and begin again empty.
// last_used is kept, because the 7 and 30 day lists reach back over earlier reports.
void State::sent(std::string_view day) {
  last_sent = std::string(day);
  counts.clear();
  errors.clear();
  const auto cut = days_before(day, 30);
  // A day that can't be parsed gives no cut, and then last_used is left whole.
  if (!cut) return;
  // Days are compared as text, which follows the calendar while they are written as padded
  // year-month-day. Sent on 2024-03-31 the cut is 2024-03-01: an entry of that day goes, one of
  // 2024-03-02 stays.
  std::erase_if(last_used, [&](const auto& entry) { return !(entry.second > *cut); });
}

State fresh_state(std::string_view today) {
  State s;
  s.first_day = std::string(today);
  return s;
}

namespace {

// Writes an absent value as null, which from_text reads back as absent.
template <class T>
json or_null(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

}  // namespace

// The keys here are the ones from_text looks up, so a renamed key has to change in both places or
// its stored value is silently lost.
std::string to_text(const State& state) {
  ordered_json j;
  j["first_day"] = or_null(state.first_day);
  j["last_sent"] = or_null(state.last_sent);
  j["runs_counted_to"] = or_null(state.runs_counted_to);
  ordered_json counts = ordered_json::object();
  for (const auto& [name, c] : state.counts) {
    ordered_json one;
    one["opened"] = c.opened;
    one["used"] = c.used;
    one["abandoned"] = c.abandoned;
    counts[name] = std::move(one);
  }
  j["counts"] = std::move(counts);
  j["last_used"] = ordered_json(state.last_used);
  j["errors"] = ordered_json(state.errors);
  return fin_core::json::write(j);
}

namespace {

// The readers answer false on a wrong type; a missing or null member leaves the default.
bool read_u32(const json& v, std::uint32_t& out) {
  // The library may hold a whole number as signed or unsigned, so both are taken if not negative.
  // 3.0 is a floating-point value and is refused.
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
    return false;
  const auto n = v.get<std::uint64_t>();
  // Tested before narrowing, as 4294967296 would otherwise be stored as 0.
  if (n > UINT32_MAX) return false;
  out = static_cast<std::uint32_t>(n);
  return true;
}

bool read_text(const json& obj, const char* key, std::optional<std::string>& out) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Hands each member to `read` and stops at the first one refused. Entries read before that are
// already stored by then, so a false result means the target must be thrown away, as from_text
// does.
template <class Read>
bool read_map(const json& obj, const char* key, Read read) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [name, value] : it->items())
    if (!read(name, value)) return false;
  return true;
}

}  // namespace

// All or nothing: one member of the wrong type gives no state at all rather than a partly filled
// one. Unknown members are ignored.
std::optional<State> from_text(std::string_view text) {
  const auto parsed = fin_core::json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& j = *parsed;
  State s;
  if (!read_text(j, "first_day", s.first_day) || !read_text(j, "last_sent", s.last_sent))
    return std::nullopt;
  if (const auto it = j.find("runs_counted_to"); it != j.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    // This value is signed, so an unsigned number above the signed maximum would turn negative in
    // the conversion below; it is refused instead. Numbers below zero are accepted.
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    s.runs_counted_to = it->get<std::int64_t>();
  }
  const bool ok =
      read_map(j, "counts",
               [&](const std::string& name, const json& v) {
                 if (!v.is_object()) return false;
                 Counts c;
                 const std::pair<const char*, std::uint32_t*> fields[] = {
                     {"opened", &c.opened}, {"used", &c.used}, {"abandoned", &c.abandoned}};
                 for (const auto& [key, field] : fields) {
                   const auto it = v.find(key);
                   // A missing count keeps its default, and one that is present must pass read_u32
                   // or the whole text is refused.
                   if (it != v.end() && !read_u32(*it, *field)) return false;
                 }
                 s.counts[name] = c;
                 return true;
               }) &&
      read_map(j, "last_used",
               [&](const std::string& name, const json& v) {
                 if (!v.is_string()) return false;
                 s.last_used[name] = v.get<std::string>();
                 return true;
               }) &&
      read_map(j, "errors", [&](const std::string& name, const json& v) {
        std::uint32_t n = 0;
        if (!read_u32(v, n)) return false;
        s.errors[name] = n;
        return true;
      });
  if (!ok) return std::nullopt;
  return s;
}

// The year belongs to the ISO week and can differ from the calendar year: 2024-12-30 gives
// "2025-W01".
std::optional<std::string> install_week(std::string_view day) {
  const auto d = fin_core::day::parse_day(day);
  if (!d) return std::nullopt;
  const auto w = fin_core::day::iso_week(*d);
  return fmt::format("{}-W{:02}", w.year, w.week);
}

// Counts in calendar days, so month ends and leap years come out right: one day before 2024-03-01
// is 2024-02-29.
std::optional<std::string> days_before(std::string_view day, int n) {
  const auto d = fin_core::day::parse_day(day);
  if (!d) return std::nullopt;
  return fin_core::day::format_day(*d - std::chrono::days(n));
}

std::string today_utc() {
  return fin_core::day::format_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

namespace {

// The cut day itself is left out, so n days include today: for 2024-05-10 and 7 the cut is
// 2024-05-03 and the list covers the 4th to the 10th. If today can't be parsed, every name is
// listed.
json recent(const std::map<std::string, std::string>& last_used, std::string_view today, int n) {
  json names = json::array();
  const auto cut = days_before(today, n);
  for (const auto& [name, day] : last_used)
    if (!cut || day > *cut) names.push_back(name);
  return names;
}

}  // namespace

Facts this_computer(std::string version) {
  return Facts{
      std::move(version), std::string(fin_service::os_name), fin_service::machine_name(), {}};
}

// Builds the report without changing the state; State::sent does the clearing. Counts of zero are
// dropped, and a feature with nothing left is dropped with them.
json summary(const State& state, const Facts& facts, std::string_view today) {
  json report = json::object();
  json features = json::object();
  for (const auto& [name, c] : state.counts) {
    json one = json::object();
    if (c.opened != 0) one["opened"] = c.opened;
    if (c.used != 0) one["used"] = c.used;
    if (c.abandoned != 0) one["abandoned"] = c.abandoned;
    if (!one.empty()) features[name] = std::move(one);
  }
  report["features"] = std::move(features);
  report["app"] = "marlow";
  report["version"] = facts.version;
  report["os"] = facts.os;
  // The two lists give names without their days, and each name in the 7 day list is in the 30 day
  // list as well.
  report["used_7d"] = recent(state.last_used, today, 7);
  report["used_30d"] = recent(state.last_used, today, 30);
  report["settings"] = json(facts.settings);
  if (facts.arch) report["arch"] = *facts.arch;
  if (state.first_day) {
    // The report carries the week of the first day, not the day itself. A first day that can't be
    // parsed leaves the member out.
    if (const auto week = install_week(*state.first_day)) report["install_week"] = *week;
  }
  if (!state.errors.empty()) report["errors"] = json(state.errors);
  return report;
}

// Looks at the entry itself without following a link, so a link that leads nowhere counts too.
// With the error code overload a failing lookup does not throw.
bool our_machine_in(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(
      std::filesystem::symlink_status(folder / ".wrenfold-internal", ec));
}

// HOME goes first and USERPROFILE steps in when it is unset or empty. With neither set the answer
// is false, as an empty folder would make the marker's path relative to the working directory.
bool our_machine() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') home = std::getenv("USERPROFILE");
  if (home == nullptr || *home == '\0') return false;
  return our_machine_in(home);
}

// No accepted version means no reports. The comparison is by text, character by character, and a
// version equal to first_reported_terms already allows them.
bool terms_allow_reports(const std::optional<std::string>& accepted_version) {
  return accepted_version && !(*accepted_version < first_reported_terms);
}

}  // namespace fin_service::usage
