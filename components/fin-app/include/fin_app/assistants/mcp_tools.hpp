// fin_app/assistants/mcp_tools.hpp: the assistant server's books and tax tools: the ledger's lines
// with word and category filters, the scenarios and their comparison, the goals, a tax estimate,
// the business side's Schedule C, quarterly estimate and withholding check, the document vault,
// the household and net-worth progress. None of them changes stored data.
#pragma once
#include <string_view>

#include "fin_app/assistants/mcp.hpp"

namespace fin_app::mcp_tools {

using mcp::Json;
using mcp::Outcome;

// The family's entries, in catalogue order.
Json list();
// Runs one of the family's tools; none for any other name, whatever the arguments.
Outcome call(App& app, std::string_view name, const Json& arguments);

// The `transactions` tool: at most 500 newest lines of the range read, filtered by words and
// category, the first `limit` (1 to 200, else 50) shown.
mcp::ToolResult transactions(App& app, const Json& arguments);
// The `compare_scenarios` tool, 200 runs a plan.
mcp::ToolResult compare(const App& app, const Json& arguments);

}  // namespace fin_app::mcp_tools
