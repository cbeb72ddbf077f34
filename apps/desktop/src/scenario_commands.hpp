// scenario_commands.hpp: the alternate plans and saved what-ifs, the viewed plan, make-plan and
// its undo, and the per-item plan editor; each one call into the application under its lock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/plans.hpp"
#include "fin_app/scenarios.hpp"

namespace marlow_desktop_lib {

// One what-if change as the page sends it: a JSON object, kept whole.
template <>
struct ArgReader<fin_core::json::Json> {
  // This full specialization has to be visible wherever a reader for Json is first used;
  // save_scenario needs it for the elements of its changes.
  static Reply<fin_core::json::Json> read(const Json& value) {
    // Only the outer kind is checked: {} passes, while [], "x" and null are refused. The members
    // of the object are not looked at here.
    if (!value.is_object())
      return tl::unexpected(std::string("invalid type: expected a change object"));
    return value;
  }
};

// These functions take the books' lock themselves, so a caller passes the Books without locking it
// first.
Reply<std::vector<fin_app::scenarios::SavedScenario>> list_scenarios(Books& books);
Reply<fin_app::scenarios::SavedScenario> save_scenario(Books& books, std::string name,
                                                       std::vector<fin_core::json::Json> changes);
Reply<void> delete_scenario(Books& books, std::uint32_t id);
Reply<fin_app::scenarios::SavedScenario> rename_scenario(Books& books, std::uint32_t id,
                                                         std::string name);
Reply<fin_app::scenarios::SavedScenario> duplicate_scenario(Books& books, std::uint32_t id);
Reply<std::vector<fin_app::scenarios::SavedScenario>> move_scenario(Books& books, std::uint32_t id,
                                                                    std::int32_t by);
Reply<fin_app::scenarios::SavedScenario> new_plan(Books& books, std::string name);

// An empty plan is a valid argument and is handed to the application as it is, not refused here.
Reply<void> set_active_plan(Books& books, std::optional<std::uint32_t> plan);
Reply<fin_app::plans::ViewedPlan> viewed_plan(Books& books);
Reply<fin_core::json::OrderedJson> make_plan(Books& books, std::uint32_t id);
// An empty optional is a successful answer, distinct from an error reply, so callers have to test
// both levels.
Reply<std::optional<std::string>> undoable_plan(Books& books);
Reply<fin_core::json::OrderedJson> undo_make_plan(Books& books);

// The three strings key, list and id are adjacent and of one type, so swapping two of them still
// compiles; keep this order in the callers.
Reply<std::vector<fin_app::plans::ItemInPlan>> item_plans(Books& books, std::string key,
                                                          std::string list, std::string id);
// Answers the same type as item_plans, so a caller can treat the result of a change like a fresh
// read.
Reply<std::vector<fin_app::plans::ItemInPlan>> set_item_plans(Books& books, std::string key,
                                                              std::string list, std::string id,
                                                              std::vector<std::uint32_t> include);
// The answer is one object with the item ids as its member names, not an array.
Reply<fin_core::json::OrderedJson> item_states(Books& books, std::uint32_t plan, std::string key,
                                               std::string list);
Reply<void> use_in_base(Books& books, std::uint32_t plan, std::string key, std::string list,
                        std::string id);

}  // namespace marlow_desktop_lib
