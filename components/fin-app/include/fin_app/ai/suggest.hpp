// fin_app/ai/suggest.hpp: other planning assumptions that may suit the viewed plan's household,
// from the model when it gives usable ones, else from two built-in rules. Changes nothing.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/params.hpp"

namespace fin_app {
class App;
}

namespace fin_app::suggest {

struct AssumptionSuggestion {
  std::string key;    // the parameter name
  std::string label;  // the option's label as the parameter spells it
  std::string reason;
  std::string source;  // "model" or "built-in"
  bool operator==(const AssumptionSuggestion&) const = default;
};
// {"key","label","reason","source"}.
fin_core::json::OrderedJson to_json(const AssumptionSuggestion& s);

// Per person: `year` less the first four characters of the birth date, 50 when they are no
// whole number.
std::vector<std::int32_t> ages(const std::vector<household::PersonRow>& people, std::int32_t year);
// The household's pick, else the likeliest option's label; none for a name that is no
// parameter.
std::optional<std::string> active_label(const std::map<std::string, std::string>& picks,
                                        const fin_plan::params::Assumptions& parameters,
                                        std::string_view name);
std::string prompt(const household::Household& household,
                   const fin_plan::params::Assumptions& parameters, std::int32_t year);
std::vector<AssumptionSuggestion> parse_suggestions(std::string_view reply,
                                                    const household::Household& household);
std::vector<AssumptionSuggestion> rule_suggestions(const household::Household& household,
                                                   std::int32_t year);

// For the viewed plan's household.
Result<std::vector<AssumptionSuggestion>> suggest_assumptions(App& app);

}  // namespace fin_app::suggest
