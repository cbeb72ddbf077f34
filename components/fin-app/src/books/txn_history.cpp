// txn_history.cpp: a line's change history in words, undoing one change, and bringing a line
// back from Recently deleted.
#include "fin_app/books/txn_history.hpp"
#include "fin_app/books/marking.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/close.hpp"
#include "fin_core/integer.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/trash.hpp"
#include "fin_log/log.hpp"

namespace fin_app {

namespace txn_history {

// Lists a line's recorded changes in words, undoes one of them, and brings a deleted line back.
// transaction_history turns stored rows into entries and decides which can be undone. undo_history
// builds that same list again and goes by its can_undo answer, so display and action follow one
// rule. Both writers make their store call inside acting, under the actor word "you" or "restore",
// and who_label has a label for each. Transfer and refund marks are worked out again after the
// write, since a changed category or a returned line can alter them.
Result<std::optional<std::string>> take_actor(App& app, std::string_view actor) {
  MARLOW_ASSIGN_OR_RETURN(auto before, from_store(fin_db::history::history_actor(app.db())));
  MARLOW_TRY(from_store(fin_db::history::set_history_actor(app.db(), actor)));
  return before;
}

// An empty optional is passed on as one, so a state with no actor set is put back just as a named
// one is. The view points into earlier, which outlives the call.
void restore_actor(App& app, const std::optional<std::string>& earlier) {
  std::optional<std::string_view> name;
  if (earlier) name = *earlier;
  (void)fin_db::history::set_history_actor(app.db(), name);
}

fin_core::json::OrderedJson to_json(const HistoryEntry& entry) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["id"] = entry.id;
  out["at"] = entry.at;
  out["what"] = entry.what;
  out["who"] = entry.who;
  out["canUndo"] = entry.can_undo;
  return out;
}

// A word missing from the table is returned as it stands, so an unknown actor still shows as
// something.
std::string who_label(std::string_view actor) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
      {"you", "You"},
      {"ask", "Ask"},
      {"rule", "A rule"},
      {"bank", "Bank sync"},
      {"import", "Statement import"},
      {"statement", "Statement import"},
      {"restore", "You (restored)"},
      {"assistant", "An AI assistant"},
  }};
  for (const auto& [word, label] : kLabels) {
    if (word == actor) return std::string(label);
  }
  return std::string(actor);
}

namespace {

// The fields whose earlier raw value undo_history may write back. "added" and "split" also turn up
// as wordings below but are not here, so such entries are shown without an undo.
constexpr std::array<std::string_view, 7> kUndoable = {"category", "hidden", "merchant", "note",
                                                       "tags",     "side",   "owner"};

bool undoable(std::string_view field) {
  return std::find(kUndoable.begin(), kUndoable.end(), field) != kUndoable.end();
}

// The words before the old and new values of a text field's change.
std::optional<std::string_view> change_label(std::string_view field) {
  // "category", "hidden" and "added" are left out because transaction_history words them in
  // branches of its own.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLabels = {{
      {"note", "Note"},
      {"tags", "Tags"},
      {"merchant", "Shown as"},
      {"side", "Personal or business"},
      {"owner", "Whose"},
      {"split", "Split"},
  }};
  for (const auto& [name, label] : kLabels) {
    if (name == field) return label;
  }
  return std::nullopt;
}

// A missing value and an empty one read the same. The view returned may point into value, so value
// must outlive it.
std::string_view or_nothing(const std::optional<std::string>& value) {
  return value && !value->empty() ? std::string_view(*value) : std::string_view("nothing");
}

}  // namespace

// Raw is the category id as stored text. No value, text that isn't a number, a failed lookup and
// an id without a name all give "no category", so wording an entry never makes the history fail.
std::string cat_name(const App& app, const std::optional<std::string>& raw,
                     std::int64_t as_of_entry) {
  const std::string none = "no category";
  if (!raw) return none;
  const auto id = fin_core::parse_i64(*raw);
  if (!id) return none;
  auto name = fin_db::history::category_name(app.db(), *id, as_of_entry);
  // Two layers are tested here: the lookup itself may have failed, or it may have worked and found
  // no name.
  if (!name || !*name) return none;
  return **name;
}

