// later_stand_ins.cpp: what the getting-started list and the erase ask of goals and household
// sync: the viewed plan's goals; leaving the household is household sync's own.
#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/goals.hpp"
#include "fin_app/sync.hpp"

namespace fin_app {

Result<std::size_t> App::savings_goal_count() const {
  return goals::count(*this);
}

Result<void> App::sync_leave_household() {
  return sync::leave_household(*this);
}

}  // namespace fin_app
