// ai_chain.cpp: building the chain of completers the features call.
#include "fin_app/ai/ai_chain.hpp"

#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/localmodel.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "fin_app/app.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app::ai_chain {

// Rebuilds the completer and the chat interpreter from the stored settings and hands both to the
// app in one call. An embedded model is preferred to a stored server as the local base, and cloud
// mode puts a Router in front of it. The two setters store their part first and then rebuild, so
// the change takes effect at once.
void refresh_interpreter(App& app) {
  std::shared_ptr<model::Completer> base = app.embedded_model();
  if (!base) base = localmodel::stored_server(app);
  auto settings = ospreyai::settings(app);
  if (!settings || settings->mode == "off") {
    app.hold_chain(std::make_unique<chat::RuleInterpreter>(), nullptr);
    return;
  }
  household::refresh_ai_names(app);
  std::shared_ptr<model::Completer> completer;
  // Cloud mode without a backend or consent falls through to the local base, if there is one.
  if (settings->mode == "cloud" && app.cloud_backend() && settings->consented) {
    ospreyai::Router::Parts parts;
    for (const auto& f : settings->features)
      if (f.engine == "cloud") parts.cloud.push_back(f.feature);
    parts.backend = app.cloud_backend();
    parts.shared = app.router();
    parts.activity = app.activity();
    // May be null; the Router then answers local tasks with an error.
    parts.local = base;
    parts.minimize = settings->minimize;
    completer = std::make_shared<ospreyai::Router>(std::move(parts));
  } else if (base) {
    // The Router records its own calls, so only this path needs Logged.
    completer = std::make_shared<activity::Logged>(base, app.activity());
  }
  std::unique_ptr<chat::Interpreter> interpreter;
  if (completer)
    interpreter =
        std::make_unique<model::ModelInterpreter>(std::make_shared<localmodel::Shared>(completer));
  else
    interpreter = std::make_unique<chat::RuleInterpreter>();
  app.hold_chain(std::move(interpreter), std::move(completer));
}

void set_embedded_model(App& app, std::shared_ptr<model::Completer> completer) {
  app.hold_embedded_model(std::move(completer));
  refresh_interpreter(app);
}

void set_cloud_backend(App& app, std::shared_ptr<ospreyai::CloudBackend> backend) {
  app.hold_cloud_backend(std::move(backend));
  refresh_interpreter(app);
}

}  // namespace fin_app::ai_chain
