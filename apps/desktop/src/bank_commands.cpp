// bank_commands.cpp: linking banks through the browser, syncing and unlinking them, and the
// company pictures beside merchants.
#include "bank_commands.hpp"

#include <utility>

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

// A base ending in "//" loses both, so joining it to a path that starts with a slash gives exactly
// one. A text of slashes alone becomes empty, which post() answers as not set up.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Only a pointer to the client is kept, so the client must outlive this object.
Https::Https(fin_core::ports::HttpClient& client, std::string base)
    : client_(&client), base_(without_trailing_slashes(std::move(base))) {}

tl::expected<fin_plaid::ProxyReply, std::string> Https::post(std::string_view path,
                                                             const fin_core::json::Json& body) {
  // An empty base means no bank service is configured, and the call ends before any request is
  // built.
  if (base_.empty()) return tl::unexpected(std::string(kNotSetUp));
  // The access tokens travel in these bodies: never to an address the client would not verify.
  if (auto checked = fin_net::check_address(base_); !checked)
    return tl::unexpected(std::move(checked.error()));
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  // base_ has no slash at its end, so path has to bring its own.
  request.url = base_ + std::string(path);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = fin_core::json::write(body);
  request.timeout = std::chrono::seconds(30);
  auto answer = client_->send(request);
  if (!answer) return tl::unexpected(answer.error().text());
  // The status is handed on as it came and not judged here, so the caller must check it: a refusal
  // by the service arrives as a reply, not as an error. The body is made valid UTF-8 for the text
  // handling that follows.
  return fin_plaid::ProxyReply{static_cast<std::uint16_t>(answer->status),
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

// The clock is passed in, so the lifetime of a link can be tested without waiting.
PendingLink::PendingLink(Clock clock) : clock_(std::move(clock)) {}

std::string PendingLink::start() {
  std::string state = fin_plaid::link::new_state();
  std::lock_guard guard(mutex_);
  // emplace replaces a link still pending, so only the latest attempt counts: after a second
  // start(), a return that carries the first state no longer matches.
  link_.emplace(state, clock_());
  return state;
}

// The limit is inclusive: a link aged exactly kLifetime is still expected, and one any older is
// not. An expired link is not erased, only no longer reported, until start() replaces it or
// clear() removes it.
std::optional<std::string> PendingLink::expected() const {
  std::lock_guard guard(mutex_);
  if (!link_ || clock_() - link_->second > kLifetime) return std::nullopt;
  return link_->first;
}

void PendingLink::clear() {
  std::lock_guard guard(mutex_);
  link_.reset();
}

std::shared_ptr<Links> links_of(shell::Shell& app) {
  // The usual path once the links exist. Everything below runs on first use only, or in a race
  // between first uses.
  if (auto placed = app.state().shared<Links>()) return placed;
  auto made = std::make_shared<Links>();
  const auto settings = services::current();
  made->transport = std::make_shared<Https>(services::http_client(), settings.bank_proxy_url);
  made->secrets = std::make_shared<Keychain>();
  made->page_base = settings.bank_proxy_url;
  // A fresh client is made on each call and belongs to the caller. The certificate file's setting
  // is captured by copy, because settings ends with this function.
  made->web = [ca = settings.ca_file]()
      -> tl::expected<std::unique_ptr<fin_core::ports::HttpClient>, std::string> {
    fin_net::ClientOptions options;
    options.ca_file = ca;
    options.user_agent = std::string(logos::kUserAgent);
    return std::make_unique<fin_net::CurlClient>(std::move(options));
  };
  app.state().manage(made);  // a racing first use keeps the one placed first
  // Fetched again rather than returning made, so that callers in a race all share the pending link
  // and transport of the object that was kept.
  return app.state().shared<Links>();
}

// Addresses count only while a link is pending and unexpired. The pending state is cleared only
// when one of them parses against it, so an unrelated address leaves the link waiting, and the
// same return taken a second time finds nothing.
std::optional<fin_plaid::link::LinkReturn> take_return(Links& links,
                                                       const std::vector<std::string>& urls) {
  const auto state = links.pending.expected();
  if (!state) return std::nullopt;
  auto got = fin_plaid::link::parse_return(urls, *state);
  if (got) links.pending.clear();
  return got;
}

}  // namespace bank

namespace logos {

// The client is borrowed, not owned, and has to outlive this object.
Web::Web(fin_core::ports::HttpClient& client) : client_(&client) {}

tl::expected<fin_plaid::Fetched, std::string> Web::get(std::string_view address,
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
    // Takes only what still fits: with a limit of 100 and 90 bytes kept, a piece of 30 adds 10.
    // The next line then answers false and stops the transfer, so kept does not grow past the
    // limit and the subtraction cannot wrap round.
    kept.append(piece.substr(0, limit - kept.size()));
    return kept.size() < limit;
  };
  auto answer = client_->send(request);
  if (!answer) {
    // Stopped is the result of on_piece answering false, so here it means the limit was reached,
    // not that the fetch failed. No answer object exists on this path, so the status is given as
    // 200 and the content type stays empty.
    if (answer.error().kind() == fin_core::ports::HttpError::Kind::Stopped)
      return fin_plaid::Fetched{"", 200, std::move(kept)};
    return tl::unexpected(answer.error().text());
  }
  fin_plaid::Fetched out;
  out.status = static_cast<std::uint16_t>(answer->status);
  if (const std::string* type = answer->header("content-type")) {
    bool visible = true;
    // One byte outside printable ASCII drops the whole header value, not just that byte. Bytes
    // above 0x7f fail the test whether char is signed or not.
    for (const char c : *type) visible = visible && c >= 0x20 && c < 0x7f;
    if (visible) out.content_type = *type;
  }
  // A successful answer's body was gathered piece by piece in kept; any other status has its body
  // in the answer, cut to the same limit.
  out.body = answer->status >= 200 && answer->status < 300 ? std::move(kept)
                                                           : answer->body.substr(0, limit);
  return out;
}

}  // namespace logos

