// fin_app/assistants/mcp_plan.hpp: the assistant server's planning tools: Roth conversions, Social
// Security ages, the history replay and its mixes on the viewed plan; gain harvesting; the
// budgets, the plan check, the closed months and the month-close check, the cancel list, the
// watch lists, the holdings and a year's estimated payments. None of them changes stored data.
#pragma once
#include <string_view>

#include "fin_app/assistants/mcp.hpp"

namespace fin_app::mcp_plan {

using mcp::Json;
using mcp::Outcome;

Json list();
Outcome call(App& app, std::string_view name, const Json& arguments);

// A stock share: a JSON number from 0 to 1, both included; otherwise "Give the stock share as a
// number from 0 to 1 (0.6 is 60% stocks).".
Result<double> share(const Json* value);

}  // namespace fin_app::mcp_plan
