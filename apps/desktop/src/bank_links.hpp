// bank_links.hpp: the desktop's side of the bank ports: the proxy over HTTPS, access tokens in
// the secret store, the link in progress, and the web for company pictures.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_core/ports/bank_transport.hpp"
#include "fin_core/ports/http.hpp"
#include "fin_core/ports/icon_fetch.hpp"
#include "fin_core/ports/key_store.hpp"
#include "fin_plaid/link.hpp"
#include "keychain.hpp"

namespace marlow_desktop_lib::bank {

inline constexpr std::string_view kNotSetUp = "Bank links are not available in this build.";
inline constexpr std::string_view kUnreachable =
    "Couldn't reach the bank sync service. Check your internet connection.";
// A request to the proxy ends within this time, and its reply's body is at most this long.
inline constexpr std::chrono::seconds kTimeout{90};
inline constexpr std::uint64_t kMaxReplyBytes = 5'000'000;

// The bank proxy at `base`: https only, plain http only to a loopback host (test set-ups).
// No reply (no connection, a time-out) is `kUnreachable`; a body past the limit is refused with
// a sentence of its own; a client that cannot be made, its own text.
class Https final : public fin_core::ports::BankTransport {
 public:
  Https(fin_core::ports::HttpClient& client, std::string base);
  tl::expected<fin_core::ports::ProxyReply, std::string> post(
      std::string_view path, const fin_core::json::Json& body) override;

 private:
  fin_core::ports::HttpClient* client_;
  std::string base_;
};

// Access tokens as items of the program's secret-store service.
class Keychain final : public fin_core::ports::NamedSecrets {
 public:
  explicit Keychain(keychain::Service service);
  Keychain();  // the program's own service
  tl::expected<std::optional<std::string>, std::string> get(std::string_view key) override;
  tl::expected<void, std::string> set(std::string_view key, std::string_view value) override;
  tl::expected<void, std::string> remove(std::string_view key) override;

 private:
  keychain::Service service_;
};

// At most one link in progress: its state is expected back for 900 s after it started.
class PendingLink {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kLifetime{900};

  explicit PendingLink(Clock clock = &std::chrono::steady_clock::now);
  // A fresh state, replacing any link in progress.
  std::string start();
  // The state expected back now; none after the lifetime or once cleared.
  std::optional<std::string> expected() const;
  void clear();

 private:
  Clock clock_;
  mutable std::mutex mutex_;
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> link_;
};

// What the bank commands reach, in managed state: the setup step's, or a test's.
struct Links {
  PendingLink pending;
  std::shared_ptr<fin_core::ports::BankTransport> transport;
  std::shared_ptr<fin_core::ports::NamedSecrets> secrets;
  std::string page_base;  // the proxy's base address, where the link page is
  // The client of company pictures; made for each batch.
  std::function<tl::expected<std::unique_ptr<fin_core::ports::HttpClient>, std::string>()> web;
};
// The process's links: those placed in managed state, else the build's services.
std::shared_ptr<Links> links_of(shell::Shell& app);

// The books as the bank operations and household sync take them: under their lock for each
// store step only.
fin_app::WithBooks held(Books& books);

// The return of the browser: the link when it carries the state of the link in progress, which
// is then no longer expected.
std::optional<fin_plaid::link::LinkReturn> take_return(Links& links,
                                                       const std::vector<std::string>& urls);

}  // namespace marlow_desktop_lib::bank

namespace marlow_desktop_lib::logos {

inline constexpr std::chrono::seconds kTimeout{8};
inline constexpr int kMaxRedirects = 4;
inline constexpr std::string_view kUserAgent = "Mozilla/5.0 (compatible; Marlow)";

// Company pictures over HTTP GET, each body read up to its limit.
class Web final : public fin_core::ports::IconFetch {
 public:
  explicit Web(fin_core::ports::HttpClient& client);
  tl::expected<fin_core::ports::Fetched, std::string> get(std::string_view address,
                                                          std::size_t limit) override;

 private:
  fin_core::ports::HttpClient* client_;
};

}  // namespace marlow_desktop_lib::logos
