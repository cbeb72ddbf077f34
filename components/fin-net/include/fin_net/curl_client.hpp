// fin_net/curl_client.hpp: the blocking HTTP client over libcurl.
//
// TLS is always verified, against the system's certificates or, where the test configuration
// names one, a certificate file of its own. Proxies come from the environment (http_proxy,
// https_proxy, no_proxy), as libcurl reads them. Nothing here logs a body.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/ports/http.hpp"

namespace fin_net {

struct ClientOptions {
  // Trust only the certificates in this PEM file instead of the system's; for test set-ups.
  std::optional<std::filesystem::path> ca_file;
  std::string user_agent = "Marlow";
};

class CurlClient final : public fin_core::ports::HttpClient {
 public:
  explicit CurlClient(ClientOptions options = {});

  [[nodiscard]] tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError> send(
      const fin_core::ports::HttpRequest& request) override;

 private:
  ClientOptions options_;
};

// Whether the client opens `url`: https to any host, plain http only to 127.0.0.1, ::1 or
// localhost. The error names what is wrong, for the caller's message.
[[nodiscard]] tl::expected<void, std::string> check_address(std::string_view url);

}  // namespace fin_net
