// plan_commands.cpp: the planning commands that run the engine. A simulation can run thousands of
// projections, so these run on the worker pool; the quick plan needs nothing of the books and
// takes no lock, and its request carries its own year, so no clock is read.
#include "plan_commands.hpp"

namespace marlow_desktop_lib {

Reply<fin_plan::quickplan::QuickPlanResult> quick_plan(fin_plan::quickplan::QuickPlanRequest req) {
  return fin_plan::quickplan::run(req);
}

}  // namespace marlow_desktop_lib
