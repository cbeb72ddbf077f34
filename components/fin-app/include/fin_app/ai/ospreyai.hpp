// fin_app/ai/ospreyai.hpp: the AI router in front of the maker's cloud service, which masks what
// identifies the household before anything leaves this computer and answers here when the cloud
// fails, and the AI settings that choose the engines.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_ai/minimize.hpp"
#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/ai/router_shared.hpp"
#include "fin_app/app_error.hpp"
#include "fin_core/ports/cloud_backend.hpp"

namespace fin_app {
class App;
}

namespace fin_app::ospreyai {

using fin_ai::minimize::minimize;
using fin_ai::minimize::restore;
using fin_core::ports::CloudBackend;
using fin_core::ports::CloudFailure;

// The most that is sent in one request, in bytes, after minimising.
inline constexpr std::size_t kMaxPrompt = 60'000;

// The features, their tasks and their engine while none is stored. Any other task is the
// assistant's.
struct Feature {
  std::string_view name;
  std::array<std::string_view, 2> tasks;
  std::string_view default_engine;
};
inline constexpr std::array<Feature, 3> kFeatures{{
    {"assistant", {"ask_route", "whatif"}, "cloud"},
    {"categorize", {"categorize", "name_statement"}, "local"},
    {"explain", {"explain", "suggest_assumptions"}, "cloud"},
}};
std::string_view feature_of(std::string_view task_id);

// The notice for a failed cloud call, by its code; `has_local` picks the ending.
AiNotice notice_for(const CloudFailure& failure, bool has_local);

class Router final : public model::Completer {
 public:
  struct Parts {
    std::vector<std::string> cloud;  // features on the cloud
    std::shared_ptr<CloudBackend> backend;
    RouterShared shared;
    activity::ActivityLog activity;
    std::shared_ptr<model::Completer> local;  // may be none
    bool minimize = true;
  };
  explicit Router(Parts parts) : parts_(std::move(parts)) {}

  tl::expected<std::string, std::string> complete(std::string_view input) override;
  tl::expected<std::string, std::string> complete_task(std::string_view task_id,
                                                       std::string_view input) override;

 private:
  tl::expected<std::string, std::string> local_task(std::string_view task_id,
                                                    std::string_view input);
  Parts parts_;
};

// ---- Settings ----

struct FeatureEngine {
  std::string feature;
  std::string engine;
  bool operator==(const FeatureEngine&) const = default;
};
nlohmann::ordered_json to_json(const FeatureEngine& engine);

struct AiSettings {
  std::string mode;                     // as stored; may be empty
  std::vector<FeatureEngine> features;  // the three, in table order
  bool consented = false;
  bool minimize = true;
  bool operator==(const AiSettings&) const = default;
};
nlohmann::ordered_json to_json(
    const AiSettings& settings);  // {"mode","features","consented","minimize"}

struct AiSettingsInput {
  std::string mode;
  std::vector<FeatureEngine> features;
  bool consent = false;
  std::optional<bool> minimize;  // none leaves the stored value alone
};
// An object, or an array of the four values in order; the message says what does not read.
[[nodiscard]] tl::expected<AiSettingsInput, std::string> settings_input_from_json(
    const nlohmann::json& value);

// Setting keys.
inline constexpr std::string_view kModeSetting = "ai_mode";
inline constexpr std::string_view kFeaturePrefix = "ai_feature_";
inline constexpr std::string_view kConsentSetting = "ai_cloud_consent";
inline constexpr std::string_view kMinimizeSetting = "ai_cloud_minimize";

Result<AiSettings> settings(const App& app);
// Checks and stores, clears the notice and rebuilds the chain.
Result<AiSettings> set_settings(App& app, const AiSettingsInput& input);
std::optional<AiNotice> notice(const App& app);

}  // namespace fin_app::ospreyai
