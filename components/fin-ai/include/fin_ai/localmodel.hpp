// fin_ai/localmodel.hpp: the person's own model server on this computer (Ollama's
// "/api/generate" or an OpenAI-style "/chat/completions"), over plain HTTP to a loopback address
// only, so that text sent to the model never leaves the machine. Failures are plain messages.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_ai::localmodel {

struct Endpoint {
  std::string host;  // as typed; without brackets for IPv6
  std::uint16_t port = 80;
  std::string path;   // without query and fragment
  bool chat = false;  // chat-completions dialect, else Ollama's generate
  bool operator==(const Endpoint&) const = default;
};

// Checks an address typed by the person; the message says what is wrong, with a hint.
[[nodiscard]] tl::expected<Endpoint, std::string> parse_endpoint(std::string_view address);

// The request's JSON, keys in byte order.
std::string request_body(const Endpoint& endpoint, std::string_view model, std::string_view prompt);

// The body of a raw response (de-chunked when chunked), or the message for a bad one.
[[nodiscard]] tl::expected<std::string, std::string> response_body(std::string_view raw);
[[nodiscard]] tl::expected<std::string, std::string> decode_chunked(std::string_view body);
// The model's text from a response body, untrimmed.
[[nodiscard]] tl::expected<std::string, std::string> reply_text(const Endpoint& endpoint,
                                                                std::string_view body);

struct Limits {
  std::chrono::milliseconds connect{3'000};  // per address
  std::chrono::milliseconds io{60'000};      // per read and per write
};

// One completion: one connection, one request, and the reply read until Content-Length bytes,
// the zero-size chunk, or the close, whichever the reply uses (at most 1,000,000 bytes).
[[nodiscard]] tl::expected<std::string, std::string> complete(const Endpoint& endpoint,
                                                              std::string_view model,
                                                              std::string_view prompt,
                                                              const Limits& limits = {});

}  // namespace fin_ai::localmodel
