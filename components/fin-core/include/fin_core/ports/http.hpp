// fin_core/ports/http.hpp: the blocking HTTP client through which the program reaches outside
// services (updates, feedback, usage reports, notices, bank links, cloud AI). Implemented over
// libcurl in fin-net; tests hand in their own.
//
// Whatever implements it keeps these rules: TLS certificates are always verified; only https
// addresses are taken, and plain http only for a loopback host; a POST never follows a
// redirect, a GET only to https; bodies are never logged.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace fin_core::ports {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // sent with a POST only

  // The whole exchange must end within `timeout`; zero means no overall limit, for downloads,
  // which set `stall` instead: the transfer fails when no byte arrives for that long.
  std::chrono::milliseconds timeout{20'000};
  std::chrono::milliseconds stall{0};
  // The most time to connect; zero means the client's own limit (the smaller of 30 s and
  // `timeout`).
  std::chrono::milliseconds connect{0};
  // Bytes of the answer's body taken, kept or streamed; more fails with TooLarge.
  std::uint64_t max_body = 5'000'000;
  // A GET follows at most this many redirects, each to an https address. A POST never does.
  int max_redirects = 0;

  // When set, the body of a 2xx answer is handed over piece by piece instead of being kept,
  // with the announced total; answering false stops the transfer (Stopped). Other answers'
  // bodies are kept as usual.
  std::function<bool(std::string_view piece, std::optional<std::uint64_t> total)> on_piece;
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;  // of the final answer, names in lower case
  std::string body;                 // empty when streamed to `on_piece`
  // Content-Length when the server sent one as a plain decimal number.
  std::optional<std::uint64_t> content_length;

  // The first header of that name (given in lower case), or nullptr.
  const std::string* header(std::string_view lower_name) const {
    for (const auto& h : headers)
      if (h.name == lower_name) return &h.value;
    return nullptr;
  }
};

class HttpError {
 public:
  enum class Kind {
    BadAddress,  // not an address this client opens
    NoAnswer,    // no connection, TLS refused, time-out, broken transfer
    TooLarge,    // the body passed `max_body`
    Stopped,     // `on_piece` answered false
    Setup,       // the client could not be made
  };
  HttpError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  std::string text_;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Any HTTP status is an answer; an error is only what kept one from arriving whole.
  [[nodiscard]] virtual tl::expected<HttpResponse, HttpError> send(const HttpRequest& request) = 0;
};

}  // namespace fin_core::ports
