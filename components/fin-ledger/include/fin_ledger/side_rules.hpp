// fin_ledger/side_rules.hpp: the personal and business sides as pages and rules write them, and
// the learned side rules that put a merchant's lines on one side. Pure: texts and plain rows in,
// decisions out; the store reads and writes around them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_ledger::side_rules {

enum class Side : std::uint8_t { Personal, Business };

// "personal" or "business".
std::string_view side_text(Side side);

// Trims white space and lower-cases ASCII letters, then takes "personal" or "business".
std::optional<Side> read_side(std::string_view text);

// "Unknown side " and the text as a JSON string (quotes, backslashes and control characters
// escaped, invalid UTF-8 as U+FFFD), then ".".
std::string unknown_side(std::string_view text);

// The side argument of every side-aware page: absent, blank or exactly "all" after trimming
// gives none (both sides); any other text must read as a side, else `unknown_side` of the
// trimmed text.
[[nodiscard]] tl::expected<std::optional<Side>, std::string> side_filter(
    std::optional<std::string_view> text);

// Learned rules: merchant stem to side text, in ascending byte order of the stems, which is the
// order they are written in.
using RuleSet = std::map<std::string, std::string, std::less<>>;

// Reads the stored text: a JSON object whose values are texts. Anything else fails with the
// reader's message. A value that is not a side word is kept; it acts as no rule.
[[nodiscard]] tl::expected<RuleSet, std::string> read_rules(std::string_view text);
// Compact JSON, keys in ascending byte order.
std::string write_rules(const RuleSet& rules);

// The side text of the longest non-empty rule that is the payee's merchant key or a prefix of it
// followed there by a blank (a whole-word prefix); none when no rule matches. The text views
// into `rules`.
std::optional<std::string_view> rule_for(const RuleSet& rules, std::string_view payee);
// The same for a merchant key already computed.
std::optional<std::string_view> rule_for_key(const RuleSet& rules, std::string_view merchant_key);

// One ledger line as the rules see it.
struct LineSide {
  std::string_view payee;
  Side account_side = Side::Personal;  // its account's side, personal when it has none
  std::optional<Side> own;             // the line's own side
  bool own_by_rule = false;            // the own side was set by the rules
};

// A line whose stored side the rules want changed. `line` is its position in the list given;
// `side` none clears the line's own side and its source.
struct SideChange {
  std::size_t line = 0;
  std::optional<Side> side;
  bool operator==(const SideChange&) const = default;
};

// The lines whose own side differs from the one the rules want, in list order. A line placed by
// hand or by the refund marker (an own side not set by the rules) is never changed. The wanted
// side is the matching rule's, or none when no rule matches, its text is no side, or it is the
// account's side. Each distinct payee's merchant key is computed once.
std::vector<SideChange> rule_changes(const RuleSet& rules, std::span<const LineSide> lines);

}  // namespace fin_ledger::side_rules
