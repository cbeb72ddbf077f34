// access.cpp: the token and the request checks.
#include "shell/access.hpp"

#include <array>

#include <fmt/format.h>

#include "fin_core/result.hpp"
#include "os_random.hpp"

namespace marlow_desktop_lib::shell {

// Produces the random token and decides whether a request may proceed. check_access judges Host
// and Origin before the token, so a request naming another host gets Forbidden even with the right
// token, and one that needs no token is allowed without its Authorization being read.
tl::expected<std::string, std::string> make_token() {
  std::array<unsigned char, 32> bytes{};
  MARLOW_TRY(os_random(bytes));
  return to_hex(bytes);
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Mismatches accumulate instead of returning, so a difference at index 0 costs as many rounds
    // as one at the end.
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string own_host(int port) {
  return fmt::format("127.0.0.1:{}", port);
}

std::string own_origin(int port) {
  return fmt::format("http://127.0.0.1:{}", port);
}

Access check_access(const RequestFacts& request, int port, std::string_view token) {
  // A missing or repeated Host is refused even when the first value matches.
  if (request.host_count != 1 || request.host != own_host(port)) return Access::Forbidden;
  if (request.origin && *request.origin != own_origin(port)) return Access::Forbidden;
  if (!request.needs_token) return Access::Allowed;
  if (!request.authorization) return Access::Unauthorized;
  const std::string expected = fmt::format("Bearer {}", token);
  return equal_constant_time(*request.authorization, expected) ? Access::Allowed
                                                               : Access::Unauthorized;
}

}  // namespace marlow_desktop_lib::shell
