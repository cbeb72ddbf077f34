// setup_counts.cpp: the count of savings goals the getting-started list asks for.
#include "fin_app/app.hpp"
#include "fin_app/setup.hpp"

namespace fin_app::setup {

Result<std::size_t> savings_goal_count(const App& /*app*/) {
  return std::size_t{0};
}

}  // namespace fin_app::setup
