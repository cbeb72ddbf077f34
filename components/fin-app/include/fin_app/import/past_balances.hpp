// fin_app/import/past_balances.hpp: net-worth figures for months before the books began, pasted as
// text (a month and an amount per line) and kept in the setting "past_balances".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "fin_app/app_error.hpp"

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app::past_balances {

inline constexpr std::string_view kSetting = "past_balances";
inline constexpr std::size_t kMaxMonths = 1200;

struct PastBalance {
  std::string month;  // "2024-03"
  std::int64_t net_worth_cents = 0;
  bool operator==(const PastBalance&) const = default;
};

struct PastImport {
  std::uint64_t added = 0;            // months not stored before
  std::uint64_t replaced = 0;         // months stored before, now with the new amount
  std::vector<std::string> problems;  // one per unreadable line, in line order
  std::vector<PastBalance> entries;   // the whole stored list after the import
  bool operator==(const PastImport&) const = default;
};

// What a paste reads as: one entry per month (the last line of a month wins), by month.
struct Parsed {
  std::vector<PastBalance> entries;
  std::vector<std::string> problems;
  bool operator==(const Parsed&) const = default;
};

// Reads "2024-03 12,345.67", "Mar 2024 $1,000", "03/31/2024 250", ... one per line. A first line
// without any digit is a header and skipped; months after today's are refused. Never fails.
Parsed parse(std::string_view text, fin_core::day::Day today);

// {"month","netWorthCents"}.
fin_core::json::OrderedJson to_json(const PastBalance& entry);
// {"added","replaced","problems","entries"}.
fin_core::json::OrderedJson to_json(const PastImport& result);

// The stored list's JSON text; the JSON reader's message when it is not such a list.
tl::expected<std::vector<PastBalance>, std::string> read_list(std::string_view text);

}  // namespace fin_app::past_balances

namespace fin_app {
class App;
}

namespace fin_app::past_balances {

// The stored list by month; empty when absent; the JSON reader's message when unreadable.
Result<std::vector<past_balances::PastBalance>> list(const App& app);
// Merges the months read from the pasted text into the stored list; unreadable lines become
// problems and never stop the import.
Result<past_balances::PastImport> import_past_balances(App& app, std::string_view text);
// The remaining list; a month not stored changes nothing.
Result<std::vector<past_balances::PastBalance>> remove_past_balance(App& app,
                                                                    std::string_view month);
// Sorts and stores the list. "Keep at most 1200 months."
Result<void> save_past(App& app, std::vector<past_balances::PastBalance> list);

}  // namespace fin_app::past_balances
