// localmodel.cpp: see localmodel.hpp.
#include "fin_app/ai/localmodel.hpp"

#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/app.hpp"
#include "fin_core/text.hpp"

namespace fin_app::localmodel {

// Links the app to a model server whose address and model name are kept in the settings. set_model
// checks and stores both and then rebuilds the completer chain, which calls stored_server when
// there is no embedded model. LocalCompleter then sends each input to that endpoint.
tl::expected<std::string, std::string> LocalCompleter::complete(std::string_view input) {
  return fin_ai::localmodel::complete(endpoint_, model_, input);
}

// The task id isn't used, so both calls send the same request.
tl::expected<std::string, std::string> LocalCompleter::complete_task(std::string_view,
                                                                     std::string_view input) {
  return fin_ai::localmodel::complete(endpoint_, model_, input);
}

nlohmann::ordered_json to_json(const ModelSettings& settings) {
  return {{"endpoint", settings.endpoint}, {"name", settings.name}};
}

Result<ModelSettings> settings(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto endpoint, from_store(app.db().get_setting(kEndpointSetting)));
  MARLOW_ASSIGN_OR_RETURN(auto name, from_store(app.db().get_setting(kNameSetting)));
  // A setting that was never stored reads as an empty string, not as an error.
  return ModelSettings{endpoint.value_or(std::string()), name.value_or(std::string())};
}

Result<ModelSettings> set_model(App& app, std::string_view endpoint, std::string_view name) {
  const std::string address = fin_core::text::trim(endpoint);
  const std::string model = fin_core::text::trim(name);
  // An empty address skips both checks and is stored as it is.
  if (!address.empty()) {
    if (auto parsed = parse_endpoint(address); !parsed) return fail(parsed.error());
    if (model.empty()) return fail("Give the model's name, for example llama3.2.");
  }
  // Nothing is written until the checks have passed, so a rejected address leaves the old settings
  // in place.
  MARLOW_TRY(from_store(app.db().set_setting(kEndpointSetting, address)));
  MARLOW_TRY(from_store(app.db().set_setting(kNameSetting, model)));
  // Has to follow both writes, because the rebuild reads the settings back from the store.
  ai_chain::refresh_interpreter(app);
  return settings(app);
}

// Returns null alike for settings that can't be read, an address that doesn't parse and a blank
// model name.
std::shared_ptr<model::Completer> stored_server(const App& app) {
  auto stored = settings(app);
  if (!stored) return nullptr;
  auto endpoint = parse_endpoint(stored->endpoint);
  const std::string model = fin_core::text::trim(stored->name);
  if (!endpoint || model.empty()) return nullptr;
  return std::make_shared<LocalCompleter>(std::move(*endpoint), model);
}

}  // namespace fin_app::localmodel
