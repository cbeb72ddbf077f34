// ai_chain.cpp: building the chain of completers the features call.
#include "fin_app/app.hpp"
#include "fin_app/household_app.hpp"
#include "fin_app/localmodel.hpp"

namespace fin_app {

// Rebuilds the interpreter and the completer from the AI settings; both setters call it so that a
// swapped backend takes effect at once. An embedded model takes precedence over the stored server
// as the local base. The completer ends up as a cloud Router, as the local base wrapped for
// logging, or as null.
void App::refresh_interpreter() {
  // The what-if chat keeps its phrase rules until its model-based reader is built.
  interpreter_ = std::make_unique<chat::RuleInterpreter>();
  std::shared_ptr<model::Completer> base = embedded_model_;
  if (!base) base = localmodel::stored_server(*this);
  auto settings = ospreyai::settings(*this);
  // Settings that cannot be read count as "off".
  if (!settings || settings->mode == "off") {
    completer_ = nullptr;
    return;
  }
  household::refresh_ai_names(*this);
  // Cloud mode without a backend or consent drops to the local branch below.
  if (settings->mode == "cloud" && cloud_backend_ && settings->consented) {
    ospreyai::Router::Parts parts;
    for (const auto& f : settings->features)
      if (f.engine == "cloud") parts.cloud.push_back(f.feature);
    parts.backend = cloud_backend_;
    parts.shared = router_;
    parts.activity = activity_;
    // This may be null, as the cloud branch does not test base.
    parts.local = base;
    parts.minimize = settings->minimize;
    completer_ = std::make_shared<ospreyai::Router>(std::move(parts));
  } else if (base) {
    completer_ = std::make_shared<activity::Logged>(base, activity_);
  } else {
    completer_ = nullptr;
  }
}

void App::set_embedded_model(std::shared_ptr<model::Completer> completer) {
  embedded_model_ = std::move(completer);
  refresh_interpreter();
}

void App::set_cloud_backend(std::shared_ptr<ospreyai::CloudBackend> backend) {
  cloud_backend_ = std::move(backend);
  refresh_interpreter();
}

}  // namespace fin_app
