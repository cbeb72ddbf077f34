// fin_service/updates.hpp: the pure rules of self-update: whether this build has updates,
// its channel and feed address, the staged rollout, and when the next automatic check is due.
// No input or output.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fin_service::updates {

using Json = nlohmann::json;

enum class Channel { Stable, Nightly };

// "stable" or "nightly", as JSON writes it.
std::string_view channel_text(Channel channel);

// Nightly when the trimmed version holds a "-" (a pre-release), else stable.
Channel channel_for(std::string_view version);

// "{base}/{channel}/latest.json" for a trimmed base without trailing "/" that starts with
// "https://" and has more after it; else none.
std::optional<std::string> feed_url(std::optional<std::string_view> base, bool nightly);

// A stable feed address can be made and the trimmed public key is not empty.
bool updates_built_in(std::optional<std::string_view> base,
                      std::optional<std::string_view> public_key);

// 0 to 99: the first two bytes of SHA-256(seed, a zero byte, the trimmed version), big-endian,
// modulo 100.
unsigned rollout_bucket(std::string_view seed, std::string_view version);

// Whether an automatic check offers the feed's release to the installation of `seed`.
bool offered(const Json& feed, std::string_view seed);
// Whether a check the user asked for offers it: unless the rollout is paused.
bool offered_on_request(const Json& feed);

// The automatic check loop's memory, kept by the update thread only.
struct CheckSchedule {
  using Time = std::chrono::system_clock::time_point;
  std::optional<Time> last_check;
  bool last_failed = false;

  // Due at first, when the clock went back, and 900 s after a failed check or 21,600 s after a
  // good one.
  bool due(Time now) const;
};

// The update settings page.
struct UpdateSettings {
  bool available = false;
  Channel channel = Channel::Stable;
  bool auto_check = true;

  // {"available":…,"channel":…,"autoCheck":…}, in that order.
  nlohmann::ordered_json to_json() const;
};

inline nlohmann::ordered_json to_json(const UpdateSettings& settings) {
  return settings.to_json();
}

// The page's settings from the running version, whether updates are built in and the stored
// "updates_auto_check" text: automatic checks are off only for exactly "off".
UpdateSettings settings_for(std::string_view running_version, bool available,
                            const std::optional<std::string>& stored_auto_check);

// The text stored in "updates_auto_check".
inline std::string_view auto_check_text(bool on) {
  return on ? "on" : "off";
}

// "This copy of Marlow was built without updates. Download the newest version from {}.",
// with the download page given without its scheme; only the first sentence when the build names
// no download page.
std::string built_without_updates(std::string_view download_page);

}  // namespace fin_service::updates
