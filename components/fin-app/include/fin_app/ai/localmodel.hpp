// fin_app/ai/localmodel.hpp: the person's own model server on this computer as a completer, the
// forwarding completer, and the model server settings.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fin_ai/localmodel.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/app_error.hpp"

namespace fin_app {
class App;
}

namespace fin_app::localmodel {

using fin_ai::localmodel::Endpoint;
using fin_ai::localmodel::parse_endpoint;

// One request per call; it ignores the task id and keeps no connection.
class LocalCompleter final : public model::Completer {
 public:
  LocalCompleter(Endpoint endpoint, std::string model)
      : endpoint_(std::move(endpoint)), model_(std::move(model)) {}
  tl::expected<std::string, std::string> complete(std::string_view input) override;
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override;

 private:
  const Endpoint endpoint_;
  const std::string model_;
};

// Forwards both calls to a shared completer, for a part that must own its completer.
class Shared final : public model::Completer {
 public:
  explicit Shared(std::shared_ptr<model::Completer> inner) : inner_(std::move(inner)) {}
  tl::expected<std::string, std::string> complete(std::string_view input) override {
    return inner_->complete(input);
  }
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override {
    return inner_->complete_task(task_id, input);
  }

 private:
  std::shared_ptr<model::Completer> inner_;
};

inline constexpr std::string_view kEndpointSetting = "model_endpoint";
inline constexpr std::string_view kNameSetting = "model_name";

struct ModelSettings {
  std::string endpoint;
  std::string name;
  bool operator==(const ModelSettings&) const = default;
};
nlohmann::ordered_json to_json(const ModelSettings& settings);  // {"endpoint","name"}

Result<ModelSettings> settings(const App& app);
// Checks and stores the address and name, then rebuilds the chain. An empty address turns the
// model server off.
Result<ModelSettings> set_model(App& app, std::string_view endpoint, std::string_view name);

// The completer of the stored model server, when its address parses and a name is stored.
std::shared_ptr<model::Completer> stored_server(const App& app);

}  // namespace fin_app::localmodel
