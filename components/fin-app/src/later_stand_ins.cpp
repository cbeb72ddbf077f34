// later_stand_ins.cpp: what the getting-started list, the erase and the savings suggestion ask
// of goals, bank links, household sync and the assistant, standing in until those are built.
// Each gives the plainest answer the books allow: there are no savings goals; bank links are
// read from their setting; leaving the household resets the store's sync state; the assistant
// starts again from the rule-based reader.
#include <fmt/format.h>

#include "fin_app/app.hpp"

namespace fin_app {

Result<std::size_t> App::savings_goal_count() const {
  return std::size_t{0};
}

Result<std::size_t> App::linked_bank_count() const {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(db_.get_setting("bank.items")));
  if (!text) return std::size_t{0};
  auto value = fin_core::json::parse(*text);
  if (!value) return fail(value.error());
  if (!value->is_array()) return fail("invalid type: expected a sequence");
  return value->size();
}

Result<void> App::sync_leave_household() {
  return from_store(db_.sync_reset());
}

void App::refresh_interpreter() {
  interpreter_ = std::make_unique<chat::RuleInterpreter>();
}

}  // namespace fin_app
