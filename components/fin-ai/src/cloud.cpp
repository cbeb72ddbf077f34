// cloud.cpp: the cloud client's requests, session cache and error reading.
#include "fin_ai/cloud.hpp"

#include <fmt/format.h>

namespace fin_ai::cloud {

using nlohmann::json;
using Ms = std::chrono::milliseconds;

namespace {

constexpr std::string_view unreadable = "Osprey AI cloud sent a reply Marlow couldn't read.";

// The replace handler writes U+FFFD for invalid UTF-8 in a prompt; the library's default handler
// would throw instead.
std::string dump(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The status is fixed at 200 because callers come here only after the HTTP exchange succeeded and
// the content of the reply was the problem.
CloudError bad_reply(std::string_view message) {
  return CloudError::server("BAD_REPLY", std::string(message), 200);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // shifted year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Taking off 399 makes the division round down for negative years: -1 gives era -1 and yoe 399,
  // so yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

CloudError CloudError::server(std::string code, std::string message, std::uint16_t status) {
  CloudError e(Kind::Server);
  e.code_ = std::move(code);
  e.message_ = std::move(message);
  e.status_ = status;
  return e;
}

CloudError CloudError::from_response(std::uint16_t status, std::string_view body) {
  // Exceptions are switched off: a body that is not JSON, such as an HTML error page, gives a
  // discarded value, which is no object, and code and message stay empty.
  const auto doc = json::parse(body, nullptr, false);
  std::string code;
  std::string message;
  if (doc.is_object()) {
    if (doc.contains("error_code") && doc["error_code"].is_string()) code = doc["error_code"];
    if (doc.contains("error") && doc["error"].is_string()) message = doc["error"];
  }
  // The statuses with their own kind drop the body's code and message in favour of a fixed text;
  // others, such as 401 or 500, keep both.
  switch (status) {
    case 413:
      return too_large();
    case 429:
      return rate();
    case 502:
    case 503:
    case 504:
      return paused();
    default:
      return server(std::move(code), std::move(message), status);
  }
}

std::string CloudError::text() const {
  switch (kind_) {
    case Kind::Offline:
      return "Osprey AI cloud isn't reachable.";
    case Kind::Rate:
      return "Osprey AI cloud is busy. Try again in a minute.";
    case Kind::Paused:
      return "Osprey AI cloud is paused for now.";
    case Kind::TooLarge:
      return "That was too much to send to Osprey AI cloud.";
    case Kind::Server:
      return message_.empty() ? fmt::format("Osprey AI cloud answered {}.", status_) : message_;
  }
  return message_;
}

std::int64_t now_unix() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : s;
}

std::optional<std::int64_t> parse_rfc3339(std::string_view t) {
  // Gives none when the text is too short or holds a non-digit. The seconds end at position 19, so
  // once all six fields are present the separator checks below cannot read past the end.
  const auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > t.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2),
             mi = digits(14, 2), s = digits(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || t[4] != '-' || t[7] != '-' || t[13] != ':' ||
      t[16] != ':' || (t[10] != 'T' && t[10] != 't' && t[10] != ' ')) {
    return std::nullopt;
  }
  // Second 60 is let in for leap seconds and counts as the first second of the next minute in the
  // final sum.
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *s > 60)
    return std::nullopt;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t start = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    // A dot needs at least one digit after it. The fraction is then ignored, so 12:00:00.999
    // counts as 12:00:00.
    if (at == start) return std::nullopt;
  }
  if (at >= t.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (t[at] == 'Z' || t[at] == 'z') {
    ++at;
  } else if (t[at] == '+' || t[at] == '-') {
    const auto oh = digits(at + 1, 2), om = digits(at + 4, 2);
    if (!oh || !om || at + 3 >= t.size() || t[at + 3] != ':' || *oh > 23 || *om > 59)
      return std::nullopt;
    // The offset is taken off at the end to reach UTC: 2024-01-01T02:00:00+02:00 has offset 7200,
    // and 19723 * 86400 + 7200 - 7200 gives 1704067200.
    offset = (t[at] == '+' ? 1 : -1) * (*oh * 3600 + *om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  // Text after the zone makes the whole value invalid, and a missing zone was already refused
  // above.
  if (at != t.size()) return std::nullopt;
  return days_from_civil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 86400 +
         *h * 3600 + *mi * 60 + *s - offset;
}

CloudClient::CloudClient(std::shared_ptr<Transport> transport, std::shared_ptr<Signer> signer,
                         std::string app_version, std::string platform)
    : transport_(std::move(transport)),
      signer_(std::move(signer)),
      app_version_(std::move(app_version)),
      platform_(std::move(platform)),
      clock_(now_unix) {}

HttpRequest CloudClient::signed_request(std::string method, std::string path, std::string body,
                                        const std::string* token,
                                        std::optional<Deadline> deadline) {
  const std::int64_t time = clock_();
  // The signature covers the exact bytes of the body and the same time that goes into the
  // timestamp header. It must be made before the next line moves the body away.
  const Signature sig = signer_->sign(time, body);
  HttpRequest r{std::move(method), std::move(path), {}, std::move(body), std::nullopt};
  r.headers = {{"content-type", "application/json"},
               {"x-bw-app", "marlow"},
               {"x-bw-install", sig.install_id},
               {"x-bw-timestamp", std::to_string(time)},
               {"x-bw-signature", sig.signature}};
  if (token != nullptr) r.headers.emplace_back("authorization", "Bearer " + *token);
  if (deadline) {
    const auto left = std::chrono::duration_cast<Ms>(*deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds and held at zero or above, so 0.4 ms left becomes
    // 0. Callers read 0 as "deadline passed" and do not send.
    r.timeout = std::max(left, Ms(0));
  }
  return r;
}

tl::expected<std::string, CloudError> CloudClient::open_session(std::int64_t now,
                                                                Deadline deadline) {
  const json body = {{"appVersion", app_version_}, {"platform", platform_}};
  const HttpRequest request = signed_request("POST", "/v1/session", dump(body), nullptr, deadline);
  if (request.timeout && request.timeout->count() <= 0)
    return tl::unexpected(CloudError::offline());
  const auto reply = transport_->send(request);
  if (!reply) return tl::unexpected(CloudError::offline());
  if (reply->status != 200)
    return tl::unexpected(CloudError::from_response(reply->status, reply->body));
  const auto doc = json::parse(reply->body, nullptr, false);
  if (doc.is_discarded()) return tl::unexpected(bad_reply(unreadable));
  if (!doc.is_object() || !doc.contains("token") || !doc["token"].is_string() ||
      doc["token"].get_ref<const std::string&>().empty()) {
    return tl::unexpected(bad_reply("Osprey AI cloud sent no session token."));
  }
  // Used when the reply has no readable expiry. Since authed stops using a token 300 seconds
  // before it expires, this gives 2700 seconds of reuse, counted from before the request was sent.
  std::int64_t expires_at = now + 3000;
  if (doc.contains("expiresAt") && doc["expiresAt"].is_string()) {
    if (const auto t = parse_rfc3339(doc["expiresAt"].get_ref<const std::string&>()))
      expires_at = *t;
  }
  Session session{doc["token"].get<std::string>(), expires_at};
  // The mutex guards only the cached session and is taken after the network call, so a slow
  // session request does not block other callers from reading the cache.
  const std::lock_guard lock(session_mutex_);
  session_ = session;
  return session.token;
}

tl::expected<json, CloudError> CloudClient::authed(const std::string& path, const std::string& body,
                                                   Deadline deadline) {
  // Allows one repeat after a 401, in case the server dropped a session that still looked valid
  // here. A second 401 falls through to from_response, so the loop ends.
  bool first_try = true;
  while (true) {
    const std::int64_t now = clock_();
    std::optional<std::string> token;
    {
      const std::lock_guard lock(session_mutex_);
      // The 300 seconds of margin keep a token from running out while a request is under way: one
      // that expires at 10000 is used up to 9699.
      if (session_ && now < session_->expires_at - 300) token = session_->token;
    }
    if (!token) {
      auto opened = open_session(now, deadline);
      if (!opened) return tl::unexpected(opened.error());
      token = std::move(*opened);
    }
    // Signing happens inside the loop so that a repeated request carries a fresh timestamp,
    // signature and remaining time.
    const HttpRequest request = signed_request("POST", path, body, &*token, deadline);
    if (request.timeout && request.timeout->count() <= 0)
      return tl::unexpected(CloudError::offline());
    const auto reply = transport_->send(request);
    if (!reply) return tl::unexpected(CloudError::offline());
    if (reply->status == 401 && first_try) {
      const std::lock_guard lock(session_mutex_);
      session_.reset();
      first_try = false;
      continue;
    }
    if (reply->status != 200)
      return tl::unexpected(CloudError::from_response(reply->status, reply->body));
    auto doc = json::parse(reply->body, nullptr, false);
    if (doc.is_discarded()) return tl::unexpected(bad_reply(unreadable));
    return doc;
  }
}

tl::expected<task::TaskOutput, CloudError> CloudClient::run_task(const task::TaskSpec& spec,
                                                                 std::string_view input,
                                                                 std::string_view quality) {
  // Status 0 marks a failure that came before any request was sent.
  const auto schema = spec.schema_value();
  if (!schema) return tl::unexpected(CloudError::server("SCHEMA", schema.error().text(), 0));
  const std::string name = "marlow." + std::string(spec.id);
  // One deadline covers both attempts and the session requests they may need, so a slow first
  // answer leaves less time for the second.
  const Deadline deadline = std::chrono::steady_clock::now() + budget_;
  // run_with passes on only a plain Error, so the step keeps the typed cloud error here. A failing
  // step ends the run, so a value in `last` is always the reason the run failed.
  std::optional<CloudError> last;
  const task::Step step = [&](const std::string& prompt) -> Result<std::string> {
    if (std::chrono::steady_clock::now() >= deadline) {
      last = CloudError::offline();
      return tl::unexpected(Error::other("Osprey AI cloud is too slow right now."));
    }
    const json body = {
        {"prompt", prompt}, {"quality", quality}, {"schema", *schema}, {"task", name}};
    auto reply = authed("/v1/task", dump(body), deadline);
    if (!reply) {
      last = reply.error();
      return tl::unexpected(Error::other(reply.error().text()));
    }
    if (!reply->is_object() || !reply->contains("text") || !(*reply)["text"].is_string()) {
      last = bad_reply("Osprey AI cloud's reply had no text in it.");
      return tl::unexpected(Error::other(last->text()));
    }
    return (*reply)["text"].get<std::string>();
  };
  auto out = task::run_with(spec, {{"input", std::string(input)}}, step);
  if (out) return std::move(*out);
  if (last) return tl::unexpected(*last);
  // With no cloud error recorded, the requests themselves went through and the failure came from
  // the run loop, for instance two answers rejected by the schema.
  return tl::unexpected(CloudError::server("INVALID", out.error().text(), 200));
}

tl::expected<std::string, CloudError> CloudClient::health() {
  // This request is unsigned, needs no session and carries no timeout of its own.
  const auto reply = transport_->send(HttpRequest{"GET", "/v1/health", {}, "", std::nullopt});
  if (!reply) return tl::unexpected(CloudError::offline());
  if (reply->status != 200)
    return tl::unexpected(CloudError::from_response(reply->status, reply->body));
  const auto doc = json::parse(reply->body, nullptr, false);
  if (doc.is_object() && doc.contains("mode") && doc["mode"].is_string())
    return doc["mode"].get<std::string>();
  // Without a "mode" string the boolean "ok" decides, and a 200 reply that cannot be parsed counts
  // as "off".
  const bool on =
      doc.is_object() && doc.contains("ok") && doc["ok"].is_boolean() && doc["ok"].get<bool>();
  return std::string(on ? "on" : "off");
}

}  // namespace fin_ai::cloud
