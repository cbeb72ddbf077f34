// fin_app/books/split_rules.hpp: remembered splits, as shares in basis points of a line's amount
// (10,000 is the whole line), and their conversions to and from cent parts.
//
// The remembered rules are the setting "split_rules": a JSON object from merchant stem to that
// merchant's list of shares, keys in byte order.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_core/json.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace fin_app::split_rules {

inline constexpr std::string_view kSetting = "split_rules";
inline constexpr std::int64_t kWhole = 10'000;  // basis points of a whole line

// One share of a split. In the cent parts that `parts_for` gives, `basis_points` holds cents.
struct SplitShare {
  std::string category;
  std::int64_t basis_points = 0;
  std::optional<std::string> side;
  bool operator==(const SplitShare&) const = default;
};

// {"category","basisPoints"[,"side"]}: `side` left out when none.
fin_core::json::OrderedJson to_json(const SplitShare& share);
// An object with `category` and `basisPoints` (and `side`, absent or null meaning none), or an
// array of two or three values in that order; other values: "invalid type: expected struct
// SplitShare".
[[nodiscard]] tl::expected<SplitShare, std::string> split_share_from_json(
    const fin_core::json::Json& value);

// Merchant stem to its shares, in byte order of the stems.
using RuleMap = std::map<std::string, std::vector<SplitShare>>;

// The setting's text as rules; none when it does not read as an object of share lists.
std::optional<RuleMap> read_rules(std::string_view text);
std::string write_rules(const RuleMap& rules);

// The cent parts of `cents` by the shares: every part but the last is cents × basis points /
// 10,000 in 128-bit arithmetic, rounded half away from zero, the last takes the rest. None for
// fewer than two shares, basis points not adding up to exactly 10,000, or a part of 0 cents.
std::optional<std::vector<SplitShare>> parts_for(std::int64_t cents,
                                                 std::span<const SplitShare> shares);

// The shares that reproduce `parts` of a line of `cents`: every part but the last is part
// cents × 10,000 / cents, rounded half away from zero (exactly, in 128-bit arithmetic), the last
// takes 10,000 minus the others. None when the amount is 0 or there are no parts. Categories are
// trimmed; a side text that `business::side_filter` refuses gives its message.
Result<std::optional<std::vector<SplitShare>>> shares_of(
    std::int64_t cents, std::span<const transactions::SplitPart> parts);

// The rule of the longest stem that is the merchant key or begins it followed by a space; none
// when no stem fits. Empty stems never fit.
const std::vector<SplitShare>* choose(const RuleMap& rules, std::string_view merchant_key);

}  // namespace fin_app::split_rules

namespace fin_app::smart_rules {

// A smart rule's shares as split shares, in order.
std::vector<split_rules::SplitShare> shares(std::span<const fin_ledger::smart_rules::Share> shares);

}  // namespace fin_app::smart_rules

namespace fin_app {
class App;
}

namespace fin_app::split_rules {

// The remembered shares by merchant stem; empty when absent or unreadable.
split_rules::RuleMap list(const App& app);
// Splits the line; with `remember` keeps the shares under the payee's merchant stem (or drops
// the stem's rule for no shares) and splits the books by the rules. The number they split.
Result<std::uint64_t> save_split(App& app, std::int64_t id,
                                 std::span<const transactions::SplitPart> parts, bool remember);
// Splits every unsplit, un-netted, non-transfer line of an open month whose merchant has a
// rule; the number split.
Result<std::uint64_t> apply_split_rules(App& app);

}  // namespace fin_app::split_rules
