// proposal_whatif.hpp: the what-if a scenario proposal's question gives, prepared when the
// proposal is stored (for its summary) and again when it is approved (for its changes).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_core/json.hpp"

namespace fin_app::proposals {

struct PreparedWhatIf {
  std::vector<fin_core::json::Json> changes;  // the plan changes, in order
  std::vector<std::string> descriptions;      // one line per change
};

// The question read on the viewed plan's household today; a question it does not understand
// gives no changes, not a message.
Result<PreparedWhatIf> prepare_scenario(App& app, std::string_view question);

}  // namespace fin_app::proposals
