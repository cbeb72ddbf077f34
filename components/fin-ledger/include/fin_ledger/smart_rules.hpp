// fin_ledger/smart_rules.hpp: the user's when-this-then-that rules over ledger lines:
// records, their JSON form, checking, matching, merging and describing. Pure values.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_ledger/ledger_error.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_ledger::smart_rules {

using rules::Direction;

// The facts of one line that rules read.
struct RuleLine {
  std::string merchant;  // the payee as the statement gave it
  std::string owner;
  std::int64_t cents = 0;  // negative is money out
  std::int64_t account = 0;
  std::optional<std::string> category;  // none: uncategorised
};

enum class TextMatch { Contains, Exact, StartsWith };  // JSON "contains", "exact", "startsWith"

struct MerchantCondition {
  TextMatch how = TextMatch::Contains;
  std::string text;

  // Compares through the normal form and the merchant key; a blank text matches all.
  bool matches(std::string_view merchant) const;
  bool operator==(const MerchantCondition&) const = default;
};

// Every present part must hold; empty lists mean "any".
struct Conditions {
  std::optional<MerchantCondition> merchant;
  std::optional<Direction> direction;
  std::optional<std::int64_t> min_cents;  // bounds on the amount without its sign, inclusive
  std::optional<std::int64_t> max_cents;
  std::vector<std::int64_t> accounts;
  std::vector<std::string> owners;      // compared exactly
  std::vector<std::string> categories;  // ASCII case ignored; "" stands for uncategorised

  bool matches(const RuleLine& line) const;
  bool operator==(const Conditions&) const = default;
};

struct Share {
  std::string category;
  std::int64_t basis_points = 0;  // 10,000 is the whole line
  std::optional<std::string> side;
  bool operator==(const Share&) const = default;
};

struct Actions {
  std::optional<std::string> category;
  std::optional<std::string> rename;
  std::vector<std::string> add_tags;
  bool hide = false;
  std::optional<std::string> side;  // "personal" or "business" once checked
  std::vector<Share> split;
  bool operator==(const Actions&) const = default;
};

struct SmartRule {
  std::int64_t id = 0;
  std::string name;
  bool enabled = true;
  Conditions when;
  Actions then;

  // The first reason the rule may not be saved, as the user's message; none when fine.
  std::optional<std::string> problem() const;
  // "When merchant contains "x", money out: file under Coffee". REQUIRES: no problem().
  std::string describe() const;
  bool operator==(const SmartRule&) const = default;
};

// What the matching rules decided for one line. `category` and a non-empty `split`
// are never both set; `matched` is never empty.
struct Outcome {
  std::optional<std::string> category;  // trimmed
  std::optional<std::string> rename;    // trimmed
  std::vector<std::string> tags;        // trimmed, no two equal ignoring ASCII case
  bool hide = false;
  std::optional<std::string> side;
  std::vector<Share> split;
  std::vector<std::int64_t> matched;  // rule ids, in list order
  bool operator==(const Outcome&) const = default;
};

// Applies the enabled rules that have an effective condition, in list order; a later
// rule wins for category, name, side and split, tags and hiding gather.
// None when no rule matched.
std::optional<Outcome> evaluate(std::span<const SmartRule> rules, const RuleLine& line);

// The rules of `evaluate`, prepared once for many lines: the same answers, without
// normalising every rule's texts again for each line.
class PreparedRules {
 public:
  explicit PreparedRules(std::span<const SmartRule> rules);
  ~PreparedRules();
  PreparedRules(PreparedRules&&) noexcept;
  PreparedRules& operator=(PreparedRules&&) noexcept;

  std::optional<Outcome> evaluate(const RuleLine& line) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The largest id plus one (disabled rules count), above `given` too, the highest id ever given
// (deleted rules keep theirs); 1 when there is no positive id.
std::int64_t next_id(std::span<const SmartRule> rules, std::int64_t given = 0);

// White-space runs become one space, ends trimmed, then full Unicode lower case.
std::string norm(std::string_view text);
// Basis points as a percent text: 5000 → "50", 2550 → "25.5", 5 → "0.05".
std::string pct(std::int64_t basis_points);

// Compact JSON, keys in field order, keys without a value left out (see the writer).
fin_core::json::OrderedJson to_json(const SmartRule& rule);
[[nodiscard]] tl::expected<SmartRule, LedgerError> rule_from_json(
    const fin_core::json::Json& value);

// The setting "smart_rules": a JSON array of rules in evaluation order. One bad rule
// fails the whole list.
std::string write_rules(std::span<const SmartRule> rules);
[[nodiscard]] tl::expected<std::vector<SmartRule>, LedgerError> read_rules(std::string_view text);

}  // namespace fin_ledger::smart_rules
