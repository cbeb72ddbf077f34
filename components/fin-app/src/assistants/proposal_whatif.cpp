// proposal_whatif.cpp: see proposal_whatif.hpp.
#include "assistants/proposal_whatif.hpp"

#include "fin_app/ask/chat.hpp"

namespace fin_app::proposals {

Result<PreparedWhatIf> prepare_scenario(App& app, std::string_view question) {
  MARLOW_ASSIGN_OR_RETURN(auto prep,
                          chat::prepare_whatif_on(app, question, app.today(), std::nullopt));
  PreparedWhatIf out;
  for (const auto& change : prep.changes)
    out.changes.push_back(
        fin_core::json::Json::parse(fin_core::json::write(chat::to_json(change))));
  out.descriptions = std::move(prep.descriptions);
  return out;
}

}  // namespace fin_app::proposals
