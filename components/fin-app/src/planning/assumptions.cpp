// assumptions.cpp: the engine's parameters for the viewed plan, and its picks.
#include "fin_app/planning/assumptions.hpp"

#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_plan/params.hpp"

namespace fin_app::household {

// Lists the engine's parameters with their options for the viewed plan, and changes which option
// is picked. `assumptions` joins the engine's defaults with the household's picks, and the two
// `to_json` functions write those rows out. `set_pick` edits a copy of the household, saves it in
// the active plan and returns the household as read back.
fin_core::json::OrderedJson to_json(const OptionRow& row) {
  fin_core::json::OrderedJson out;
  out["label"] = row.label;
  out["value"] = row.value;
  out["likelihood"] = row.likelihood;
  out["probability"] = row.probability;
  out["source"] = row.source;
  return out;
}

fin_core::json::OrderedJson to_json(const AssumptionRow& row) {
  fin_core::json::OrderedJson out;
  out["key"] = row.key;
  out["options"] = fin_core::json::OrderedJson::array();
  for (const OptionRow& o : row.options) out["options"].push_back(to_json(o));
  out["active"] = row.active;
  out["picked"] = row.picked;
  return out;
}

Result<std::vector<AssumptionRow>> assumptions(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const Household household, viewed(app));
  const auto& all = fin_plan::params::Assumptions::defaults();
  std::vector<AssumptionRow> rows;
  for (const auto& [name, unused] : all.parameters()) {
    auto parameter = all.get(name);
    if (!parameter) return fail(parameter.error().text());
    const auto shares = parameter->probabilities();
    AssumptionRow row{name, {}, {}, false};
    const auto& options = parameter->options();
    // `shares` runs in step with `options`, so one index pairs an option's weight with its
    // probability.
    for (std::size_t i = 0; i < options.size(); ++i)
      row.options.push_back({options[i].label, options[i].value, options[i].weight, shares[i],
                             options[i].description});
    // A stored pick wins and marks the row as picked. Otherwise the likeliest option is shown as
    // active while `picked` stays false, which tells a default from a choice of the same label.
    if (const auto pick = household.picks.find(name); pick != household.picks.end()) {
      row.active = pick->second;
      row.picked = true;
    } else {
      row.active = options[parameter->likeliest()].label;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<Household> set_pick(App& app, std::string_view key, std::string_view label) {
  MARLOW_ASSIGN_OR_RETURN(Household household, viewed(app));
  // An empty label removes the pick, which returns the parameter to its likeliest option.
  if (label.empty())
    household.picks.erase(std::string(key));
  else
    household.picks[std::string(key)] = std::string(label);
  MARLOW_ASSIGN_OR_RETURN(const PlanRef plan, plans::active_plan(app));
  MARLOW_TRY(save_in(app, plan, std::move(household)));
  // `household` was moved into the save, so it is read again rather than returned.
  return viewed(app);
}

}  // namespace fin_app::household
