// kept_ids.cpp: see kept_ids.hpp.
#include "fin_app/kept_ids.hpp"

#include "fin_app/goals/goals.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app {

// Runs the household step first; if that fails, its error returns and goals never run.
Result<void> keep_ids(App& app) {
  MARLOW_TRY(household::keep_ids(app));
  return goals::keep_ids(app);
}

}  // namespace fin_app
