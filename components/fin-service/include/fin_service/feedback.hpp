// fin_service/feedback.hpp: the feedback form: its argument, its checks and body, the e-mail
// address rule, and sending it signed to the feedback service.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "fin_core/ports/http.hpp"
#include "fin_service/install_key.hpp"

namespace fin_service::feedback {

struct FeedbackInput {
  std::optional<std::uint8_t> rating;
  std::string message;
  std::optional<std::string> category;
  std::optional<std::string> email;
  bool anonymous = false;

  // Every member may be missing or null; unknown members are ignored. A repeated member (found
  // by the strict parser) or a wrong type, a rating outside 0 to 255 included, is an error.
  [[nodiscard]] static tl::expected<FeedbackInput, std::string> from_json(
      const nlohmann::json& value);
};

// Checks the form and writes the body (members in name order), or answers the sentence that
// says what to fix.
[[nodiscard]] tl::expected<std::string, std::string> body(
    std::optional<unsigned> rating, std::string_view message,
    const std::optional<std::string>& category, const std::optional<std::string>& email,
    bool anonymous, std::string_view app_version, std::string_view platform);
[[nodiscard]] tl::expected<std::string, std::string> body(const FeedbackInput& input,
                                                          std::string_view app_version,
                                                          std::string_view platform);

// The address rule: one "@" split, lengths, a plain local part and a dotted ASCII domain with
// a top-level domain of letters.
bool email_ok(std::string_view address);

// Why a signed request brought no answer.
struct PostFailure {
  enum class Why {
    Key,       // the install key could not be had: `text` is the sentence to show
    Client,    // the client could not be made or refused the address: `text` is its error
    NoAnswer,  // nothing came back: `text` is the client's detail, not for the page
  };
  Why why;
  std::string text;
};

// A signed POST of `body` to `path` of the service at `base` (trailing "/" dropped), time-
// stamped `now` (seconds since the epoch), with the five headers and a 20-second limit. The
// notice requests share it.
[[nodiscard]] tl::expected<fin_core::ports::HttpResponse, PostFailure> signed_post(
    fin_core::ports::HttpClient& client, fin_core::ports::KeyStore& slot, std::string_view base,
    std::string_view path, const std::string& body, std::int64_t now);

// Sends a checked body to "/v1/feedback"; nothing on success, else the sentence to show.
[[nodiscard]] tl::expected<void, std::string> send_feedback(fin_core::ports::HttpClient& client,
                                                            fin_core::ports::KeyStore& slot,
                                                            std::string_view base,
                                                            const std::string& body,
                                                            std::int64_t now);

// The sentence for the service's answer to a feedback request (none for 2xx).
std::optional<std::string> feedback_answer(long status, std::string_view reply);

}  // namespace fin_service::feedback
