// fin_app/txn_history.hpp: a line's change history in words, for its detail panel.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_core/json.hpp"

namespace fin_app::txn_history {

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

}  // namespace fin_app::txn_history