Result<std::vector<txn_history::HistoryEntry>> transaction_history(const App& app,
                                                                   std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto rows, from_store(fin_db::history::txn_history(app.db(), id)));
  std::set<std::string> seen;
  std::vector<txn_history::HistoryEntry> entries;
  for (const auto& row : rows) {
    txn_history::HistoryEntry entry;
    entry.id = row.id;
    entry.at = row.at;
    // The insert reports true only the first time a field is met, which marks the newest change as
    // long as the store gives rows newest first. With category rows 9 and then 5, only 9 can be
    // undone.
    const bool newest = seen.insert(row.field).second;
    if (newest && txn_history::undoable(row.field)) {
      MARLOW_ASSIGN_OR_RETURN(auto now,
                              from_store(fin_db::history::txn_field_raw(app.db(), id, row.field)));
      // The line must still hold what the change wrote. If the change set "7" and the field now
      // holds "9", undoing it would overwrite a later value, so can_undo is false.
      entry.can_undo = now == row.after;
    }
    const auto old_text = txn_history::or_nothing(row.before);
    const auto new_text = txn_history::or_nothing(row.after);
    if (row.field == "category") {
      entry.what = fmt::format("Category: {} \u2192 {}", cat_name(app, row.before, row.id),
                               cat_name(app, row.after, row.id));
    } else if (const auto label = txn_history::change_label(row.field)) {
      entry.what = fmt::format("{}: {} \u2192 {}", *label, old_text, new_text);
    } else if (row.field == "hidden") {
      // Any value other than "1", a missing one included, reads as "Counted again".
      entry.what = row.after == "1" ? "Hidden from spending, income and budgets" : "Counted again";
    } else if (row.field == "added") {
      // Here the actor picks the wording, and an actor not named falls through to "Added from a
      // statement".
      entry.what = row.who == "bank"      ? "Added by bank sync"
                   : row.who == "restore" ? "Restored from Recently deleted"
                   : row.who == kYou      ? "Added by hand"
                                          : "Added from a statement";
    } else {
      // A field with no wording shows under its stored name.
      entry.what = row.field;
    }
    entry.who = txn_history::who_label(row.who);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<void> undo_history(App& app, std::int64_t entry_id) {
  MARLOW_ASSIGN_OR_RETURN(auto entry,
                          from_store(fin_db::history::history_entry(app.db(), entry_id)));
  if (!entry) return fail("That change is no longer in the history.");
  const auto& row = *entry;
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), row.txn_id)));
  // The closed month is checked before anything is written, and its refusal is returned unchanged.
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  // Whether the change can be undone is worked out afresh, because the line may have changed since
  // the caller last read the list.
  MARLOW_ASSIGN_OR_RETURN(auto history, transaction_history(app, row.txn_id));
  if (std::none_of(history.begin(), history.end(),
                   [&](const auto& e) { return e.id == entry_id && e.can_undo; }))
    return fail("This line has changed since, so that change can't be undone.");
  // A missing earlier value is passed on as missing, not as empty text, so the field goes back to
  // having no value.
  MARLOW_TRY(txn_history::acting(app, "you", [&]() -> Result<void> {
    std::optional<std::string_view> before;
    if (row.before) before = *row.before;
    return from_store(fin_db::history::set_txn_field_raw(app.db(), row.txn_id, row.field, before));
  }));
  // A category taken back can make the line a transfer leg or a refund again, or no longer one.
  if (row.field != "category") return {};
  // The line was read before the undo, so line.category is the category just replaced, not the one
  // it has now.
  const marking::Refiled refiled[] = {{line.id, line.category}};
  // The undo is already done by now, so a failure in marking is logged and the call still
  // succeeds.
  if (auto marked = marking::mark_refiled(app, refiled, marking::First::Transfers); !marked)
    fin_log::warn("fin_app::transactions", "marking after an undo failed: {}",
                  marked.error().text());
  return {};
}

Result<void> restore_transaction(App& app, std::int64_t id) {
  // Bringing a line back adds it to its month, which a closed month does not allow.
  MARLOW_ASSIGN_OR_RETURN(auto trashed, from_store(fin_db::trash::trashed_txns(app.db())));
  // An id that isn't among the deleted lines skips the month check and goes on to restore_txn,
  // whose answer the user gets.
  const auto entry =
      std::find_if(trashed.begin(), trashed.end(), [&](const auto& t) { return t.id == id; });
  if (entry != trashed.end()) {
    if (const auto on = fin_core::day::parse_day(entry->day)) {
      if (auto open = close::ensure_open(app, *on); !open) return open;
    }
  }
  // The store's refusals are sentences for the person, shown without the kind's prefix.
  auto back = txn_history::acting(app, "restore", [&]() -> Result<void> {
    return fin_db::trash::restore_txn(app.db(), id).map_error([](const fin_db::DbError& e) {
      return AppError(e.message());
    });
  });
  if (!back) return back;
  const std::int64_t ids[] = {id};
  // The netted and refund marks are cleared first, so mark_near judges the returned line without
  // its marks from before it was deleted.
  if (auto r = from_store(fin_db::flags::set_netted(app.db(), ids, false)); !r) return r;
  if (auto r = from_store(fin_db::flags::set_refund(app.db(), ids, false)); !r) return r;
  MARLOW_ASSIGN_OR_RETURN(auto here, marking::places_of(app, ids));
  MARLOW_TRY(marking::mark_near(app, here, marking::First::Refunds));
  return {};
}

}  // namespace txn_history

}  // namespace fin_app
