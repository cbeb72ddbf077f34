// status.cpp: the backup status, the due test and the overview.
#include "osprey_backup/status.hpp"

#include <array>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "osprey_backup/cloud.hpp"

namespace osprey_backup {

using nlohmann::json;

namespace {

// Remembers how backups have gone, decides whether one is due, and gathers settings, status and
// the files found into one JSON answer. succeeded and failed return changed copies and store
// nothing themselves. is_due weighs such a status against the latest slot of the schedule, and
// build uses the same test to choose the next run it reports.
constexpr std::array<std::string_view, 6> keys = {"since",    "lastAttempt", "lastSuccess",
                                                  "lastFile", "lastBytes",   "lastError"};

// Missing and null both succeed with out left empty. False means a wrong type or an unreadable
// date, and from_json then drops the whole status.
bool read_moment(const fin_core::json::Record& r, std::string_view key,
                 std::optional<LocalDateTime>& out) {
  const json* v = r.get(key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = LocalDateTime::parse_iso(v->get<std::string>());
  return out.has_value();
}

bool read_text(const fin_core::json::Record& r, std::string_view key,
               std::optional<std::string>& out) {
  const auto got = r.opt_str(key);
  if (!got) return false;
  out = *got;
  return true;
}

template <class T>
json moment_or_null(const std::optional<T>& v) {
  return v ? json(v->iso()) : json(nullptr);
}

}  // namespace

// All or nothing: a single bad field gives an empty status, never a half-filled one.
BackupStatus BackupStatus::from_json(const std::optional<std::string>& stored) {
  if (!stored) return {};
  const auto parsed = fin_core::json::parse(*stored);
  if (!parsed) return {};
  const auto r = fin_core::json::Record::from(
      *parsed, std::vector<std::string_view>(keys.begin(), keys.end()));
  if (!r) return {};
  BackupStatus s;
  if (!read_moment(*r, "since", s.since) || !read_moment(*r, "lastAttempt", s.last_attempt) ||
      !read_moment(*r, "lastSuccess", s.last_success) || !read_text(*r, "lastFile", s.last_file) ||
      !read_text(*r, "lastError", s.last_error))
    return {};
  if (const nlohmann::json* b = r->get("lastBytes"); b != nullptr && !b->is_null()) {
    // Accepts a whole number held as signed too, as long as it is not negative; -1 and 1.5 both
    // give an empty status.
    if (!b->is_number_unsigned() && !(b->is_number_integer() && b->get<std::int64_t>() >= 0))
      return {};
    s.last_bytes = b->get<std::uint64_t>();
  }
  return s;
}

nlohmann::ordered_json BackupStatus::json() const {
  nlohmann::ordered_json j;
  j["since"] = moment_or_null(since);
  j["lastAttempt"] = moment_or_null(last_attempt);
  j["lastSuccess"] = moment_or_null(last_success);
  j["lastFile"] = last_file ? nlohmann::ordered_json(*last_file) : nlohmann::ordered_json(nullptr);
  j["lastBytes"] =
      last_bytes ? nlohmann::ordered_json(*last_bytes) : nlohmann::ordered_json(nullptr);
  j["lastError"] =
      last_error ? nlohmann::ordered_json(*last_error) : nlohmann::ordered_json(nullptr);
  return j;
}

std::string BackupStatus::to_json() const {
  return fin_core::json::write(json());
}

// Clearing the error matters to is_due, which applies its hourly wait only while one is recorded.
BackupStatus BackupStatus::succeeded(const LocalDateTime& now, const BackupOutcome& outcome) const {
  BackupStatus s = *this;
  s.last_attempt = now;
  s.last_success = now;
  // A path may hold bytes that are not UTF-8, which the JSON library refuses to write in a string.
  s.last_file = fin_core::text::valid_utf8(outcome.path.string());
  s.last_bytes = outcome.bytes;
  s.last_error.reset();
  return s;
}

// The last success, its file and its size stay, so the slot still counts as unmet and the last
// good backup remains known.
BackupStatus BackupStatus::failed(const LocalDateTime& now, std::string message) const {
  BackupStatus s = *this;
  s.last_attempt = now;
  s.last_error = std::move(message);
  return s;
}

bool is_due(const BackupSettings& settings, const BackupStatus& status, const LocalDateTime& now) {
  const auto slot = settings.previous_slot(now);
  if (!slot) return false;
  std::optional<LocalDateTime> mark = status.since;
  // The mark is the later of since and the last success. With since at 10:00 and a daily slot at
  // 02:00, that morning's slot is not made up for.
  if (status.last_success && (!mark || *status.last_success > *mark)) mark = status.last_success;
  if (mark && *mark >= *slot) return false;
  // A failure from before this slot does not delay it. Without a recorded error, an attempt alone
  // does not hold the backup back either.
  if (!status.last_attempt || !status.last_error || *status.last_attempt < *slot) return true;
  // A failed attempt at or after this slot: once an hour. One in the future gives no.
  return now >= status.last_attempt->plus_seconds(3'600);
}

BackupOverview BackupOverview::build(const BackupSettings& settings, const BackupStatus& status,
                                     const std::filesystem::path& default_folder,
                                     const Naming& naming, const LocalDateTime& now) {
  BackupOverview o;
  o.settings = settings;
  o.status = status;
  o.folder = settings.folder_or(default_folder);
  o.default_folder = default_folder;
  // An overdue backup is reported as running now; next_slot alone would skip to the slot after the
  // missed one. With the schedule off, both give none.
  o.next_run =
      is_due(settings, status, now) ? std::optional<LocalDateTime>(now) : settings.next_slot(now);
  o.cloud_service = cloud::cloud_service(o.folder);
  // Lists the folder in effect, so backups left in a folder used before a change of settings do
  // not appear.
  o.backups = list_backups(o.folder, naming);
  return o;
}

nlohmann::ordered_json BackupOverview::json() const {
  nlohmann::ordered_json j;
  j["settings"] = settings.json();
  j["status"] = status.json();
  j["folder"] = fin_core::text::valid_utf8(folder.string());
  j["defaultFolder"] = fin_core::text::valid_utf8(default_folder.string());
  j["nextRun"] =
      next_run ? nlohmann::ordered_json(next_run->iso()) : nlohmann::ordered_json(nullptr);
  j["cloudService"] =
      cloud_service ? nlohmann::ordered_json(*cloud_service) : nlohmann::ordered_json(nullptr);
  auto list = nlohmann::ordered_json::array();
  for (const auto& b : backups) list.push_back(b.json());
  j["backups"] = std::move(list);
  return j;
}

}  // namespace osprey_backup
