// fin_app/business/business.hpp: the business side of the books: the side filter of every
// side-aware feature, the bounds of the whole ledger, which categories are business costs, and the
// lines suggested for the business side.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <optional>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/side_rules.hpp"

namespace fin_app::business {

using fin_core::day::Day;

// Absent, blank or "all" (after trimming) gives no side; "personal" or "business" in any ASCII
// letter case gives that side; any other text gives "Unknown side {}." with the trimmed text as
// a JSON string.
Result<std::optional<fin_db::sides::Side>> side_filter(std::optional<std::string_view> text);
// One side by name: "personal" or "business" in any ASCII letter case, blanks around allowed;
// any other text gives "Unknown side {}." with the text as sent, as a JSON string.
Result<fin_db::sides::Side> side_named(std::string_view text);

// The same side in the store's and in the rules' terms.
fin_db::sides::Side store_side(fin_ledger::side_rules::Side side);
fin_ledger::side_rules::Side rule_side(fin_db::sides::Side side);

// Together they bound the whole ledger.
inline constexpr Day far_past() {
  return Day(std::chrono::year(1900) / 1 / 1);
}
inline constexpr Day far_future() {
  return Day(std::chrono::year(2200) / 1 / 1);
}

// True when the name, trimmed and lower-cased, is one of the usual business cost categories.
bool is_business_category(std::string_view category);

// A personal line that looks like a business line.
struct SideSuggestion {
  std::int64_t id = 0;
  Day day{};
  std::string payee;
  std::int64_t amount_cents = 0;
  std::string account;  // empty when the account is not open
  std::string reason;
  bool operator==(const SideSuggestion&) const = default;
};

// {"id","day","payee","amountCents","account","reason"}.
fin_core::json::OrderedJson to_json(const SideSuggestion& s);

inline constexpr std::size_t kMaxSuggestions = 200;

}  // namespace fin_app::business

namespace fin_app {
class App;
}

namespace fin_app::business {

// The setting "business_enabled" is "1"; false when it can't be read.
bool business_enabled(const App& app);
// While the business side is on: personal lines that look like business ones, newest first,
// at most 200.
Result<std::vector<business::SideSuggestion>> side_suggestions(const App& app);

}  // namespace fin_app::business
