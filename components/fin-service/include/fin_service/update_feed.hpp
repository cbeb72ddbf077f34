// fin_service/update_feed.hpp: the update feed file, its release, and the update check over
// the HTTP client, which sorts every answer into a release to offer, none, or an error.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"
#include "fin_service/semver.hpp"

namespace fin_service::updates {

// A publication time as the feed wrote it: the instant, and the UTC offset it was given with.
struct PubDate {
  std::chrono::sys_time<std::chrono::nanoseconds> utc;
  std::chrono::minutes offset{0};
};

// RFC 3339: "2026-03-01T09:05:00Z", "2026-03-01t09:05:00.25+01:00"; up to nine fraction digits.
std::optional<PubDate> parse_pub_date(std::string_view text);

// At its own offset: "2026-03-01 9:05:00.0 +00:00:00" (hour without a leading zero, the
// fraction without trailing zeros but at least one digit, the offset with seconds).
std::string show_pub_date(const PubDate& date);

// "linux-" and the machine name uname gives ("linux-x86_64"): this computer's feed entry.
std::string target();

struct Release {
  std::string version;  // as the feed wrote it
  semver::Version parsed;
  std::optional<std::string> notes;
  std::optional<PubDate> date;
  std::string url;        // this computer's package
  std::string signature;  // its detached minisign signature
  nlohmann::json feed;    // the whole feed file
};

// The release a feed file describes for `target` (its entry in "platforms", else the top-level
// "url" and "signature"). The error says what does not fit.
[[nodiscard]] tl::expected<Release, std::string> read_release(const nlohmann::json& feed,
                                                              std::string_view target);

// What the page is told: {"version","notes","date"}; blank notes and a missing date are null.
nlohmann::ordered_json update_info(const Release& release);

// One download progress event: {"downloaded","total"}, total null when not announced.
nlohmann::ordered_json progress(std::uint64_t downloaded, std::optional<std::uint64_t> total);

struct CheckRequest {
  std::string feed_url;
  std::string running_version;
  std::string target;
  bool on_request = false;  // asked for by the user: the rollout percentage does not apply
};

struct CheckError {
  std::string text;  // for the user
  std::string log;   // the warning line to log, or empty when there is none
};

// The installation's rollout seed; asked only by an automatic check that found a newer release.
using SeedSource = std::function<tl::expected<std::string, std::string>()>;

// One GET of the feed (30 s, redirects only to https, at most four). The answer is the newer
// release to offer, or none when the server has no release (204, or any status that is not a
// success), the release is not newer, or it is not offered; the waiting update is then
// cleared. An error (no answer, a body that is not a feed) leaves it alone.
[[nodiscard]] tl::expected<std::optional<Release>, CheckError> check(
    fin_core::ports::HttpClient& client, const CheckRequest& request, const SeedSource& seed);

}  // namespace fin_service::updates
