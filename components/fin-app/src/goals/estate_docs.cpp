// estate_docs.cpp: the estate checklist's JSON form, its cleaning and check, and its setting.
#include "fin_app/goals/estate_docs.hpp"

#include <set>
#include <utility>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"

namespace fin_core::json::rows {

namespace ed = fin_app::estate_docs;

// Built once on first use and shared after that. These keys are the stored form, because
// save_estate_documents writes the checklist through this table and read_text reads it back.
const Table<ed::EstateDoc>& RowTable<ed::EstateDoc>::get() {
  using R = ed::EstateDoc;
  static const Table<R> table{
      "EstateDoc",
      {member("kind", &R::kind, false), member("person", &R::person, false),
       member("status", &R::status, false), member("reviewed", &R::reviewed, false),
       member("kept", &R::kept, false), member("contact", &R::contact, false),
       member("note", &R::note, false)}};
  return table;
}

const Table<ed::WillPlan>& RowTable<ed::WillPlan>::get() {
  using R = ed::WillPlan;
  static const Table<R> table{
      "WillPlan",
      {member("person", &R::person, false), member("executor", &R::executor, false),
       member("backupExecutor", &R::backup_executor, false),
       member("guardian", &R::guardian, false),
       member("backupGuardian", &R::backup_guardian, false), member("gifts", &R::gifts, false),
       member("rest", &R::rest, false), member("wishes", &R::wishes, false)}};
  return table;
}

// Joins the two row types above, so reading or writing this one type handles the whole checklist.
const Table<ed::EstateDocs>& RowTable<ed::EstateDocs>::get() {
  using R = ed::EstateDocs;
  static const Table<R> table{"EstateDocs",
                              {member("docs", &R::docs, false), member("wills", &R::wills, false)}};
  return table;
}

}  // namespace fin_core::json::rows

namespace fin_app::estate_docs {

namespace rows = fin_core::json::rows;
using fin_core::text::char_count;
using fin_core::text::trim;

namespace {

bool too_long(const std::string& text) {
  return char_count(text) > kMaxText;
}

// Blank is accepted along with the four words, so a document can be listed before its status is
// chosen.
bool known_status(std::string_view s) {
  return s.empty() || s == "na" || s == "have" || s == "update" || s == "missing";
}

// A month gets its first day; the whole text must then be a calendar day.
bool reads_as_date(const std::string& text) {
  // Seven characters is the length of a year and month: "2021-05" becomes "2021-05-01" and parses,
  // while "2021-13" becomes "2021-13-01" and does not.
  return fin_core::day::parse_day(text.size() == 7 ? text + "-01" : text).has_value();
}

// Keeps the last row of each key, the survivors in their order.
template <class Row, class Key>
std::vector<Row> last_of_each(std::vector<Row> rows, Key key_of) {
  // The call inside decltype is never run, so naming rows.front() is fine even when rows is empty.
  std::set<decltype(key_of(rows.front()))> seen;
  std::vector<bool> keep(rows.size(), false);
  // Walking from the back makes the last row of a key the first one inserted, and insert reports
  // true only for that one. Keys A, B, A give false, true, true, so B and the second A remain. The
  // test comes before the decrement, which lets the unsigned index stop at zero.
  for (std::size_t i = rows.size(); i-- > 0;) keep[i] = seen.insert(key_of(rows[i])).second;
  std::vector<Row> out;
  // A second pass does the moving, so every key has been read before any row is emptied.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (keep[i]) out.push_back(std::move(rows[i]));
  return out;
}

}  // namespace

// Reads the shape only; the limits and dates are tested by check when the checklist is saved.
tl::expected<EstateDocs, std::string> from_json(const fin_core::json::Json& v) {
  return rows::from_value<EstateDocs>(v);
}

fin_core::json::OrderedJson to_json(const EstateDocs& docs) {
  return rows::to_ordered(docs);
}
fin_core::json::OrderedJson to_json(const EstateDoc& doc) {
  return rows::to_ordered(doc);
}
fin_core::json::OrderedJson to_json(const WillPlan& will) {
  return rows::to_ordered(will);
}

// Returns the message for the first problem, or nothing. It changes nothing, so the trimming has
// to be done by the caller beforehand.
std::optional<std::string> check(const EstateDocs& d) {
  if (d.docs.size() > kMaxEntries || d.wills.size() > kMaxEntries)
    return fmt::format("Keep at most {} entries.", kMaxEntries);
  for (const EstateDoc& doc : d.docs) {
    if (fin_core::text::trim_view(doc.kind).empty()) return "Each document needs a kind.";
    if (!known_status(doc.status))
      return fmt::format("\"{}\" is not a status Marlow knows.", doc.status);
    // Blank means not reviewed yet and passes. Otherwise either a month or a full day will do.
    if (!doc.reviewed.empty() && !reads_as_date(doc.reviewed))
      return fmt::format("\"{}\" is not a date. Use a year and month, such as 2021-05.",
                         doc.reviewed);
    // Pointers let one loop cover all the free texts without copying them. The status and the
    // review date are absent because the tests above already limit what they can hold.
    for (const std::string* text : {&doc.kind, &doc.person, &doc.kept, &doc.contact, &doc.note})
      if (too_long(*text)) return fmt::format("Keep each note under {} characters.", kMaxText);
  }
  for (const WillPlan& w : d.wills)
    for (const std::string* text : {&w.person, &w.executor, &w.backup_executor, &w.guardian,
                                    &w.backup_guardian, &w.gifts, &w.rest, &w.wishes})
      if (too_long(*text)) return fmt::format("Keep each answer under {} characters.", kMaxText);
  return std::nullopt;
}

tl::expected<EstateDocs, std::string> read_text(std::string_view text) {
  return rows::from_text<EstateDocs>(text);
}

// No saved setting means an empty checklist, but a setting that does not read is an error, so
// damaged data is not mistaken for none. The checklist sits in the app's settings and not in a
// plan.
Result<EstateDocs> estate_documents(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, app.db().get_setting(kSetting));
  if (!text) return EstateDocs{};
  auto docs = read_text(*text);
  if (!docs) return fail(std::move(docs.error()));
  return std::move(*docs);
}

// The order matters: trimming comes first so that "will " and "will" share a key, then repeats are
// dropped, and only then does check count the entries. Nothing is written when check fails. The
// cleaned rows are returned so the caller can show what was stored.
Result<EstateDocs> save_estate_documents(App& app, EstateDocs docs) {
  for (EstateDoc& doc : docs.docs) {
    doc.kind = trim(doc.kind);
    doc.person = trim(doc.person);
    doc.reviewed = trim(doc.reviewed);
  }
  if (!docs.docs.empty())
    docs.docs = last_of_each(std::move(docs.docs), [](const EstateDoc& doc) {
      // A kind may appear once for each person, so two people can both have a will listed.
      return std::pair<std::string, std::string>(doc.kind, doc.person);
    });
  // Wills are compared by trimmed person alone, so the last one given for a person replaces the
  // earlier ones.
  if (!docs.wills.empty())
    docs.wills =
        last_of_each(std::move(docs.wills), [](const WillPlan& w) { return trim(w.person); });
  if (auto problem = check(docs)) return fail(std::move(*problem));
  MARLOW_TRY(app.db().set_setting(kSetting, rows::to_text(docs)));
  return docs;
}

}  // namespace fin_app::estate_docs
