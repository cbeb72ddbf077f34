// fin_app/services/updates.hpp: the two update settings of the store, over the pure rules of
// self-update.
#pragma once
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_service/updates.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::updates {

using namespace fin_service::updates;

inline constexpr std::string_view kAutoCheckSetting = "updates_auto_check";
inline constexpr std::string_view kRolloutSeedSetting = "updates_rollout_seed";

// The settings page from the running version, whether updates are built in, and the stored
// automatic-check switch.
[[nodiscard]] Result<UpdateSettings> update_settings(const App& app, std::string_view version,
                                                     bool available);
// Stores "on" or "off".
[[nodiscard]] Result<void> set_update_auto_check(App& app, bool on);
// The installation's rollout seed: 32 lower-case hex digits of 16 random bytes, made on first
// use and never changed (a seed already stored wins over a new draw).
[[nodiscard]] Result<std::string> update_rollout_seed(App& app);

}  // namespace fin_app::updates