namespace {

// Gives the workers' lambdas one return type for success and failure. On a failure path T must be
// written out, as it cannot be deduced from tl::unexpected.
template <class T>
shell::IpcReply as_reply(Reply<T> answer) {
  return to_ipc<T>(std::move(answer));
}

// The link page in the browser, for a token just received.
Reply<void> open_link_page(bank::Links& links, const std::string& token) {
  // The state is recorded before the browser opens, so a return can be matched however soon it
  // comes.
  const std::string state = links.pending.start();
  return open_in_browser(fin_plaid::link::page_url(links.page_base, token, state));
}

// Runs `work` on the worker pool with the books and the bank links.
template <class Work>
void on_worker(Call& call, Work work) {
  auto books = books_of(call.app);
  if (!books) return call.responder.reject(state_not_managed("app", call.command));
  // The job can outlive the call, so it holds shared pointers to the books and the links and its
  // own copy of the work. Whatever work captures must be held by value for the same reason. The
  // links are looked up here, before the job is queued.
  shell::spawn_blocking(call.app.workers(), call.responder,
                        [books = std::move(books), links = bank::links_of(call.app),
                         work = std::move(work)]() mutable { return work(*books, *links); });
}

}  // namespace

Reply<std::vector<fin_plaid::LinkedItem>> bank_items(Books& books) {
  return reply(books.with([](fin_app::App& app) { return fin_app::bank::items(app); }));
}

Reply<void> bank_set_paused(Books& books, std::string item_id, bool paused) {
  return reply(books.with(
      [&](fin_app::App& app) { return fin_app::bank::set_paused(app, item_id, paused); }));
}

Reply<bool> company_logos_on(Books& books) {
  return reply(books.with([](fin_app::App& app) { return fin_app::company_logos::on(app); }));
}

Reply<void> set_company_logos(Books& books, bool on) {
  return reply(
      books.with([&](fin_app::App& app) { return fin_app::company_logos::set_on(app, on); }));
}

Reply<std::vector<fin_plaid::logos::CompanyLogo>> company_logo_images(Books& books) {
  return reply(books.with([](fin_app::App& app) { return fin_app::company_logos::images(app); }));
}

