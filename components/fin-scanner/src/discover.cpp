// discover.cpp: the sweep over a browser, merging announcements and the base URL.
#include "fin_scanner/discover.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <thread>

#include "fin_core/text.hpp"

namespace fin_scanner::discover {

namespace {

// Turns raw announcements into the list of scanners offered to the user. network_scanners opens a
// browser and hands it to browse, which gathers announcements until the deadline; scanners_from
// then merges repeats and builds each id with base_url. host_for is called earlier, while a
// service is being resolved, and decides whether it is kept at all.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The size test is strict, so ".local" with nothing before it does not count.
bool ends_with_local(std::string_view name) {
  constexpr std::string_view local = ".local";
  return name.size() > local.size() &&
         fin_core::text::iequals_ascii(name.substr(name.size() - local.size()), local);
}

}  // namespace

std::optional<std::string> host_for(const std::vector<std::string>& addresses,
                                    std::string_view host_name) {
  std::optional<std::uint32_t> lowest;
  for (const auto& text : addresses) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) continue;
    const std::uint32_t value = ntohl(a.s_addr);
    if (!lowest || value < *lowest) lowest = value;
  }
  if (lowest) {
    in_addr a{};
    a.s_addr = htonl(*lowest);
    char buf[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &a, buf, sizeof buf) != nullptr) return std::string(buf);
  }
  while (!host_name.empty() && host_name.back() == '.') host_name.remove_suffix(1);
  const bool plain = std::all_of(host_name.begin(), host_name.end(),
                                 [](char c) { return ascii_alnum(c) || c == '-' || c == '.'; });
  if (plain && ends_with_local(host_name)) return std::string(host_name);
  return std::nullopt;
}

std::string base_url(const Announcement& a) {
  const std::string_view scheme = a.tls ? "https" : "http";
  std::string url = std::string(scheme) + "://";
  url += a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
  // Port 443 on a plain HTTP service is still written out, since the default follows the scheme.
  if (a.port != (a.tls ? 443 : 80)) url += ":" + std::to_string(a.port);
  std::string_view path = "eSCL";
  // One character outside the set discards the whole path for "eSCL". An empty `rs`, or just "/",
  // passes and gives a URL without a path.
  if (a.rs && std::all_of(a.rs->begin(), a.rs->end(), [](char c) {
        return ascii_alnum(c) || c == '.' || c == '_' || c == '~' || c == '/' || c == '-';
      }))
    path = *a.rs;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (!path.empty()) url += "/" + std::string(path);
  return url;
}

std::vector<Scanner> scanners_from(const std::vector<Announcement>& announcements) {
  // Points into `announcements`, which must stay unchanged until the scanners are built.
  std::map<std::string, const Announcement*> kept;
  for (const auto& a : announcements) {
    const std::string key = a.uuid ? fin_core::text::to_lower(*a.uuid) : a.host + "|" + a.name;
    auto [at, inserted] = kept.emplace(key, &a);
    // A kept HTTPS entry gives way to whatever comes later under its key; a plain one stays. So
    // HTTPS then HTTP and HTTP then HTTPS both end with HTTP.
    if (!inserted && at->second->tls) at->second = &a;
  }
  std::vector<Scanner> out;
  for (const auto& [key, a] : kept) {
    const std::string is = a->is ? fin_core::text::to_lower(*a->is) : std::string();
    Scanner s;
    s.id = std::string(kEsclPrefix) + base_url(*a);
    s.name = a->ty && !fin_core::text::trim_view(*a->ty).empty() ? *a->ty : a->name;
    s.connection = "Network";
    s.feeder = contains(is, "adf") || contains(is, "feeder");
    s.duplex = s.feeder && (a->duplex == "T" || a->duplex == "t");
    // A service that does not list its sources is taken to have a glass; "adf" alone gives a
    // feeder and no glass.
    s.glass = is.empty() || contains(is, "platen");
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<Scanner> browse(Browser& browser, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<Announcement> seen;
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& a : browser.take()) seen.push_back(std::move(a));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return scanners_from(seen);
}

std::vector<Scanner> network_scanners(std::uint64_t wait_ms) {
  const auto browser = avahi_browser();
  if (!browser) return {};
  // Capped at a day so that neither the signed milliseconds nor the deadline computed from them
  // can overflow.
  const auto capped = std::min<std::uint64_t>(wait_ms, 24ull * 3600 * 1000);
  return browse(*browser, std::chrono::milliseconds(capped));
}

}  // namespace fin_scanner::discover
