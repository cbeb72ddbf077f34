// updates.cpp: channels, feed addresses, the rollout bucket and the check schedule.
#include "fin_service/updates.hpp"

#include <sodium.h>

#include <algorithm>

#include <fmt/format.h>

#include "fin_core/text.hpp"
#include "sodium_init.hpp"

namespace fin_service::updates {

// The result is used both as a part of the feed address and in the settings JSON, so changing a
// word here changes both.
std::string_view channel_text(Channel channel) {
  switch (channel) {
    case Channel::Stable:
      return "stable";
    case Channel::Nightly:
      return "nightly";
  }
  return "stable";
}

// A hyphen anywhere in the version means Nightly: "1.4.0-beta.2" is Nightly and "1.4.0" is Stable.
Channel channel_for(std::string_view version) {
  return fin_core::text::trim_view(version).find('-') != std::string_view::npos ? Channel::Nightly
                                                                                : Channel::Stable;
}

std::optional<std::string> feed_url(std::optional<std::string_view> base, bool nightly) {
  if (!base) return std::nullopt;
  std::string_view b = fin_core::text::trim_view(*base);
  while (!b.empty() && b.back() == '/') b.remove_suffix(1);
  constexpr std::string_view scheme = "https://";
  if (b.size() <= scheme.size() || b.substr(0, scheme.size()) != scheme) return std::nullopt;
  return fmt::format("{}/{}/latest.json", b,
                     channel_text(nightly ? Channel::Nightly : Channel::Stable));
}

// Needs both a valid base and a key that isn't blank. The channel passed to feed_url makes no
// difference, since the base alone decides whether there is an address.
bool updates_built_in(std::optional<std::string_view> base,
                      std::optional<std::string_view> public_key) {
  return feed_url(base, false).has_value() && public_key &&
         !fin_core::text::trim_view(*public_key).empty();
}

// Gives 0 to 99, the same for the same seed and version, so repeated checks agree. A new version
// draws anew, so the same installs are not first each time.
unsigned rollout_bucket(std::string_view seed, std::string_view version) {
  static_cast<void>(sodium_ready());  // SHA-256 needs no random source
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(seed.data()),
                            seed.size());
  // The zero byte marks where the seed ends; without it "ab" with "c" and "a" with "bc" would hash
  // the same bytes.
  const unsigned char zero = 0;
  crypto_hash_sha256_update(&state, &zero, 1);
  const std::string_view v = fin_core::text::trim_view(version);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(v.data()), v.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // The first two digest bytes form one number: 0x12 and 0x34 make 4660, which gives bucket 60.
  return ((static_cast<unsigned>(digest[0]) << 8) | digest[1]) % 100;
}

namespace {

// Null covers a feed or rollout that is no object as well as a missing member, so callers need one
// test. The pointer points into `feed` and lasts no longer than it does.
const Json* rollout_member(const Json& feed, std::string_view name) {
  if (!feed.is_object()) return nullptr;
  const auto r = feed.find("rollout");
  if (r == feed.end() || !r->is_object()) return nullptr;
  const auto m = r->find(name);
  return m == r->end() ? nullptr : &*m;
}

bool paused(const Json& feed) {
  const Json* p = rollout_member(feed, "paused");
  return p != nullptr && p->is_boolean() && p->get<bool>();
}

}  // namespace

// A pause beats any percentage. A percent that is missing or not a number counts as 100, and
// others are clamped to 0 to 100.
bool offered(const Json& feed, std::string_view seed) {
  if (paused(feed)) return false;
  const Json* p = rollout_member(feed, "percent");
  double percent = p != nullptr && p->is_number() ? p->get<double>() : 100.0;
  percent = std::clamp(percent, 0.0, 100.0);
  if (percent >= 100.0) return true;
  std::string version;
  if (const auto v = feed.find("version"); v != feed.end() && v->is_string())
    version = v->get<std::string>();
  // Strictly greater, so 25 percent covers buckets 0 to 24 and 0 percent covers none. Raising the
  // percentage keeps everyone who was already included.
  return percent > static_cast<double>(rollout_bucket(seed, version));
}

bool offered_on_request(const Json& feed) {
  return !paused(feed);
}

bool CheckSchedule::due(Time now) const {
  if (!last_check) return true;
  // A last check in the future means the clock was set back; checking now avoids waiting until the
  // clock catches up.
  if (now < *last_check) return true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *last_check).count();
  // In seconds: 15 minutes after a failed check, otherwise 6 hours. Reaching the limit exactly is
  // enough.
  return elapsed >= (last_failed ? 900 : 21'600);
}

nlohmann::ordered_json UpdateSettings::to_json() const {
  nlohmann::ordered_json j;
  j["available"] = available;
  j["channel"] = std::string(channel_text(channel));
  j["autoCheck"] = auto_check;
  return j;
}

// Automatic checks are on unless the stored text is exactly "off", so a missing or unknown value
// leaves them on.
UpdateSettings settings_for(std::string_view running_version, bool available,
                            const std::optional<std::string>& stored_auto_check) {
  return UpdateSettings{available, channel_for(running_version),
                        !(stored_auto_check && *stored_auto_check == "off")};
}

std::string built_without_updates(std::string_view download_page) {
  std::string_view page = fin_core::text::trim_view(download_page);
  // Drops the scheme for display, keeping what follows "://"; an address without one is shown as
  // it is.
  if (const auto s = page.find("://"); s != std::string_view::npos) page.remove_prefix(s + 3);
  if (page.empty()) return "This copy of Marlow was built without updates.";
  return fmt::format(
      "This copy of Marlow was built without updates. Download the newest version from {}.", page);
}

}  // namespace fin_service::updates
