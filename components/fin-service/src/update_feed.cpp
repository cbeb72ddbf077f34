// update_feed.cpp: reading the feed file and sorting the answers of the update check.
#include "fin_service/update_feed.hpp"

#include <sstream>

// GCC 12 at -O2 sees date.h's seconds reader as maybe uninitialised when inlined; it is not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <date/date.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_service/platform.hpp"
#include "fin_service/updates.hpp"

namespace fin_service::updates {

namespace {

// The length test comes first, so a range running past the end answers false instead of reading
// outside the text.
bool digits_at(std::string_view s, std::size_t from, std::size_t n) {
  if (from + n > s.size()) return false;
  for (std::size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

// Twenty characters is the shortest form: 19 up to the seconds and at least one for the zone.
// Returns nothing on a wrong shape, and also when the date library refuses the values, such as
// month 13.
std::optional<PubDate> parse_pub_date(std::string_view text) {
  // The shape first: the date library alone would take one-digit hours or a long fraction.
  if (text.size() < 20 || !digits_at(text, 0, 4) || text[4] != '-' || !digits_at(text, 5, 2) ||
      text[7] != '-' || !digits_at(text, 8, 2) || (text[10] != 'T' && text[10] != 't') ||
      !digits_at(text, 11, 2) || text[13] != ':' || !digits_at(text, 14, 2) || text[16] != ':' ||
      !digits_at(text, 17, 2))
    return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t n = 0;
    while (at + 1 + n < text.size() && digits_at(text, at + 1 + n, 1)) ++n;
    // A dot needs one to nine digits after it, so the fraction fits whole nanoseconds.
    if (n == 0 || n > 9) return std::nullopt;
    at += 1 + n;
  }
  // Brings the accepted spellings to the one form that the parse pattern reads:
  // "2024-05-01t10:00:00.5z" becomes "2024-05-01T10:00:00.5+00:00".
  std::string normal(text.substr(0, at));
  normal[10] = 'T';
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") {
    normal += "+00:00";
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits_at(zone, 1, 2) &&
             zone[3] == ':' && digits_at(zone, 4, 2)) {
    normal += zone;
  } else {
    return std::nullopt;
  }
  std::istringstream in(normal);
  PubDate d;
  in >> date::parse("%Y-%m-%dT%H:%M:%S%Ez", d.utc, d.offset);
  // The text must be used up as well as parsed, so characters left over after the offset are
  // refused.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return d;
}

// Shows the time in the feed's own offset: 08:00 UTC with an offset of 120 minutes comes out as
// "2024-05-01 10:00:00.0 +02:00:00". The hour has no leading zero, so nine o'clock is written
// "9:00:00.0".
std::string show_pub_date(const PubDate& d) {
  using namespace std::chrono;
  const auto local = d.utc + d.offset;
  // floor rounds down for times before 1970 too, which keeps the time of day below from turning
  // negative.
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> t{local - day};
  // Padded to nine digits before trailing zeros go, so leading zeros count: 50 ms is "050000000"
  // and then "05". One digit is kept, so a whole second shows "0".
  std::string fraction = fmt::format("{:09}", t.subseconds().count());
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  const auto off = d.offset.count();
  // The sign is split off first because dividing a negative offset would put a minus on both
  // parts: -90 becomes '-', 1 and 30, shown as "-01:30:00".
  const long long a = off < 0 ? -off : off;
  return fmt::format("{:04}-{:02}-{:02} {}:{:02}:{:02}.{} {}{:02}:{:02}:00",
                     static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()), t.hours().count(), t.minutes().count(),
                     t.seconds().count(), fraction, off < 0 ? '-' : '+', a / 60, a % 60);
}

std::string target() {
  return std::string(os_name) + "-" + machine_name();
}

namespace {

using nlohmann::json;

// Has three outcomes: an error for a value of the wrong type, an empty optional for a missing or
// null member, and the text. Callers test the outer result before they look into the inner one.
tl::expected<std::optional<std::string>, std::string> optional_text(const json& obj,
                                                                    std::string_view key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return tl::unexpected(fmt::format("the feed's `{}` is not text", key));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// Stops at the first problem and gives a message that check() wraps for the user. Notes and
// pub_date may be missing; version, url and signature may not.
tl::expected<Release, std::string> read_release(const json& feed, std::string_view target) {
  if (!feed.is_object()) return tl::unexpected(std::string("the feed is not a JSON object"));
  Release r;
  // The whole feed travels with the release because check() later reads the rollout rules from it.
  r.feed = feed;
  auto version = optional_text(feed, "version");
  if (!version) return tl::unexpected(version.error());
  // "name" stands in when "version" is missing or null. A "version" of the wrong type has already
  // ended in an error and does not fall back.
  if (!*version) {
    version = optional_text(feed, "name");
    if (!version) return tl::unexpected(version.error());
  }
  if (!*version) return tl::unexpected(std::string("the feed has no version"));
  r.version = **version;
  const auto parsed = semver::parse(r.version);
  if (!parsed)
    return tl::unexpected(fmt::format("the feed's version {} isn't a semantic version", r.version));
  r.parsed = *parsed;

  auto notes = optional_text(feed, "notes");
  if (!notes) return tl::unexpected(notes.error());
  r.notes = std::move(*notes);
  const auto pub = optional_text(feed, "pub_date");
  if (!pub) return tl::unexpected(pub.error());
  if (*pub) {
    // A missing date is fine, but one that is present and unreadable rejects the whole release.
    r.date = parse_pub_date(**pub);
    if (!r.date)
      return tl::unexpected(
          fmt::format("the feed's pub_date {} isn't an RFC 3339 date-time", **pub));
  }

  // Address and signature are read from one and the same object: the entry for this target if
  // there is one, else the top level. An entry with a url but no signature is therefore an error
  // and is not completed from the top level, so the two can't come from different packages.
  const json* source = &feed;
  if (const auto p = feed.find("platforms"); p != feed.end() && p->is_object()) {
    if (const auto entry = p->find(target); entry != p->end() && entry->is_object())
      source = &*entry;
  }
  const auto url = optional_text(*source, "url");
  const auto signature = optional_text(*source, "signature");
  if (!url) return tl::unexpected(url.error());
  if (!signature) return tl::unexpected(signature.error());
  if (!*url || !*signature)
    return tl::unexpected(fmt::format("the feed has no package for {}", target));
  r.url = **url;
  r.signature = **signature;
  return r;
}

// The three keys are written in any case, with null for what is absent. Notes made up of blanks
// alone count as absent.
nlohmann::ordered_json update_info(const Release& release) {
  nlohmann::ordered_json j;
  j["version"] = release.version;
  if (release.notes && !fin_core::text::trim_view(*release.notes).empty())
    j["notes"] = *release.notes;
  else
    j["notes"] = nullptr;
  if (release.date)
    j["date"] = show_pub_date(*release.date);
  else
    j["date"] = nullptr;
  return j;
}

nlohmann::ordered_json progress(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  nlohmann::ordered_json j;
  j["downloaded"] = downloaded;
  // The total is null when the size isn't known, which a reader can tell apart from a size of 0.
  if (total)
    j["total"] = *total;
  else
    j["total"] = nullptr;
  return j;
}

namespace {

constexpr std::string_view unreachable =
    "Couldn't reach the update server. Check your internet connection and try again.";

// The first text stays general and the second carries the detail. check() also uses this for a
// successful answer whose body is not JSON, so that case reads like a failed connection.
CheckError network(std::string_view why) {
  return {std::string(unreachable),
          fmt::format("update check could not reach the server: {}", why)};
}
CheckError failed(std::string_view why) {
  return {fmt::format("Couldn't check for updates: {}", why),
          fmt::format("update check failed: {}", why)};
}

}  // namespace

// An error means the check itself did not work; an empty optional means it worked and there is
// nothing to offer. Callers have to keep the two apart.
tl::expected<std::optional<Release>, CheckError> check(fin_core::ports::HttpClient& client,
                                                       const CheckRequest& request,
                                                       const SeedSource& seed) {
  using fin_core::ports::HttpError;
  fin_core::ports::HttpRequest get;
  get.url = request.feed_url;
  get.headers = {{"accept", "application/json"}};
  get.timeout = std::chrono::seconds(30);
  get.max_redirects = 4;
  get.max_body = 1'000'000;  // a feed is a few hundred bytes
  const auto answer = client.send(get);
  if (!answer) {
    // A bad address and a setup problem leave the second text empty, while the other kinds fill
    // both through failed() or network().
    switch (answer.error().kind()) {
      case HttpError::Kind::BadAddress:
        return tl::unexpected(
            CheckError{fmt::format("Bad update address: {}", answer.error().text()), ""});
      case HttpError::Kind::Setup:
        return tl::unexpected(CheckError{answer.error().text(), ""});
      case HttpError::Kind::TooLarge:
        return tl::unexpected(failed("the update feed is larger than 1,000,000 bytes"));
      case HttpError::Kind::NoAnswer:
      case HttpError::Kind::Stopped:
        return tl::unexpected(network(answer.error().text()));
    }
  }
  // 204, and any answer that is not a success (404, 500, ...), is a server with no release for
  // this channel: a release it named before is no longer offered.
  const long status = answer->status;
  if (status == 204 || status < 200 || status > 299) return std::optional<Release>{};

  const auto feed = fin_core::json::parse(answer->body);
  if (!feed) return tl::unexpected(network(fmt::format("the feed is not JSON: {}", feed.error())));
  auto release = read_release(*feed, request.target);
  if (!release) return tl::unexpected(failed(release.error()));
  const auto running = semver::parse(fin_core::text::trim_view(request.running_version));
  if (!running)
    return tl::unexpected(failed(
        fmt::format("the running version {} isn't a semantic version", request.running_version)));
  // The same version and older ones are no update: with 1.4.0 running, a feed naming 1.4.0 or
  // 1.3.9 ends here, before any rollout rule is looked at.
  if (release->parsed <= *running) return std::optional<Release>{};

  bool offer = false;
  // A check the user asked for skips the percentage but still respects a pause. The seed is
  // fetched just for automatic checks, so a failing seed can't stop a requested one.
  if (request.on_request) {
    offer = offered_on_request(release->feed);
  } else {
    const auto s = seed();
    if (!s) return tl::unexpected(CheckError{s.error(), ""});
    offer = offered(release->feed, *s);
  }
  if (!offer) return std::optional<Release>{};
  return std::optional<Release>(std::move(*release));
}

}  // namespace fin_service::updates
