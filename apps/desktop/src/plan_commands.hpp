// plan_commands.hpp: the planning commands that run the engine on the worker pool, outside any
// lock, and the readers of their records.
#pragma once

#include "dispatch.hpp"
#include "fin_plan/quickplan.hpp"

namespace marlow_desktop_lib {

Reply<fin_plan::quickplan::QuickPlanResult> quick_plan(fin_plan::quickplan::QuickPlanRequest req);

template <>
struct ArgReader<fin_plan::quickplan::QuickPlanRequest>
    : RecordReader<fin_plan::quickplan::QuickPlanRequest, &fin_plan::quickplan::request_from_json> {
};

}  // namespace marlow_desktop_lib
