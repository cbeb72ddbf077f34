// setup_counts.cpp: the count of savings goals the getting-started list asks for: the viewed
// plan's goals.
#include "fin_app/app.hpp"
#include "fin_app/books/setup.hpp"
#include "fin_app/goals/goals.hpp"

namespace fin_app::setup {

Result<std::size_t> savings_goal_count(const App& app) {
  return goals::count(app);
}

}  // namespace fin_app::setup
