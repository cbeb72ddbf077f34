// services.hpp: where the maker's services are: the update feed and its key, the download page,
// the feedback service, the bank-link proxy, the cloud AI service and the install key's
// secret-store service, and the one HTTP client that reaches them.
//
// They are settings of the build. A build made with MARLOW_SERVICES_FILE lets "services.json" in
// the config folder set the same values and a certificate file to trust (the test set-up); a
// shipped program takes them from the build alone.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"

namespace marlow_desktop_lib::services {

struct Settings {
  std::string update_url;
  std::string update_key;  // the minisign public key: its file text or its 152-character Base64
  std::string download_page;
  std::string feedback_url;
  std::string install_key_service;  // empty: the program's own service
  std::string bank_proxy_url;       // empty: bank links are not offered
  std::string ai_cloud_url;         // empty: every cloud AI call is offline
  std::optional<std::filesystem::path> ca_file;
};

// The build's values, with those of `file` over them when the build reads one. A file that is
// there but does not read is an error: a test set-up that silently fell back to the build's
// values would talk to the wrong services.
[[nodiscard]] tl::expected<Settings, std::string> load(
    const std::optional<std::filesystem::path>& file);

// The settings of this process: placed once by the setup step; the build's until then.
Settings current();
void place(Settings settings);

// A blocking client that trusts the set-up's certificate file, when it names one. It opens only
// https addresses, and plain http to a loopback host.
fin_core::ports::HttpClient& http_client();

}  // namespace marlow_desktop_lib::services
