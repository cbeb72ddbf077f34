// fin_ai/cloud.hpp: the protocol of the maker's cloud AI service: a session from "/v1/session",
// tasks on "/v1/task" under a bearer token, and "/v1/health". Every request but the health check
// is signed with the installation's key. Sending and signing are the desktop's (Transport,
// Signer); this client only builds, checks and reads. Bodies are compact JSON with their keys
// in byte order, and the signature covers exactly the text sent.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_ai/task.hpp"

namespace fin_ai::cloud {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string path;    // below the service's base address
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;
};

// Sends one request; any status is an answer. The error text means no answer arrived.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual tl::expected<HttpResponse, std::string> send(const HttpRequest& request) = 0;
};

struct Signature {
  std::string install_id;
  std::string signature;
};

// Signs the Unix time and the body; never fails.
class Signer {
 public:
  virtual ~Signer() = default;
  virtual Signature sign(std::int64_t unix_seconds, std::string_view body) = 0;
};

class CloudError {
 public:
  enum class Kind { Offline, Rate, Paused, TooLarge, Server };
  static CloudError offline() { return CloudError(Kind::Offline); }
  static CloudError rate() { return CloudError(Kind::Rate); }
  static CloudError paused() { return CloudError(Kind::Paused); }
  static CloudError too_large() { return CloudError(Kind::TooLarge); }
  static CloudError server(std::string code, std::string message, std::uint16_t status);
  // The error for a reply whose status is not 200, from its `error_code` and `error`.
  static CloudError from_response(std::uint16_t status, std::string_view body);

  Kind kind() const { return kind_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  std::uint16_t status() const { return status_; }
  // The sentence for the person.
  std::string text() const;

 private:
  explicit CloudError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string code_;
  std::string message_;
  std::uint16_t status_ = 0;
};

struct Session {
  std::string token;            // never empty
  std::int64_t expires_at = 0;  // Unix seconds
};

// Whole seconds since 1970 (0 for a clock set before it).
std::int64_t now_unix();
// An RFC 3339 time as Unix seconds, or none.
std::optional<std::int64_t> parse_rfc3339(std::string_view text);

// Shared between threads; only the cached session changes, behind its lock.
class CloudClient {
 public:
  CloudClient(std::shared_ptr<Transport> transport, std::shared_ptr<Signer> signer,
              std::string app_version, std::string platform);

  // Runs the task through the validate-and-retry loop within the time budget (30 s).
  [[nodiscard]] tl::expected<task::TaskOutput, CloudError> run_task(const task::TaskSpec& spec,
                                                                    std::string_view input,
                                                                    std::string_view quality);
  // The service's mode text: `mode`, else "on" or "off" from `ok`.
  [[nodiscard]] tl::expected<std::string, CloudError> health();

  // For tests: the Unix clock and the budget of one task.
  void set_clock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  void set_budget(std::chrono::milliseconds budget) { budget_ = budget; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  HttpRequest signed_request(std::string method, std::string path, std::string body,
                             const std::string* token, std::optional<Deadline> deadline);
  [[nodiscard]] tl::expected<nlohmann::json, CloudError> authed(const std::string& path,
                                                                const std::string& body,
                                                                Deadline deadline);
  [[nodiscard]] tl::expected<std::string, CloudError> open_session(std::int64_t now,
                                                                   Deadline deadline);

  std::shared_ptr<Transport> transport_;
  std::shared_ptr<Signer> signer_;
  std::string app_version_;
  std::string platform_;
  std::chrono::milliseconds budget_{30'000};
  std::function<std::int64_t()> clock_;
  std::mutex session_mutex_;
  std::optional<Session> session_;
};

}  // namespace fin_ai::cloud
