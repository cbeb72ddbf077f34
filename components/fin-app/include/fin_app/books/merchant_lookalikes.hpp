// fin_app/books/merchant_lookalikes.hpp: names of the ledger that look like one merchant (AMZN
// Mktp, AMAZON MKTPL, Amazon Prime), grouped by brand, with the groups the user dismissed kept in
// the setting "merchants.dismissed" (a JSON array of group keys).
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::merchants {

inline constexpr std::string_view kDismissedSetting = "merchants.dismissed";

// A shown name, trimmed, and how many lines show it.
struct MerchantName {
  std::string name;
  std::uint64_t lines = 0;
  bool operator==(const MerchantName&) const = default;
};

struct LookalikeGroup {
  std::string key;                  // the brand, then the names in byte order, joined by "|"
  std::vector<MerchantName> names;  // most-used first, equal counts in byte order
  std::string suggested;            // the first of `names`
  bool operator==(const LookalikeGroup&) const = default;
};

// {"name","lines"}.
fin_core::json::OrderedJson to_json(const MerchantName& name);
// {"key","names","suggested"}.
fin_core::json::OrderedJson to_json(const LookalikeGroup& group);

// The brand of a name, from the first word of its merchant key ("AMZN Mktp US" is amazon,
// "McDonald's #123" mcdonalds); none when it has 2 letters or fewer.
std::optional<std::string> brand(std::string_view name);

// The groups of shown names of one brand, the most-used group first, dismissed ones left out.
Result<std::vector<merchants::LookalikeGroup>> merchant_lookalikes(const App& app);

// An absent or unreadable setting dismisses nothing.
Result<std::set<std::string>> dismissed_merchant_groups(const App& app);

Result<void> dismiss_lookalike(App& app, std::string_view key);

// Saves and applies one rename rule per merchant key of the merged names' lines; the number of
// lines changed. Rules saved before a failure stay saved.
Result<std::uint64_t> merge_merchants(App& app, std::string_view keep,
                                      const std::vector<std::string>& names);

}  // namespace fin_app::merchants
