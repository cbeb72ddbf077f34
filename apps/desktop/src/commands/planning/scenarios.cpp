// commands/planning/scenarios.cpp: the alternate plans and saved what-ifs, the viewed plan,
// make-plan and its undo, and the per-item plan editor. The reads run on readers of the last
// commit, beside the writer; each change holds the books' lock for its one operation.
#include "fin_app/planning/scenarios.hpp"
#include "commands/registry.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/json_rows.hpp"

namespace marlow_desktop_lib {

// One what-if change as the page sends it: a JSON object, kept whole.
template <>
struct ArgReader<fin_core::json::Json> {
  static ArgRead<fin_core::json::Json> read(const Json& value) {
    if (!value.is_object())
      return tl::unexpected(std::string("invalid type: expected a change object"));
    return value;
  }
};

namespace commands {

namespace {

namespace plans = fin_app::plans;
namespace sc = fin_app::scenarios;
using fin_app::App;
using fin_app::Result;
using fin_core::json::OrderedJson;

// Saved against today's date.
Result<sc::SavedScenario> save_scenario(App& app, std::string_view name,
                                        std::vector<fin_core::json::Json> changes) {
  return sc::save_scenario(app, name, changes, app.today());
}

Result<OrderedJson> household_answer(Result<fin_app::household::Household> h) {
  MARLOW_ASSIGN_OR_RETURN(auto household, std::move(h));
  return fin_core::json::rows::to_ordered(household);
}

Result<OrderedJson> make_plan(App& app, std::uint32_t id) {
  return household_answer(sc::make_plan(app, id));
}

Result<OrderedJson> undo_make_plan(App& app) {
  return household_answer(sc::undo_make_plan(app));
}

// Item id to state, as an object in byte order of the ids.
Result<OrderedJson> item_states(const App& app, std::uint32_t plan, std::string_view key,
                                std::string_view list) {
  MARLOW_ASSIGN_OR_RETURN(auto states, plans::item_states(app, plan, key, list));
  OrderedJson out = OrderedJson::object();
  for (const auto& [id, state] : states) out[id] = state;
  return out;
}

}  // namespace

Table scenarios() {
  static constexpr Command kRows[] = {
      quick_read<&sc::list>("list_scenarios"),
      quick<&save_scenario>("save_scenario", "name", "changes"),
      quick<&sc::delete_scenario>("delete_scenario", "id"),
      quick<&sc::rename_scenario>("rename_scenario", "id", "name"),
      quick<&sc::duplicate_scenario>("duplicate_scenario", "id"),
      quick<&sc::move_scenario>("move_scenario", "id", "by"),
      quick<&plans::new_plan_viewed>("new_plan", "name"),
      quick<&plans::set_active_plan>("set_active_plan", "plan"),
      quick_read<&plans::viewed_plan>("viewed_plan"),
      quick<&make_plan>("make_plan", "id"),
      quick_read<&sc::undoable_plan>("undoable_plan"),
      quick<&undo_make_plan>("undo_make_plan"),
      quick_read<&plans::item_plans>("item_plans", "key", "list", "id"),
      quick<&plans::set_item_plans>("set_item_plans", "key", "list", "id", "include"),
      quick_read<&item_states>("item_states", "plan", "key", "list"),
      quick<&plans::use_in_base>("use_in_base", "plan", "key", "list", "id"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
