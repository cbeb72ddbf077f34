// commands/plans.cpp: the planning commands that run the engine. A simulation can run thousands
// of projections, so these run on the worker pool; the quick plan needs nothing of the books and
// takes no lock, and its request carries its own year, so no clock is read.
#include "commands/registry.hpp"
#include "fin_plan/quickplan.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_plan::quickplan::QuickPlanRequest>
    : RecordReader<fin_plan::quickplan::QuickPlanRequest, &fin_plan::quickplan::request_from_json> {
};

namespace commands {

namespace {

// On the shared pool of the engine's own.
Reply<fin_plan::quickplan::QuickPlanResult> quick_plan(fin_plan::quickplan::QuickPlanRequest req) {
  return fin_plan::quickplan::run(req);
}

}  // namespace

Table plans() {
  static constexpr Command kRows[] = {
      blocking<&quick_plan>("quick_plan", "req"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
