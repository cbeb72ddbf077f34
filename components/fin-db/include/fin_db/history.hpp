// fin_db/history.hpp: one entry of a line's change history, as read from the store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace fin_db::history {

struct HistoryRow {
  std::int64_t id = 0;  // grows with time: id order is the order of changes
  std::int64_t txn_id = 0;
  std::string at;     // local time "YYYY-MM-DD HH:MM:SS"
  std::string field;  // added, category, hidden, note, tags, merchant, side, owner or split
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::string who;

  bool operator==(const HistoryRow&) const = default;
};

}  // namespace fin_db::history
