// fin_ai/http_body.hpp: reading an HTTP reply body with a size cap, for the HTTPS transports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_ai::http_body {

// A body that arrives in pieces (as from a transfer library's write callback).
class CappedBody {
 public:
  // Fails at once when the declared length is over the cap.
  CappedBody(std::optional<std::uint64_t> declared_length, std::size_t cap);
  // False once more than `cap` bytes have arrived: stop the transfer.
  bool append(std::string_view piece);
  // The body as text (invalid UTF-8 as U+FFFD), or "the reply was larger than {cap/1000} KB".
  [[nodiscard]] tl::expected<std::string, std::string> take();

 private:
  std::string bytes_;
  std::size_t cap_;
  bool over_ = false;
};

// Reads into `buffer` at most `size` bytes; 0 at the end of the body, or the system's error text.
using Read = std::function<tl::expected<std::size_t, std::string>(char* buffer, std::size_t size)>;

// Reads at most cap + 1 bytes through `read`; over the cap (declared or read) is an error.
[[nodiscard]] tl::expected<std::string, std::string> read_capped(
    const Read& read, std::optional<std::uint64_t> declared_length, std::size_t cap);

}  // namespace fin_ai::http_body
