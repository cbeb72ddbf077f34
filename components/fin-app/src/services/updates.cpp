// updates.cpp: the update settings kept in the store.
#include "fin_app/services/updates.hpp"

#include <sodium.h>

#include <array>
#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"

namespace fin_app::updates {

// Passes the update settings between the store and the settings_for and auto_check_text helpers,
// and offers the store a fresh random rollout seed.
Result<UpdateSettings> update_settings(const App& app, std::string_view version, bool available) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(app.db().get_setting(kAutoCheckSetting)));
  return settings_for(version, available, stored);
}

Result<void> set_update_auto_check(App& app, bool on) {
  return from_store(app.db().set_setting(kAutoCheckSetting, auto_check_text(on)));
}

Result<std::string> update_rollout_seed(App& app) {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) return fail("Couldn't make the update rollout seed.");
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 16 bytes make 32 hex digits, and sodium_bin2hex adds a NUL. The 32-character view below leaves
  // that NUL out.
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return from_store(
      app.db().set_setting_if_absent(kRolloutSeedSetting, std::string_view(hex.data(), 32)));
}

}  // namespace fin_app::updates
