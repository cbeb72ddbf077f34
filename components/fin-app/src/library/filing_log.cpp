// filing_log.cpp: the filing log: entries made from filings and imports, kept to 100.
#include "fin_app/library/filing_log.hpp"

#include <ctime>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/vault.hpp"

namespace fin_app::filing_log {

using fin_core::json::OrderedJson;

namespace {

// Turns filings and imports into log entries and keeps them as one JSON array in a setting.
// log_filing and log_import build the entries and hand them to push_entries, which reads the
// stored array, appends, drops the oldest beyond the limit and writes it back. The stored order is
// oldest first, and `entries` turns it round for its caller. to_json and from_json must agree on
// the key names, because a single entry that does not read makes the whole stored log decode as
// empty.
OrderedJson opt(const std::optional<std::string>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// The part after the last "/" of a library path.
std::string last_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The stored list, oldest first; none when it is absent, empty or not a list of entries.
std::vector<FilingEntry> decode(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  const auto value = fin_core::json::parse(*text);
  if (!value || !value->is_array()) return {};
  std::vector<FilingEntry> out;
  for (const auto& item : *value) {
    auto entry = from_json(item);
    if (!entry) return {};
    out.push_back(std::move(*entry));
  }
  return out;
}

// The names a folder's file came in with are kept as a document's are, as the page shows them.
FilingEntry started(std::string_view at, std::string_view source, std::string_view original) {
  FilingEntry e;
  e.at = at;
  e.source = source;
  e.original = vault::kept_name(original);
  return e;
}

}  // namespace

OrderedJson to_json(const FilingEntry& e) {
  OrderedJson out = OrderedJson::object();
  out["at"] = e.at;
  out["source"] = e.source;
  out["original"] = e.original;
  out["name"] = e.name;
  out["kind"] = e.kind;
  out["filedAs"] = opt(e.filed_as);
  out["account"] = opt(e.account);
  out["added"] = e.added;
  out["already"] = e.already;
  out["duplicate"] = e.duplicate;
  out["note"] = opt(e.note);
  out["error"] = opt(e.error);
  return out;
}

// `at`, `source` and `original` must hold a value, while the other keys may be absent, so a
// sparser entry still reads. A key of the wrong type fails the entry.
tl::expected<FilingEntry, std::string> from_json(const fin_core::json::Json& value) {
  if (!value.is_object())
    return tl::unexpected(std::string("invalid type: expected struct FilingEntry"));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, std::initializer_list<std::string_view>{}));
  FilingEntry e;
  const auto text = [&](std::string_view key, std::string& into, bool required) -> bool {
    auto v = r.opt_str(key);
    if (!v || (required && !*v)) return false;
    into = v->value_or("");
    return true;
  };
  const auto maybe = [&](std::string_view key, std::optional<std::string>& into) -> bool {
    auto v = r.opt_str(key);
    if (!v) return false;
    into = std::move(*v);
    return true;
  };
  const auto count = [&](std::string_view key, std::uint64_t& into) -> bool {
    const auto* v = r.get(key);
    if (!v || v->is_null()) return true;
    // A signed integer is taken when it is not negative: 3 passes, -1 and 2.5 fail. A missing or
    // null count was let through above and leaves the field as it was.
    if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
      return false;
    into = v->get<std::uint64_t>();
    return true;
  };
  auto duplicate = r.opt_bool("duplicate");
  if (!text("at", e.at, true) || !text("source", e.source, true) ||
      !text("original", e.original, true) || !text("name", e.name, false) ||
      !text("kind", e.kind, false) || !maybe("filedAs", e.filed_as) ||
      !maybe("account", e.account) || !count("added", e.added) || !count("already", e.already) ||
      !duplicate || !maybe("note", e.note) || !maybe("error", e.error))
    return tl::unexpected(std::string("invalid filing log entry"));
  e.duplicate = duplicate->value_or(false);
  return e;
}

// Local time to the minute, such as "2024-03-05 09:07": 16 characters and the terminator, well
// inside the buffer.
std::string now(const fin_core::Clock& clock) {
  const std::time_t t = std::chrono::system_clock::to_time_t(clock.now());
  std::tm local{};
  localtime_r(&t, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &local);
  return out;
}

// The time is taken once, so the entries of one batch share it. Filed documents go in before
// failures, and since `entries` reverses the log, a batch's failures are listed ahead of its filed
// documents.
void log_filing(App& app, std::string_view source, std::span<const inbox::FiledDoc> filed,
                std::span<const inbox::Failure> failed) {
  const auto at = now(*app.clock());
  std::vector<FilingEntry> entries;
  for (const auto& doc : filed) {
    FilingEntry e = started(at, source, doc.original);
    e.name = vault::kept_name(doc.name);
    e.kind = doc.kind;
    e.filed_as = doc.filed_as;
    // Account and counts are set only for a document whose lines were imported.
    if (doc.imported) {
      e.account = doc.imported->account;
      e.added = doc.imported->added;
      e.already = doc.imported->skipped_duplicates;
    }
    e.duplicate = doc.duplicate;
    e.note = doc.note;
    entries.push_back(std::move(e));
  }
  for (const auto& [name, message] : failed) {
    FilingEntry e = started(at, source, name);
    e.error = message;
    entries.push_back(std::move(e));
  }
  push_entries(app, std::move(entries));
}

void log_import(App& app, std::string_view source, std::string_view name,
                const ImportReport& report) {
  FilingEntry e = started(now(*app.clock()), source, name);
  // A filed path such as "Statements/North Bank/a.pdf" gives "a.pdf"; a statement that was not
  // filed keeps the name it came with.
  e.name = vault::kept_name(report.filed_as ? last_segment(*report.filed_as) : name);
  e.kind = "Bank statement";
  e.filed_as = report.filed_as;
  e.account = report.account;
  e.added = report.added;
  e.already = report.skipped_duplicates;
  push_entries(app, {std::move(e)});
}

// Returns nothing, so trouble with the log never turns a finished filing into a failure.
void push_entries(App& app, std::vector<FilingEntry> entries) {
  if (entries.empty()) return;
  const auto stored = app.db().get_setting(kSetting);
  // A log the store cannot hand over is kept as it is: these entries are dropped.
  if (!stored) return;
  auto log = decode(*stored);
  for (auto& e : entries) log.push_back(std::move(e));
  // Drops from the front, where the oldest are: with a limit of 100, 98 stored and 5 new make 103,
  // and the first 3 go.
  if (log.size() > kMaxEntries) log.erase(log.begin(), log.end() - kMaxEntries);
  OrderedJson list = OrderedJson::array();
  for (const auto& e : log) list.push_back(to_json(e));
  (void)app.db().set_setting(kSetting, fin_core::json::write(list));
}

// Newest first. Unlike push_entries, a store failure is passed on to the caller here.
Result<std::vector<FilingEntry>> entries(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(app.db().get_setting(kSetting)));
  auto log = decode(stored);
  std::reverse(log.begin(), log.end());
  return log;
}

// Overwrites the setting rather than removing it, and reports a store failure.
Result<void> clear(App& app) {
  return from_store(app.db().set_setting(kSetting, ""));
}

}  // namespace fin_app::filing_log
