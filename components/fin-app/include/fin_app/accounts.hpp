// fin_app/accounts.hpp: accounts and period totals as the page shows them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fin_core/json.hpp"

namespace fin_app {

struct AccountRow {
  std::int64_t id = 0;
  std::string name;
  std::string kind;                // as stored: "checking", "investment", ...
  std::int64_t balance_cents = 0;  // opening plus every line, flags regardless
  std::int64_t opening_cents = 0;
  std::optional<bool> amounts_reversed;  // none while never decided
  std::string side;                      // "personal" or "business"
  std::string owner;                     // a person key, or "joint"
  std::optional<std::string> group;
  std::string visibility;  // "shared", "balance" or "private"
  bool operator==(const AccountRow&) const = default;
};

// {"id","name","kind","balanceCents","openingCents","amountsReversed","side","owner","group",
// "visibility"}, null for an absent flag or group.
fin_core::json::OrderedJson to_json(const AccountRow& row);

struct PeriodRow {
  std::string period;  // "2026-10", "2026-W41", ...
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // money out as a positive amount, refunds taken off
  std::int64_t net_cents = 0;
  std::int64_t count = 0;
  bool operator==(const PeriodRow&) const = default;
};

// {"period","incomeCents","spendingCents","netCents","count"}.
fin_core::json::OrderedJson to_json(const PeriodRow& row);

}  // namespace fin_app
