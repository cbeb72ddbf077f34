// fin_app/books/txn_history.hpp: a line's change history in words, for its detail panel.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::txn_history {

// The person's own word, for what they do on the page.
inline constexpr std::string_view kYou = "you";

// Records `actor` as the author of the changes that follow; answers the one it replaced.
Result<std::optional<std::string>> take_actor(App& app, std::string_view actor);
// Puts the earlier actor back; a failure here leaves only the label of later changes.
void restore_actor(App& app, const std::optional<std::string>& earlier);

// Runs `action` (answering a Result) with `actor` recorded as the author of the changes, then
// puts the earlier actor back, also after a failure.
template <class F>
auto acting(App& app, std::string_view actor, F&& action) -> decltype(action()) {
  MARLOW_ASSIGN_OR_RETURN(auto before, take_actor(app, actor));
  auto result = std::forward<F>(action)();
  restore_actor(app, before);
  return result;
}

// One change of a line as the page shows it.
struct HistoryEntry {
  std::int64_t id = 0;  // the history entry's id
  std::string at;       // "YYYY-MM-DD HH:MM:SS", local time, as stored
  std::string what;
  std::string who;
  bool can_undo = false;
  bool operator==(const HistoryEntry&) const = default;
};

// {"id","at","what","who","canUndo"}.
fin_core::json::OrderedJson to_json(const HistoryEntry& entry);

// "You", "A rule", "Bank sync", ...; an actor without a label of its own is shown as stored.
std::string who_label(std::string_view actor);

// The line's changes in words, newest first.
Result<std::vector<txn_history::HistoryEntry>> transaction_history(const App& app, std::int64_t id);

// Writes the entry's earlier value back, when it is still the line's newest change of an
// undoable field.
Result<void> undo_history(App& app, std::int64_t entry);

// Brings the line back from Recently deleted, unless its month is closed.
Result<void> restore_transaction(App& app, std::int64_t id);

// The name of a category id as history keeps it, as it was when the entry `as_of_entry` was
// written, or "no category".
std::string cat_name(const App& app, const std::optional<std::string>& raw,
                     std::int64_t as_of_entry);

}  // namespace fin_app::txn_history
