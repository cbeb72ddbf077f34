// Assumption suggestions for the viewed plan's household.
#include "fin_app/ai/suggest.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "fin_app/ai/explain.hpp"
#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/result.hpp"
#include "fin_core/text.hpp"

namespace fin_app::suggest {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_plan::params::Assumptions;
using fin_plan::params::Parameter;

namespace {

// Suggests changes to a household's planning assumptions, from a model's reply when it passes the
// checks and from fixed rules otherwise. suggest_assumptions loads the active plan's household,
// sends the text built by prompt to the completer and gives the reply to parse_suggestions. With
// no completer, a failed call or nothing left after the checks, it falls through to
// rule_suggestions. Both paths measure against the default assumptions and drop a suggestion for
// the option already in force, which active_label works out.
constexpr std::size_t kShortestReason = 10;
constexpr std::size_t kLongestReason = 160;
// Stands in for the age when a birth date does not start with four digits; age_band then says "in
// their 50s".
constexpr std::int32_t kUnknownAge = 50;

// Each test relies on the earlier ones having failed, so 49 gives "in their 40s" and 50 gives "in
// their 50s". The prompt carries this band, not the age itself.
std::string_view age_band(std::int32_t age) {
  if (age < 40) return "under 40";
  if (age < 50) return "in their 40s";
  if (age < 60) return "in their 50s";
  if (age < 70) return "in their 60s";
  return "70 or older";
}

// Clears ok on a missing or non-string value but never sets it, so a caller can read several keys
// and test the flag once. A string that is empty after trimming still counts as ok.
std::string trimmed_string(const Json& item, std::string_view key, bool& ok) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) {
    ok = false;
    return {};
  }
  return fin_core::text::trim(it->get<std::string>());
}

// The numbers a reason may use: those of the option's label and description, and the people's
// retirement ages.
bool reason_is_grounded(std::string_view reason, const fin_plan::params::ParamOption& option,
                        const household::Household& household) {
  // Numbers are compared as text. With a retirement age of 67 a reason may say 67, but 68 only if
  // the option's label or description has it. A reason without numbers passes, since all_of is
  // true for an empty range.
  std::set<std::string, std::less<>> allowed;
  for (auto& n : explain::numbers_in(option.label)) allowed.insert(std::move(n));
  for (auto& n : explain::numbers_in(option.description)) allowed.insert(std::move(n));
  for (const auto& p : household.people) allowed.insert(std::to_string(p.retireAge));
  const auto numbers = explain::numbers_in(reason);
  return std::all_of(numbers.begin(), numbers.end(),
                     [&](const std::string& n) { return allowed.contains(n); });
}

}  // namespace

OrderedJson to_json(const AssumptionSuggestion& s) {
  OrderedJson out = OrderedJson::object();
  out["key"] = s.key;
  out["label"] = s.label;
  out["reason"] = s.reason;
  out["source"] = s.source;
  return out;
}

