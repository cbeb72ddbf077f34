// fin_app/assistants/assistant_page.hpp: the Assistants page's state: the read switch and the call
// log, the suggestion switch and the newest proposals, and the page's changes of the first two.
#pragma once
#include <vector>

#include "fin_app/assistants/assistant_access.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::mcp {

inline constexpr std::size_t kPageProposals = 40;

struct AssistantAccess {
  bool enabled = false;
  std::vector<assistant_access::LogEntry> log;  // newest first
  bool suggest = false;
  std::vector<proposals::Proposal> proposals;  // the 40 newest
};
// {"enabled","log","suggest","proposals"}.
fin_core::json::OrderedJson to_json(const AssistantAccess& access);

// Reads the switch, the log, the suggestion switch and the proposals, in that order; the first
// failure is answered.
Result<AssistantAccess> assistant_access(const App& app);
Result<AssistantAccess> set_assistant_access(App& app, bool on);
Result<AssistantAccess> clear_assistant_log(App& app);

}  // namespace fin_app::mcp
