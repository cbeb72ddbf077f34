// access.hpp: who may talk to the shell's HTTP server.
//
// The server listens on 127.0.0.1 only. A request must name exactly that address and the port
// in `Host`, and, when it carries an `Origin`, come from the page's own origin: otherwise 403
// (a page of another site, or a name rebound to the loopback address). The commands and the
// event stream also need the random token of this run as `Authorization: Bearer <token>`:
// otherwise 401 (another local user, or a page that does not know the token).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::shell {

// 64 lower-case hexadecimal digits of 32 random bytes; the error is the random source's.
[[nodiscard]] tl::expected<std::string, std::string> make_token();

// Compares in time that depends only on the lengths, never on where the texts differ.
bool equal_constant_time(std::string_view a, std::string_view b);

enum class Access { Allowed, Unauthorized, Forbidden };

struct RequestFacts {
  std::size_t host_count = 0;  // how many Host headers came
  std::string_view host;       // the first
  std::optional<std::string_view> origin;
  std::optional<std::string_view> authorization;
  bool needs_token = false;  // commands and events
};

// The decision for one request to the server at `port` with `token`.
Access check_access(const RequestFacts& request, int port, std::string_view token);

// "127.0.0.1:<port>" and "http://127.0.0.1:<port>".
std::string own_host(int port);
std::string own_origin(int port);

}  // namespace marlow_desktop_lib::shell
