// fin_app/planning/assumptions.hpp: the planning engine's uncertain parameters as the viewed plan
// sees them, with each option's weight and probability, and picking an option for the viewed plan.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/household/household.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::household {

struct OptionRow {
  std::string label;
  double value = 0;
  double likelihood = 0;   // the prior weight
  double probability = 0;  // the weight over the parameter's sum
  std::string source;
};
// {"label","value","likelihood","probability","source"}.
fin_core::json::OrderedJson to_json(const OptionRow& row);

struct AssumptionRow {
  std::string key;
  std::vector<OptionRow> options;
  std::string active;   // the option in effect
  bool picked = false;  // the viewed plan picks it
};
// {"key","options","active","picked"}.
fin_core::json::OrderedJson to_json(const AssumptionRow& row);

// The engine's parameters in name order.
Result<std::vector<AssumptionRow>> assumptions(const App& app);
// Sets the viewed plan's pick, or clears it for an empty label, and saves the viewed plan's
// household (whose check refuses names and labels the engine lacks); answers it read back.
Result<Household> set_pick(App& app, std::string_view key, std::string_view label);

}  // namespace fin_app::household