// The result has the order and length of people, so callers can index both with the same i. The
// age is a difference of years: a birth date in December 1960 gives 65 for the whole of 2025.
std::vector<std::int32_t> ages(const std::vector<household::PersonRow>& people, std::int32_t year) {
  std::vector<std::int32_t> out;
  out.reserve(people.size());
  for (const auto& p : people) {
    const std::string_view birth = p.birthDate;
    // The size test must come first, because begin() + 4 would run past the end of a shorter
    // string. Checking the digits keeps std::stoi from throwing.
    const bool digits =
        birth.size() >= 4 &&
        std::all_of(birth.begin(), birth.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
    out.push_back(digits ? year - std::stoi(std::string(birth.substr(0, 4))) : kUnknownAge);
  }
  return out;
}

// The household's own pick wins, then the parameter's likeliest option. An empty result means that
// the name is not a known parameter. A pick is returned as stored and is not looked up among the
// options.
std::optional<std::string> active_label(const std::map<std::string, std::string>& picks,
                                        const Assumptions& parameters, std::string_view name) {
  const auto parameter = parameters.get(name);
  if (!parameter) return std::nullopt;
  if (const auto pick = picks.find(std::string(name)); pick != picks.end()) return pick->second;
  return parameter->options()[parameter->likeliest()].label;
}

std::string prompt(const household::Household& household, const Assumptions& parameters,
                   std::int32_t year) {
  const auto person_ages = ages(household.people, year);
  std::vector<std::string> people;
  for (std::size_t i = 0; i < household.people.size(); ++i)
    people.push_back(fmt::format("  - {} (plans to retire at {})", age_band(person_ages[i]),
                                 household.people[i].retireAge));
  std::string params;
  for (const auto& [name, parameter] : parameters.parameters()) {
    const auto shares = parameter.probabilities();
    std::vector<std::string> options;
    // Shares and options are matched by index; a share of 0.25 prints as "25% likely".
    for (std::size_t i = 0; i < parameter.options().size(); ++i) {
      const auto& o = parameter.options()[i];
      options.push_back(fmt::format("\"{}\" ({}% likely, {})", o.label,
                                    std::llround(shares[i] * 100), o.description));
    }
    params += fmt::format("  {} (now: {}): {}\n", name,
                          active_label(household.picks, parameters, name).value_or(""),
                          fmt::join(options, "; "));
  }
  // The doubled braces are how fmt writes literal ones. The reply need not follow these
  // instructions, so parse_suggestions checks keys, labels and reasons itself.
  return fmt::format(
      "You help choose planning assumptions for a retirement plan. Suggest at most 3 changes, "
      "only where another option suits this household better than the current one. Each "
      "suggestion must use a key and option label exactly as written below, with a short plain "
      "reason that uses no numbers. Reply with ONLY JSON: "
      "{{\"suggestions\":[{{\"key\":\"...\",\"label\":\"...\",\"reason\":\"...\"}}]}}.\n"
      "People:\n{}\nAssumptions:\n{}",
      fmt::join(people, "\n"), params);
}

// A reply that is not an object with a "suggestions" array gives an empty list. Past that point a
// bad item is skipped on its own, so it does not cost the others.
std::vector<AssumptionSuggestion> parse_suggestions(std::string_view reply,
                                                    const household::Household& household) {
  // The false argument turns a syntax error into a discarded value instead of an exception.
  const Json value = Json::parse(fin_core::text::trim_view(reply), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return {};
  const auto list = value.find("suggestions");
  if (list == value.end() || !list->is_array()) return {};
  const Assumptions& parameters = Assumptions::defaults();
  std::vector<AssumptionSuggestion> out;
  for (const Json& item : *list) {
    if (!item.is_object()) continue;
    bool ok = true;
    const std::string key = trimmed_string(item, "key", ok);
    const std::string label = trimmed_string(item, "label", ok);
    std::string reason = trimmed_string(item, "reason", ok);
    if (!ok) continue;
    const auto parameter = parameters.get(key);
    if (!parameter) continue;
    const auto& options = parameter->options();
    // The match ignores ASCII case, but the option's own spelling goes into the result.
    const auto option = std::find_if(options.begin(), options.end(), [&](const auto& o) {
      return fin_core::text::iequals_ascii(o.label, label);
    });
    if (option == options.end()) continue;
    if (active_label(household.picks, parameters, key) == option->label) continue;
    // The first accepted suggestion for a key wins. An item turned down by the checks below never
    // reaches out, so it does not block a later one with the same key.
    if (std::any_of(out.begin(), out.end(), [&](const auto& s) { return s.key == key; })) continue;
    const std::size_t chars = fin_core::text::char_count(reason);
    // Both limits are inclusive: 10 and 160 pass, 9 and 161 do not.
    if (chars < kShortestReason || chars > kLongestReason) continue;
    if (!reason_is_grounded(reason, *option, household)) continue;
    out.push_back({key, option->label, std::move(reason), "model"});
  }
  return out;
}

std::vector<AssumptionSuggestion> rule_suggestions(const household::Household& household,
                                                   std::int32_t year) {
  const Assumptions& parameters = Assumptions::defaults();
  std::vector<AssumptionSuggestion> out;
  // Tolerates a rule whose parameter or option the defaults do not have: it adds nothing instead
  // of offering a label that cannot be picked.
  const auto add = [&](std::string_view key, std::string_view label, std::string_view reason) {
    const auto parameter = parameters.get(key);
    if (!parameter) return;
    const auto& options = parameter->options();
    if (std::none_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.label == label; }))
      return;
    if (active_label(household.picks, parameters, key) == label) return;
    out.push_back({std::string(key), std::string(label), std::string(reason), "built-in"});
  };
  if (household.people.size() > 1)
    add("horizon_age", "Age 95",
        "With two people, planning further out covers the chance that one of you lives longer.");
  if (!household.people.empty()) {
    const auto person_ages = ages(household.people, year);
    // Looks for the fewest years left to retirement. Ages 58 and 63 with retirement at 67 and 65
    // give 9 and 2, so closest is 2 and the rule applies. Someone past their retirement age gives
    // a negative number, which keeps the rule from applying.
    std::int64_t closest = INT64_MAX;
    for (std::size_t i = 0; i < person_ages.size(); ++i)
      closest = std::min<std::int64_t>(
          closest, static_cast<std::int64_t>(household.people[i].retireAge) - person_ages[i]);
    if (closest >= 0 && closest <= 10)
      add("return_volatility", "Gentle",
          "Retirement is close, and a gentler portfolio lowers the damage of a bad market early "
          "on.");
  }
  return out;
}

Result<std::vector<AssumptionSuggestion>> suggest_assumptions(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto household, household::of_plan(app, plan));
  const std::int32_t year = fin_core::day::year_of(app.today());
  if (const auto& completer = app.completer()) {
    const auto reply = completer->complete_task("suggest_assumptions",
                                                prompt(household, Assumptions::defaults(), year));
    if (reply) {
      auto suggestions = parse_suggestions(*reply, household);
      // A reply with no usable suggestion is treated like no reply, so the built-in rules still
      // get their turn.
      if (!suggestions.empty()) return suggestions;
    }
  }
  return rule_suggestions(household, year);
}

}  // namespace fin_app::suggest
