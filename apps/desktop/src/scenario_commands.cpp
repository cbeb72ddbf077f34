// scenario_commands.cpp: each command makes one call into the application under its lock.
#include "scenario_commands.hpp"

#include "fin_core/json_rows.hpp"

namespace marlow_desktop_lib {

namespace sc = fin_app::scenarios;
namespace plans = fin_app::plans;

namespace {

// Shared tail of make_plan and undo_make_plan: an error passes through with its text, and a
// household becomes ordered JSON through the row writer.
Reply<fin_core::json::OrderedJson> household_reply(
    fin_app::Result<fin_app::household::Household> h) {
  auto done = reply(std::move(h));
  // Must come before *done is read, because a failed reply holds no household.
  if (!done) return tl::unexpected(std::move(done.error()));
  return fin_core::json::rows::to_ordered(*done);
}

}  // namespace

// The object returned by books.lock() is a temporary that lives to the end of the return
// statement, so the lock still holds while reply() turns the result into an answer. The other
// one-line commands here rely on the same rule.
Reply<std::vector<sc::SavedScenario>> list_scenarios(Books& books) {
  return reply(sc::list(*books.lock()));
}

Reply<sc::SavedScenario> save_scenario(Books& books, std::string name,
                                       std::vector<fin_core::json::Json> changes) {
  // Kept in a variable so that one lock covers both the reading of today() and the save. Calling
  // books.lock() twice in one statement would ask for the lock again while the first was still
  // held.
  auto app = books.lock();
  return reply(sc::save_scenario(*app, name, changes, app->today()));
}

Reply<void> delete_scenario(Books& books, std::uint32_t id) {
  return reply(sc::delete_scenario(*books.lock(), id));
}

Reply<sc::SavedScenario> rename_scenario(Books& books, std::uint32_t id, std::string name) {
  return reply(sc::rename_scenario(*books.lock(), id, name));
}

Reply<sc::SavedScenario> duplicate_scenario(Books& books, std::uint32_t id) {
  return reply(sc::duplicate_scenario(*books.lock(), id));
}

Reply<std::vector<sc::SavedScenario>> move_scenario(Books& books, std::uint32_t id,
                                                    std::int32_t by) {
  return reply(sc::move_scenario(*books.lock(), id, by));
}

Reply<sc::SavedScenario> new_plan(Books& books, std::string name) {
  return reply(plans::new_plan_viewed(*books.lock(), name));
}

Reply<void> set_active_plan(Books& books, std::optional<std::uint32_t> plan) {
  return reply(plans::set_active_plan(*books.lock(), plan));
}

Reply<plans::ViewedPlan> viewed_plan(Books& books) {
  return reply(plans::viewed_plan(*books.lock()));
}

// The lock is held until household_reply has finished, so the household is also written out as
// JSON under it.
Reply<fin_core::json::OrderedJson> make_plan(Books& books, std::uint32_t id) {
  return household_reply(sc::make_plan(*books.lock(), id));
}

Reply<std::optional<std::string>> undoable_plan(Books& books) {
  return reply(sc::undoable_plan(*books.lock()));
}

Reply<fin_core::json::OrderedJson> undo_make_plan(Books& books) {
  return household_reply(sc::undo_make_plan(*books.lock()));
}

Reply<std::vector<plans::ItemInPlan>> item_plans(Books& books, std::string key, std::string list,
                                                 std::string id) {
  return reply(plans::item_plans(*books.lock(), key, list, id));
}

Reply<std::vector<plans::ItemInPlan>> set_item_plans(Books& books, std::string key,
                                                     std::string list, std::string id,
                                                     std::vector<std::uint32_t> include) {
  return reply(plans::set_item_plans(*books.lock(), key, list, id, include));
}

Reply<fin_core::json::OrderedJson> item_states(Books& books, std::uint32_t plan, std::string key,
                                               std::string list) {
  // Unlike in the one-line commands, the lock ends with this statement; the object below is built
  // from the returned states without it.
  auto states = reply(plans::item_states(*books.lock(), plan, key, list));
  if (!states) return tl::unexpected(std::move(states.error()));
  // Started as an object so that a list without states answers {} and not null, which is what a
  // default JSON value would give.
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  // Members follow the order in which the states are iterated. A repeated id would keep its first
  // position and take the last state.
  for (const auto& [id, state] : *states) out[id] = state;
  return out;
}

Reply<void> use_in_base(Books& books, std::uint32_t plan, std::string key, std::string list,
                        std::string id) {
  return reply(plans::use_in_base(*books.lock(), plan, key, list, id));
}

}  // namespace marlow_desktop_lib
