// fin_core/ports/bank_transport.hpp: the channel to the maker's bank proxy, which the desktop
// program implements and hands to every bank operation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_core::ports {

// One reply of the proxy, whatever its status.
struct ProxyReply {
  std::uint16_t status = 0;
  std::string body;  // valid UTF-8: the transport replaces bad sequences
  bool operator==(const ProxyReply&) const = default;
};

class BankTransport {
 public:
  virtual ~BankTransport() = default;
  // Posts `body` as JSON to the proxy's `path` ("/link/token", ...). Any status is a reply; the
  // error is the transport's own message for the user when no reply came.
  [[nodiscard]] virtual tl::expected<ProxyReply, std::string> post(
      std::string_view path, const fin_core::json::Json& body) = 0;
};

}  // namespace fin_core::ports
