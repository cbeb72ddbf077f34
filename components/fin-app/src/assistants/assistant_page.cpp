// assistant_page.cpp: see assistant_page.hpp.
#include "fin_app/assistants/assistant_page.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_app/assistants/proposals.hpp"

namespace fin_app::mcp {

// Gathers what the assistants page shows, namely the switch, the call log, the suggestion setting
// and the proposals, and turns it into JSON. Both changing calls store first and then read
// everything again, so the page they return shows the stored state and not the requested one.
fin_core::json::OrderedJson to_json(const AssistantAccess& access) {
  using fin_core::json::OrderedJson;
  OrderedJson log = OrderedJson::array();
  for (const auto& entry : access.log) log.push_back(assistant_access::to_json(entry));
  OrderedJson list = OrderedJson::array();
  for (const auto& p : access.proposals) list.push_back(proposals::to_json(p));
  return {{"enabled", access.enabled},
          {"log", std::move(log)},
          {"suggest", access.suggest},
          {"proposals", std::move(list)}};
}

Result<AssistantAccess> assistant_access(const App& app) {
  AssistantAccess out;
  // The four reads run one after another, and the first to fail is returned in place of a
  // half-filled page.
  MARLOW_ASSIGN_OR_RETURN(out.enabled, assistant_access::access_on(app));
  MARLOW_ASSIGN_OR_RETURN(out.log, assistant_access::log(app));
  MARLOW_ASSIGN_OR_RETURN(out.suggest, proposals::suggestions_allowed(app));
  MARLOW_ASSIGN_OR_RETURN(out.proposals, proposals::proposals(app));
  // Keeps the leading proposals in the order they were given.
  if (out.proposals.size() > kPageProposals) out.proposals.resize(kPageProposals);
  return out;
}

Result<AssistantAccess> set_assistant_access(App& app, bool on) {
  MARLOW_TRY(assistant_access::set_access(app, on));
  return assistant_access(app);
}

Result<AssistantAccess> clear_assistant_log(App& app) {
  MARLOW_TRY(assistant_access::clear_log(app));
  return assistant_access(app);
}

}  // namespace fin_app::mcp
