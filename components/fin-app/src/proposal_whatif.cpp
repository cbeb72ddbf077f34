// proposal_whatif.cpp: see proposal_whatif.hpp.
#include "proposal_whatif.hpp"

namespace fin_app::proposals {

// The what-if reader of the chat is not in this build yet: no question gives a plan change.
Result<PreparedWhatIf> prepare_scenario(App& /*app*/, std::string_view /*question*/) {
  return PreparedWhatIf{};
}

}  // namespace fin_app::proposals
