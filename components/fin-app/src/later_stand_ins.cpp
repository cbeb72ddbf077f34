// later_stand_ins.cpp: what the getting-started list, the erase and the savings suggestion ask
// of goals and household sync, standing in until those are built. Each gives the plainest
// answer the books allow: there are no savings goals; leaving the household is household sync's
// own.
#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/sync.hpp"

namespace fin_app {

Result<std::size_t> App::savings_goal_count() const {
  return std::size_t{0};
}

Result<void> App::sync_leave_household() {
  return sync::leave_household(*this);
}

}  // namespace fin_app
