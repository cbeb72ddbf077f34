// fin_ledger/rules.hpp: the category rule set, built-in starter rules plus learned ones.
// Pure: everything is in memory; the caller stores the user rules (as JSON) itself.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_ledger/ledger_error.hpp"

namespace fin_ledger::rules {

enum class Direction { In, Out };  // In: amount above zero; Out: below zero

// "in" or "out".
std::string_view direction_text(Direction d);

struct Rule {
  std::string contains;  // the pattern; lower case for rules made here
  std::string category;
  std::optional<Direction> direction;  // none: either sign
  bool user = false;
  bool operator==(const Rule&) const = default;
};

class RuleSet {
 public:
  // The 33 built-in rules and no user rules.
  static RuleSet starter();

  // The category of the best matching rule for the payee and the signed amount.
  // User rules match as substrings, built-in ones only at a word start; a user rule
  // beats a built-in one, then the longer pattern wins, then the later rule.
  std::optional<std::string> categorize(std::string_view payee, std::int64_t cents) const;

  // Adds a user rule for the payee's merchant stem; nothing for an empty stem.
  void learn(std::string_view payee, std::string_view category);
  // Replaces any user rule with the lower-cased pattern by {pattern, category, either sign}.
  void add_user_rule(std::string_view pattern, std::string_view category);
  // Appends each rule as a user rule (pattern kept as written), first removing the
  // user rules with exactly its pattern.
  void load_user_rules(std::span<const Rule> rules);
  // Removes all user rules, then loads `rules`.
  void set_user_rules(std::span<const Rule> rules);

  std::vector<Rule> user_rules() const;
  const std::vector<Rule>& rules() const { return rules_; }  // built-in first, then user

  // Sorted by bytes, without repeats.
  std::vector<std::string> category_names() const;
  // Categories of the rules for money in only, sorted by bytes, without repeats.
  std::vector<std::string> income_categories() const;

  // Renames the category of the built-in rules, and of the user rules too when
  // `include_user`; answers the number of user rules renamed (0 without the flag).
  std::size_t rename_category(std::string_view old_name, std::string_view new_name,
                              bool include_user);

 private:
  // One rule in the order of preference, with what filters it quickly.
  struct Candidate {
    std::size_t index = 0;
    std::size_t length = 0;                  // of the pattern, in bytes
    std::array<std::uint64_t, 4> bigrams{};  // byte pairs of the pattern
  };

  RuleSet() = default;
  void remove_user_pattern(std::string_view pattern);
  void reindex();

  std::vector<Rule> rules_;
  std::vector<Candidate> by_preference_;
};

// {"contains":…,"category":…,"direction":"in"|"out"|null,"user":…}, every key present.
fin_core::json::OrderedJson to_json(const Rule& rule);
// Reads a rule object, or an array of its four values in field order.
[[nodiscard]] tl::expected<Rule, LedgerError> rule_from_json(const fin_core::json::Json& value);

// The setting "user_rules": a compact JSON array of rules.
std::string write_rules(std::span<const Rule> rules);
[[nodiscard]] tl::expected<std::vector<Rule>, LedgerError> read_rules(std::string_view text);

}  // namespace fin_ledger::rules
