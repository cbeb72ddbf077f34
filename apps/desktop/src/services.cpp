// services.cpp: the build's service settings and the test set-up's file over them.
#include "services.hpp"

#include <cstdint>
#include <mutex>

#include <fmt/format.h>

#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"
#include "fin_core/result.hpp"
#include "fin_net/curl_client.hpp"

namespace marlow_desktop_lib::services {

namespace {

// Leaves ca_file without a value; only load() can fill it, from a services file.
Settings built_in() {
  Settings s;
  s.update_url = MARLOW_UPDATE_URL;
  s.update_key = MARLOW_UPDATE_KEY;
  s.download_page = MARLOW_DOWNLOAD_PAGE;
  s.feedback_url = MARLOW_FEEDBACK_URL;
  s.install_key_service = MARLOW_INSTALL_KEY_SERVICE;
  s.bank_proxy_url = MARLOW_BANK_PROXY_URL;
  s.ai_cloud_url = MARLOW_AI_CLOUD_URL;
  return s;
}

std::mutex& placed_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Starts with the build's values, so current() works before place() has run. The reference is to
// shared state: use it only while holding placed_mutex().
Settings& placed() {
  static Settings settings = built_in();
  return settings;
}

}  // namespace

tl::expected<Settings, std::string> load(const std::optional<std::filesystem::path>& file) {
  Settings settings = built_in();
#ifdef MARLOW_SERVICES_FILE
  if (!file) return settings;
  const auto text = fin_core::file_io::read_file(*file, SIZE_MAX, "");
  if (!text) return settings;  // no file: the build's values
  auto json = fin_core::json::parse(*text);
  if (!json) return tl::unexpected(fmt::format("{}: {}", file->string(), json.error()));
  auto record = fin_core::json::Record::from(*json, {});
  if (!record) return tl::unexpected(fmt::format("{}: {}", file->string(), record.error()));
  // Reads one optional text. A value that opt_str refuses is an error naming the file, an absent
  // one leaves the target as it was, and a present one replaces it, even when empty. A file with
  // only "feedbackUrl" therefore changes feedback_url and keeps the build's other values.
  const auto take = [&](std::string_view key,
                        std::string& into) -> tl::expected<void, std::string> {
    auto value = record->opt_str(key);
    if (!value) return tl::unexpected(fmt::format("{}: {}", file->string(), value.error()));
    if (*value) into = **value;
    return {};
  };
  for (auto [key, into] :
       {std::pair<std::string_view, std::string*>{"updateUrl", &settings.update_url},
        {"updateKey", &settings.update_key},
        {"downloadPage", &settings.download_page},
        {"feedbackUrl", &settings.feedback_url},
        {"installKeyService", &settings.install_key_service},
        {"bankProxyUrl", &settings.bank_proxy_url},
        {"aiCloudUrl", &settings.ai_cloud_url}}) {
    // The first bad value ends the load; the partly changed settings are local and are dropped
    // with it.
    MARLOW_TRY(take(key, *into));
  }
  // Read into a plain string first, because take() writes strings and ca_file is an optional path.
  // An absent or empty "caFile" leaves it without a value.
  std::string ca;
  MARLOW_TRY(take("caFile", ca));
  if (!ca.empty()) settings.ca_file = std::filesystem::path(ca);
#else
  (void)file;
#endif
  return settings;
}

// Answers a copy made under the lock, so a later place() cannot change it in the caller's hands.
Settings current() {
  std::lock_guard guard(placed_mutex());
  return placed();
}

void place(Settings settings) {
  std::lock_guard guard(placed_mutex());
  placed() = std::move(settings);
}

// The client is built on the first call and its options are read just that once. place() has to
// run before then, since a later one does not change the certificate file this client uses.
fin_core::ports::HttpClient& http_client() {
  static fin_net::CurlClient client([] {
    fin_net::ClientOptions options;
    options.ca_file = current().ca_file;
    options.user_agent = "Marlow";
    return options;
  }());
  return client;
}

}  // namespace marlow_desktop_lib::services
