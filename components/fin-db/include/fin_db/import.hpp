// fin_db/import.hpp: what a statement import hands back, and the existing lines it weighs as
// near duplicates.
#pragma once
#include <cstdint>
#include <string>

#include "fin_db/ledger.hpp"

namespace fin_db::ledger {

// The outcome of one batch: rows stored as new lines, and every other row (same key, taken over a
// hand-entered line, near duplicate, or ignored by the store). added + skipped is the row count.
struct Imported {
  std::uint64_t added = 0;
  std::uint64_t skipped = 0;
  bool operator==(const Imported&) const = default;
};

// An existing line, not from the bank feed, that a new row may duplicate.
struct Near {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string payee;
  bool operator==(const Near&) const = default;
};

}  // namespace fin_db::ledger
