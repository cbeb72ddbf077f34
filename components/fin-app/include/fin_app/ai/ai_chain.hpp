// fin_app/ai/ai_chain.hpp: the chain of completers the features call, built from the settings.
#pragma once
#include <memory>

#include "fin_app/ai/model.hpp"
#include "fin_app/ai/ospreyai.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::ai_chain {

// Rebuilds the completer chain from the AI and model server settings and the attachments:
// the embedded model, else the model server, under the cloud router (cloud chosen, agreed to
// and a backend attached) or the activity log; and refreshes the names the router masks.
// Never fails: what does not read leaves no completer.
void refresh_interpreter(App& app);

// Each replaces its attachment, then rebuilds the chain.
void set_embedded_model(App& app, std::shared_ptr<model::Completer> completer);

void set_cloud_backend(App& app, std::shared_ptr<ospreyai::CloudBackend> backend);

}  // namespace fin_app::ai_chain
