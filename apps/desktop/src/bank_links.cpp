// bank_links.cpp: see bank_links.hpp.
#include "bank_links.hpp"

#include <utility>

#include <fmt/format.h>

#include "books.hpp"
#include "build_info.hpp"
#include "fin_core/text.hpp"
#include "fin_net/curl_client.hpp"
#include "fin_plaid/logos.hpp"
#include "open_target.hpp"
#include "secret_backend.hpp"
#include "services.hpp"

namespace marlow_desktop_lib {

namespace bank {

namespace {

using fin_core::ports::HttpError;
using fin_core::ports::HttpRequest;

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Keeps a plain pointer to the client without owning it, so the client must outlive this object.
Https::Https(fin_core::ports::HttpClient& client, std::string base)
    : client_(&client), base_(without_trailing_slashes(std::move(base))) {}

tl::expected<fin_core::ports::ProxyReply, std::string> Https::post(
    std::string_view path, const fin_core::json::Json& body) {
  if (base_.empty()) return tl::unexpected(std::string(kNotSetUp));
  // The access tokens travel in these bodies: never to an address the client would not verify.
  MARLOW_TRY(fin_net::check_address(base_));
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  // The base has lost its trailing slashes and none is added here, so the path must bring its own
  // leading one.
  request.url = base_ + std::string(path);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = fin_core::json::write(body);
  request.timeout = kTimeout;
  request.max_body = kMaxReplyBytes;
  auto answer = client_->send(request);
  if (!answer) {
    switch (answer.error().kind()) {
      case HttpError::Kind::NoAnswer:
        return tl::unexpected(std::string(kUnreachable));
      case HttpError::Kind::TooLarge:
        return tl::unexpected(
            fmt::format("The bank sync service sent a reply Marlow couldn't use: the reply was "
                        "larger than {} KB.",
                        kMaxReplyBytes / 1000));
      // These kinds leave the switch and are answered with the error's own text below.
      case HttpError::Kind::BadAddress:
      case HttpError::Kind::Stopped:
      case HttpError::Kind::Setup:
        break;
    }
    return tl::unexpected(answer.error().text());
  }
  // An HTTP status such as 404 or 500 is still a reply here, not an error; the caller must look at
  // the status.
  return fin_core::ports::ProxyReply{static_cast<std::uint16_t>(answer->status),
                                     fin_core::text::valid_utf8(answer->body)};
}

Keychain::Keychain(keychain::Service service) : service_(std::move(service)) {}
Keychain::Keychain() : service_(std::string(build::keychain_service), keychain::system_backend()) {}

tl::expected<std::optional<std::string>, std::string> Keychain::get(std::string_view key) {
  return service_.read(key);
}
tl::expected<void, std::string> Keychain::set(std::string_view key, std::string_view value) {
  return service_.set(key, value);
}
tl::expected<void, std::string> Keychain::remove(std::string_view key) {
  return service_.remove(key);
}

PendingLink::PendingLink(Clock clock) : clock_(std::move(clock)) {}

std::string PendingLink::start() {
  std::string state = fin_plaid::link::new_state();
  std::lock_guard guard(mutex_);
  // Replaces the earlier pair whole, so a state handed out before stops being expected at once.
  link_.emplace(state, clock_());
  return state;
}

std::optional<std::string> PendingLink::expected() const {
  std::lock_guard guard(mutex_);
  // At exactly 900 s the state still counts; past that it is hidden but stays stored until the
  // next start or clear.
  if (!link_ || clock_() - link_->second > kLifetime) return std::nullopt;
  return link_->first;
}

void PendingLink::clear() {
  std::lock_guard guard(mutex_);
  link_.reset();
}

std::shared_ptr<Links> links_of(shell::Shell& app) {
  if (auto placed = app.state().shared<Links>()) return placed;
  auto made = std::make_shared<Links>();
  const auto settings = services::current();
  made->transport = std::make_shared<Https>(services::http_client(), settings.bank_proxy_url);
  made->secrets = std::make_shared<Keychain>();
  // Kept as the settings give it, trailing slashes included, unlike the trimmed copy inside the
  // transport.
  made->page_base = settings.bank_proxy_url;
  // The certificate file's path is captured by value because the lambda outlives the local
  // settings. Each call makes a new client that the caller owns.
  made->web = [ca = settings.ca_file]()
      -> tl::expected<std::unique_ptr<fin_core::ports::HttpClient>, std::string> {
    fin_net::ClientOptions options;
    options.ca_file = ca;
    options.user_agent = std::string(logos::kUserAgent);
    return std::make_unique<fin_net::CurlClient>(std::move(options));
  };
  app.state().manage(made);  // a racing first use keeps the one placed first
  // Read back instead of returning `made`, so that callers racing here all share one pending link.
  return app.state().shared<Links>();
}

fin_app::WithBooks held(Books& books) {
  // Captures the books by reference, so they must outlive the result. The lock is released between
  // steps, and another change may run there: a later step can't rely on what an earlier one read.
  return fin_app::WithBooks(
      [&books](const std::function<void(fin_app::App&)>& step) { books.with(step); });
}

std::optional<fin_plaid::link::LinkReturn> take_return(Links& links,
                                                       const std::vector<std::string>& urls) {
  const auto state = links.pending.expected();
  if (!state) return std::nullopt;
  auto got = fin_plaid::link::parse_return(urls, *state);
  // Only a match uses up the link. Unrelated addresses leave it waiting, while the same return
  // delivered twice gives nothing the second time.
  if (got) links.pending.clear();
  return got;
}

}  // namespace bank

namespace logos {

Web::Web(fin_core::ports::HttpClient& client) : client_(&client) {}

tl::expected<fin_core::ports::Fetched, std::string> Web::get(std::string_view address,
                                                             std::size_t limit) {
  using fin_core::ports::HttpRequest;
  HttpRequest request;
  request.url = std::string(address);
  request.timeout = kTimeout;
  request.max_redirects = kMaxRedirects;
  request.headers = {{"User-Agent", std::string(kUserAgent)}};
  // A good answer's body is cut at the limit rather than refused.
  std::string kept;
  request.on_piece = [&kept, limit](std::string_view piece, std::optional<std::uint64_t>) {
    // `kept` never grows past `limit`, so the subtraction can't wrap. With a limit of 10 and
    // pieces of 6 and 7 bytes, the second is cut to 4 and the false below ends the transfer.
    kept.append(piece.substr(0, limit - kept.size()));
    return kept.size() < limit;
  };
  auto answer = client_->send(request);
  if (!answer) {
    // Stopping at the limit comes back as an error, though the picture's bytes are in `kept`.
    // There is no answer to read a status or type from, so it counts as 200 with an empty type.
    if (answer.error().kind() == fin_core::ports::HttpError::Kind::Stopped)
      return fin_core::ports::Fetched{"", 200, std::move(kept)};
    return tl::unexpected(answer.error().text());
  }
  fin_core::ports::Fetched out;
  out.status = static_cast<std::uint16_t>(answer->status);
  if (const std::string* type = answer->header("content-type")) {
    bool visible = true;
    // One byte outside printable ASCII, even a tab, drops the whole type. Bytes from 0x80 up fail
    // whether char is signed or not.
    for (const char c : *type) visible = visible && c >= 0x20 && c < 0x7f;
    if (visible) out.content_type = *type;
  }
  // Outside 200 to 299 the body comes from the answer itself, cut to the same limit.
  out.body = answer->status >= 200 && answer->status < 300 ? std::move(kept)
                                                           : answer->body.substr(0, limit);
  return out;
}

}  // namespace logos

}  // namespace marlow_desktop_lib