// Starts a new link: the token is requested inside books.with, and the browser is opened only
// after that has returned, so a slow opener does not keep the books.
void bank_connect_arm(Call& call) {
  on_worker(call, [](Books& books, bank::Links& links) {
    auto token = reply(books.with(
        [&](fin_app::App& app) { return fin_app::bank::link_token(app, *links.transport); }));
    if (!token) return as_reply<void>(tl::unexpected(std::move(token.error())));
    return as_reply(open_link_page(links, *token));
  });
}

void bank_relink_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto item_id = args.read<std::string>("itemId");
  // Arguments are checked before any work is queued, so a missing or malformed itemId is rejected
  // at once and no request goes out. The other commands with arguments follow the same order.
  if (!item_id) return call.responder.reject(std::move(item_id.error()));
  on_worker(call, [item_id = std::move(*item_id)](Books& books, bank::Links& links) {
    auto token = reply(books.with([&](fin_app::App& app) {
      // Unlike a first link, this one concerns an item that already exists, so the call is also
      // given the secrets and the item's id.
      return fin_app::bank::relink_token(app, *links.transport, *links.secrets, item_id);
    }));
    if (!token) return as_reply<void>(tl::unexpected(std::move(token.error())));
    return as_reply(open_link_page(links, *token));
  });
}

// The arguments are read in turn, so when both are bad only the error for publicToken is reported.
void bank_finish_link_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto public_token = args.read<std::string>("publicToken");
  if (!public_token) return call.responder.reject(std::move(public_token.error()));
  auto institution = args.read<std::string>("institution");
  if (!institution) return call.responder.reject(std::move(institution.error()));
  on_worker(call, [public_token = std::move(*public_token), institution = std::move(*institution)](
                      Books& books, bank::Links& links) {
    return as_reply(reply(books.with([&](fin_app::App& app) {
      return fin_app::bank::finish_link(app, *links.transport, *links.secrets, public_token,
                                        institution);
    })));
  });
}

void bank_sync_all_arm(Call& call) {
  on_worker(call, [](Books& books, bank::Links& links) {
    // The requests are made inside books.with, so the books stay in use until the sync is over,
    // and each post may take up to its 30-second timeout.
    return as_reply(reply(books.with([&](fin_app::App& app) {
      return fin_app::bank::sync_all(app, *links.transport, *links.secrets);
    })));
  });
}

void bank_unlink_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto item_id = args.read<std::string>("itemId");
  if (!item_id) return call.responder.reject(std::move(item_id.error()));
  on_worker(call, [item_id = std::move(*item_id)](Books& books, bank::Links& links) {
    return as_reply(reply(books.with([&](fin_app::App& app) {
      return fin_app::bank::unlink(app, *links.transport, *links.secrets, item_id);
    })));
  });
}

// Works in three steps so that the download does not hold the books: find which keys are due,
// fetch their icons with the books released, then take the books again to keep them. Other
// commands may change the books between the first step and the last.
void download_company_logos_arm(Call& call) {
  Args args(call.command, call.args.json);
  auto keys = args.read<std::vector<std::string>>("keys");
  if (!keys) return call.responder.reject(std::move(keys.error()));
  on_worker(call, [keys = std::move(*keys)](Books& books, bank::Links& links) {
    using Logos = std::vector<fin_plaid::logos::CompanyLogo>;
    auto due = reply(
        books.with([&](fin_app::App& app) { return fin_app::company_logos::due(app, keys); }));
    if (!due) return as_reply<Logos>(tl::unexpected(std::move(due.error())));
    // Nothing due is a success with an empty list, and no web client is made for it.
    if (due->empty()) return as_reply<Logos>(Logos{});
    auto client = links.web();
    if (!client) return as_reply<Logos>(tl::unexpected(std::move(client.error())));
    // web keeps only a pointer to the client, so client must stay in scope until the icons are
    // fetched.
    logos::Web web(**client);
    Logos got = fin_plaid::logos::fetch_icons(web, *due);  // outside the lock
    auto kept = reply(
        books.with([&](fin_app::App& app) { return fin_app::company_logos::keep(app, got); }));
    if (!kept) return as_reply<Logos>(tl::unexpected(std::move(kept.error())));
    // The icons are moved out only after keep() has used them. If keeping fails, the error is
    // answered and the fetched icons are dropped.
    return as_reply<Logos>(std::move(got));
  });
}

}  // namespace marlow_desktop_lib
