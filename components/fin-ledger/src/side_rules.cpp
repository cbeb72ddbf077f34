// side_rules.cpp: side texts, the learned rules' text form, and which lines the rules move.
#include "fin_ledger/side_rules.hpp"

#include <unordered_map>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"
#include "json_read.hpp"

namespace fin_ledger::side_rules {

// Works out which lines count as business or personal from rules learned per merchant. A RuleSet
// maps merchant keys to side texts; rule_for turns a payee into its key, and rule_for_key finds
// the longest rule that covers it. rule_changes applies this to many lines and returns those whose
// own side must change, leaving the update to the caller.
std::string_view side_text(Side side) {
  return side == Side::Business ? "business" : "personal";
}

std::optional<Side> read_side(std::string_view text) {
  const std::string_view trimmed = fin_core::text::trim_view(text);
  if (fin_core::text::iequals_ascii(trimmed, "personal")) return Side::Personal;
  if (fin_core::text::iequals_ascii(trimmed, "business")) return Side::Business;
  return std::nullopt;
}

std::string unknown_side(std::string_view text) {
  return "Unknown side " + fin_core::json::write(fin_core::json::Json(std::string(text))) + ".";
}

// An empty optional in a successful result means no filter; a missing text, a blank one and "all"
// give it. Other text that names no side is an error.
tl::expected<std::optional<Side>, std::string> side_filter(std::optional<std::string_view> text) {
  if (!text) return std::optional<Side>();
  const std::string_view trimmed = fin_core::text::trim_view(*text);
  if (trimmed.empty() || trimmed == "all") return std::optional<Side>();
  if (const auto side = read_side(trimmed)) return side;
  return tl::unexpected(unknown_side(trimmed));
}

tl::expected<RuleSet, std::string> read_rules(std::string_view text) {
  return json_read::read_text_map(text);
}

std::string write_rules(const RuleSet& rules) {
  return json_read::write_text_map(rules);
}

std::optional<std::string_view> rule_for_key(const RuleSet& rules, std::string_view merchant_key) {
  // The key itself, then each prefix that ends before a blank, longest first: the longest
  // matching rule is the first one found.
  std::size_t end = merchant_key.size();
  // For "blue bottle oakland" the tries are the whole key, "blue bottle" and "blue". Cuts fall at
  // blanks, so a rule for "blue" does not cover "bluebird".
  while (true) {
    if (end > 0) {
      const auto it = rules.find(merchant_key.substr(0, end));
      if (it != rules.end()) return std::string_view(it->second);
    }
    // Stops before end - 1 would wrap around, for an empty key or one that begins with a blank.
    if (end == 0) return std::nullopt;
    const std::size_t blank = merchant_key.rfind(' ', end - 1);
    if (blank == std::string_view::npos) return std::nullopt;
    end = blank;
  }
}

std::optional<std::string_view> rule_for(const RuleSet& rules, std::string_view payee) {
  // The key is a temporary, but the result views text held in rules and lasts as long as that
  // entry does.
  return rule_for_key(rules, fin_ledger::normalize::merchant_key(payee));
}

std::vector<SideChange> rule_changes(const RuleSet& rules, std::span<const LineSide> lines) {
  // The side the rules give each payee, before the account's side is weighed.
  std::unordered_map<std::string_view, std::optional<Side>> by_payee;
  std::vector<SideChange> changes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineSide& line = lines[i];
    // A side that did not come from a rule is left alone.
    if (line.own && !line.own_by_rule) continue;
    auto known = by_payee.find(line.payee);
    if (known == by_payee.end()) {
      const auto text = rule_for(rules, line.payee);
      known = by_payee.emplace(line.payee, text ? read_side(*text) : std::nullopt).first;
    }
    std::optional<Side> wanted = known->second;
    // A side equal to the account's is not stored on the line. In a business account a "business"
    // rule leaves wanted empty, and a side an earlier rule put on the line is then cleared.
    if (wanted == line.account_side) wanted.reset();
    if (wanted != line.own) changes.push_back({i, wanted});
  }
  return changes;
}

}  // namespace fin_ledger::side_rules
