// fin_app/books/smart_rules.hpp: the user's smart rules on the books: the view of the ledger the
// rules work on, which lines they may touch, the changes an outcome would make, and the rows of the
// rule list and of a preview.
//
// The rules are the setting "smart_rules" (a JSON array in evaluation order); the highest line
// id they have seen is "smart_rules_last_id", so only later lines count as new.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "fin_app/app_error.hpp"

#include "fin_app/books/transactions.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace fin_app::smart_rules {

using fin_core::day::Day;
using fin_ledger::smart_rules::Outcome;
using fin_ledger::smart_rules::SmartRule;

inline constexpr std::string_view kSetting = "smart_rules";
inline constexpr std::string_view kLastIdSetting = "smart_rules_last_id";
// The highest rule id ever given: ids of deleted rules are not given again, so a page still
// showing a deleted rule cannot change another under its id.
inline constexpr std::string_view kHighestIdSetting = "smart_rules_highest_id";

// One ledger line as the rules see it.
struct LineState {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::string> category;
  std::optional<std::string> merchant;  // the shown name set on the line
  std::string note;
  std::vector<std::string> tags;    // by the tag rule
  std::string owner;                // a person key or "joint"
  std::optional<std::string> side;  // the line's own side only
  bool hidden = false;
  bool split = false;
  bool operator==(const LineState&) const = default;
};

// Every line, by day then id, and the open accounts' names.
struct Ledger {
  std::vector<LineState> lines;
  std::map<std::int64_t, std::string> accounts;
};

// The tag rule (the same as the transaction list's).
inline std::vector<std::string> tags_of(std::string_view text) {
  return transactions::split_tags(text);
}

// The facts the rule engine reads: the payee (not the shown name) as merchant.
fin_ledger::smart_rules::RuleLine rule_line(const LineState& line);

// Whether the rules may touch the line: never a line of `leave_alone`; a line filed under exactly
// "Transfer" only when some rule's categories condition names "transfer" in any ASCII case.
bool eligible(const LineState& line, const transactions::IdSet& leave_alone,
              std::span<const SmartRule> rules);

// What carrying the outcome out would change on the line, in words; empty for nothing.
std::vector<std::string> changes(const LineState& line, const Outcome& outcome);

// One rule of the list: the rule's own keys, then "summary".
struct SmartRuleRow {
  SmartRule rule;
  std::string summary;
  bool operator==(const SmartRuleRow&) const = default;
};

fin_core::json::OrderedJson to_json(const SmartRuleRow& row);
// The rows of the stored rules, in stored order.
std::vector<SmartRuleRow> rows(std::span<const SmartRule> rules);
// The rules without any whose id is `id`; the others keep their order.
std::vector<SmartRule> without(std::vector<SmartRule> rules, std::int64_t id);

// A line a previewed rule would change.
struct PreviewLine {
  std::int64_t id = 0;
  Day day{};
  std::string payee;
  std::int64_t amount_cents = 0;
  std::string account;  // "" when the account is not open
  std::vector<std::string> changes;
  bool operator==(const PreviewLine&) const = default;
};

struct RulePreview {
  std::string summary;
  std::uint64_t matched = 0;
  std::uint64_t would_change = 0;  // in open months
  std::uint64_t closed = 0;        // would change, but in closed months
  std::vector<PreviewLine> lines;  // the first 200 of `would_change`, newest first
  bool operator==(const RulePreview&) const = default;
};

inline constexpr std::size_t kPreviewLines = 200;

// {"id","day","payee","amountCents","account","changes"}.
fin_core::json::OrderedJson to_json(const PreviewLine& line);
// {"summary","matched","wouldChange","closed","lines"}.
fin_core::json::OrderedJson to_json(const RulePreview& preview);

}  // namespace fin_app::smart_rules

namespace fin_app {
class App;
}

namespace fin_app::smart_rules {

// "saved rules: {}" when the setting does not read.
Result<std::vector<smart_rules::SmartRuleRow>> list(const App& app);
Result<smart_rules::SmartRuleRow> save_smart_rule(App& app, smart_rules::SmartRule rule);
// One place earlier (`up`) or later; at an end nothing changes.
Result<void> move_smart_rule(App& app, std::int64_t id, bool up);
Result<void> delete_smart_rule(App& app, std::int64_t id);
// What the rule would do to the books; writes nothing.
Result<smart_rules::RulePreview> preview_smart_rule(const App& app,
                                                    const smart_rules::SmartRule& rule);
// Runs the one rule (even switched off) over the books; the number of lines changed.
Result<std::uint64_t> apply_smart_rule(App& app, std::int64_t id);
// Runs the enabled rules over the lines added since they last ran; the number changed.
Result<std::uint64_t> apply_smart_rules_to_new(App& app);
Result<std::vector<smart_rules::SmartRule>> load_smart_rules(const App& app);
// Writes the list and marks every present line as seen.
Result<void> store_smart_rules(App& app, std::span<const smart_rules::SmartRule> rules);
Result<void> mark_rules_seen(App& app);
// The books as the rules see them; with `after_id`, only the lines of higher id.
Result<smart_rules::Ledger> ledger_state(const App& app, std::optional<std::int64_t> after_id);
// Carries the rules' outcomes out on the eligible lines of open months; the number changed.
Result<std::uint64_t> apply_rules_to(App& app, std::span<const smart_rules::SmartRule> rules,
                                     std::span<const smart_rules::LineState> lines);

}  // namespace fin_app::smart_rules
