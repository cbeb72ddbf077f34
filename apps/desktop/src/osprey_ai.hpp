// osprey_ai.hpp: the maker's cloud AI service from this computer: the backend the AI router
// calls, the carrier of one exchange over the program's HTTP client, the signer that signs with
// this installation's key, and the cloud status of the AI settings page.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fin_ai/cloud.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "fin_core/ports/http.hpp"
#include "fin_service/install_key.hpp"

namespace marlow_desktop_lib::osprey_ai {

inline constexpr std::size_t kReplyCap = 1'000'000;

// One exchange, on a thread of its own, to `base` + the request's path. The base must be an
// https address (plain http only to this computer, which tests use); an empty one means the
// build has no cloud service, and every request fails.
class HttpTransport final : public fin_ai::cloud::Transport {
 public:
  HttpTransport(fin_core::ports::HttpClient& client, std::string base)
      : client_(&client), base_(std::move(base)) {}
  tl::expected<fin_ai::cloud::HttpResponse, std::string> send(
      const fin_ai::cloud::HttpRequest& request) override;

 private:
  fin_core::ports::HttpClient* client_;
  std::string base_;
};

// Signs with the installation's key, loaded at the first signing and kept; while it cannot be
// loaded, each request is signed with a new key that is not kept, and a warning logged.
class InstallSigner final : public fin_ai::cloud::Signer {
 public:
  explicit InstallSigner(fin_core::ports::KeyStore& slot) : slot_(&slot) {}
  fin_ai::cloud::Signature sign(std::int64_t unix_seconds, std::string_view body) override;

 private:
  fin_core::ports::KeyStore* slot_;
  std::mutex mutex_;
  std::optional<fin_service::feedback::InstallKey> key_;
};

// The router's cloud: tasks through the cloud client, its errors as the router's codes.
class OspreyCloud final : public fin_app::ospreyai::CloudBackend {
 public:
  explicit OspreyCloud(std::shared_ptr<fin_ai::cloud::CloudClient> client)
      : client_(std::move(client)) {}
  // The program's cloud: the build's service address, the program's HTTP client and key slot.
  static std::shared_ptr<OspreyCloud> make(std::string version);

  tl::expected<std::string, fin_app::ospreyai::CloudFailure> complete_task(
      std::string_view task_id, std::string_view prompt) override;
  fin_ai::cloud::CloudClient& client() { return *client_; }

 private:
  std::shared_ptr<fin_ai::cloud::CloudClient> client_;
};

// The failure code of a cloud error.
std::string failure_code(const fin_ai::cloud::CloudError& error);

struct CloudStatus {
  std::string mode;  // what the service says of itself, or "unreachable"
  std::optional<fin_app::ospreyai::AiNotice> notice;
};
nlohmann::ordered_json to_json(const CloudStatus& status);  // {"mode","notice"}

// The health check's mode beside the notice; never fails.
CloudStatus cloud_status(OspreyCloud& cloud, std::optional<fin_app::ospreyai::AiNotice> notice);

}  // namespace marlow_desktop_lib::osprey_ai
