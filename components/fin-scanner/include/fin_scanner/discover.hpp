// fin_scanner/discover.hpp: finding eSCL scanners on the local network by DNS-SD. A browser
// collects resolved services of "_uscan._tcp" and "_uscans._tcp" for a fixed time; repeats of
// one scanner are merged and each scanner becomes one `Scanner` whose id carries its base URL.
// What a service announces is outside input: the resource path and host are only used when
// they cannot lead a request elsewhere.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_scanner/records.hpp"

namespace fin_scanner::discover {

// One resolved service.
struct Announcement {
  std::string name;  // the service's instance name
  std::string host;  // an IPv4 address in dotted decimal, or a host name (see host_for)
  std::optional<std::string> rs;      // TXT "rs": the resource path
  std::optional<std::string> ty;      // TXT "ty": the model name
  std::optional<std::string> uuid;    // TXT "uuid", else "UUID"
  std::optional<std::string> is;      // TXT "is": the input sources
  std::optional<std::string> duplex;  // TXT "duplex"
  std::uint16_t port = 0;
  bool tls = false;  // announced as "_uscans._tcp": eSCL over HTTPS
};

// A DNS-SD browser of both eSCL service types, running on a thread of its own.
class Browser {
 public:
  virtual ~Browser() = default;
  // The services resolved since the last call, in arrival order. Never blocks.
  virtual std::vector<Announcement> take() = 0;
};

// Browses through the avahi daemon; none when no daemon answers. Stops when destroyed.
std::unique_ptr<Browser> avahi_browser();

// Sweeps `browser` every 50 ms until `wait` has passed, then merges what it announced.
std::vector<Scanner> browse(Browser& browser, std::chrono::milliseconds wait);

// The scanners announced on the network within `wait_ms`; empty, at once, without a daemon.
std::vector<Scanner> network_scanners(std::uint64_t wait_ms);

// One scanner per distinct uuid (lower-cased), or per host and name when there is none; a
// plain-HTTP announcement wins over an HTTPS one of the same scanner. Ordered by that key.
std::vector<Scanner> scanners_from(const std::vector<Announcement>& announcements);

// scheme://host[:port][/path]: https for TLS, the port left out when it is the scheme's
// default, IPv6 hosts in brackets; the path is `rs` without its outer "/", or "eSCL" when
// there is none or it holds anything but ASCII letters, digits and "._~/-".
std::string base_url(const Announcement& a);

// The host to reach a service at: the numerically lowest IPv4 address among `addresses`; else
// `host_name` without its trailing dots when that is a name under ".local" of letters, digits,
// "-" and "."; else none (the service is not used).
std::optional<std::string> host_for(const std::vector<std::string>& addresses,
                                    std::string_view host_name);

}  // namespace fin_scanner::discover
