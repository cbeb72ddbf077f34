// fin_app/planning/plans.hpp: the viewed plan, the plan-scoped settings as each plan sees them, the
// per-item plan editor, and the engine input of each plan with the plan cards.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/days.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_app/planning/scenarios.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::plans {

using household::Household;
using overlay::Json;
using scenarios::InputPair;

// An optional entry id; none is the base plan.
using PlanRef = std::optional<std::uint32_t>;

inline constexpr std::string_view kActiveSetting = "plans.active";

// "plans.active" read as a plan id: an optional "+", then ASCII digits, at most 4294967295.
std::optional<std::uint32_t> read_plan_id(std::string_view text);

// The viewed entry, or none when the base plan is viewed (also when the stored id names no
// entry).
Result<PlanRef> active_plan(const App& app);
// "That plan no longer exists." for an id no entry has; none stores the empty text.
Result<void> set_active_plan(App& app, PlanRef plan);

struct ViewedPlan {
  PlanRef id;
  std::string name;  // "Base plan" for the base plan
};
fin_core::json::OrderedJson to_json(const ViewedPlan& plan);
Result<ViewedPlan> viewed_plan(const App& app);

// new_plan and viewing it, both or neither.
Result<scenarios::SavedScenario> new_plan_viewed(App& app, std::string_view name);

// ---- Plan-scoped settings ----

// The list names of a plan-scoped setting, none for any other key.
std::optional<std::vector<std::string_view>> scoped_lists(std::string_view key);

// The setting as the plan sees it; none when there is nothing. "household" answers the plan's
// household as a value.
Result<std::optional<Json>> plan_setting(App& app, PlanRef plan, std::string_view key);
// The same for the settings other than the household, which need no write.
Result<std::optional<Json>> plan_value(const App& app, PlanRef plan, std::string_view key);
// Stores the plan's value as its difference from the base.
Result<void> save_plan_setting(App& app, std::uint32_t plan, std::string_view key,
                               const Json& value);

struct ItemInPlan {
  std::uint32_t plan = 0;
  std::string name;
  bool included = true;
  bool changed = false;
  bool operator==(const ItemInPlan&) const = default;
};
fin_core::json::OrderedJson to_json(const ItemInPlan& row);

Result<std::vector<ItemInPlan>> item_plans(const App& app, std::string_view key,
                                           std::string_view list, std::string_view id);
Result<std::vector<ItemInPlan>> set_item_plans(App& app, std::string_view key,
                                               std::string_view list, std::string_view id,
                                               std::span<const std::uint32_t> include);
// Item id to "changed" or "added", in byte order of the ids.
Result<std::map<std::string, std::string>> item_states(const App& app, std::uint32_t plan,
                                                       std::string_view key, std::string_view list);
// Copies the plan's version of the item into the base, then forgets the plan's own difference;
// both writes or neither.
Result<void> use_in_base(App& app, std::uint32_t plan, std::string_view key, std::string_view list,
                         std::string_view id);

// ---- Engine inputs ----

Result<InputPair> plan(const App& app, Day today);
struct FuturesInput {
  InputPair pair;
  bool example = false;
};
Result<FuturesInput> futures_input(const App& app, Day today);

struct PlanCard {
  PlanRef id;
  std::string name;
  std::string updated;
  std::optional<double> success_rate;
  std::optional<std::string> problem;
  bool viewing = false;
};
fin_core::json::OrderedJson to_json(const PlanCard& card);

struct CardsPrep {
  struct Card {
    PlanCard card;
    std::optional<InputPair> input;
    std::string error;  // when there is no input
  };
  std::vector<Card> cards;  // base first
  // One engine run per plan; a plan's failure is its card's problem. Needs no lock.
  std::vector<PlanCard> run(std::uint64_t runs) &&;
};
Result<CardsPrep> prepare_plan_cards(const App& app, Day today);

// Every plan's engine input for the day, the base plan ("Base plan", no lines) first, then each
// saved entry in list order with its lines. An entry whose household or input cannot be built
// is left out with the problem "{name}: {error}"; the base household's failure, or an
// unreadable list, fails the whole.
struct AllPlans {
  std::vector<scenarios::ComparePrep::Plan> plans;
  std::vector<std::string> problems;
};
Result<AllPlans> all_plans(const App& app, Day today);

// The plain lines saying how another household differs from the base.
std::vector<std::string> differences(const Household& base, const Household& other);
// Whole dollars, cents dropped: -99 is "-$0".
std::string dollars(std::int64_t cents);

}  // namespace fin_app::plans
