// fin_scanner/escl.hpp: scanning with a network scanner that speaks eSCL over HTTP or HTTPS.
// The client reads the capabilities, posts one job in a fixed template, fetches the pages one
// by one and turns the scanner's state into scan errors. XML is read with a small tag scanner
// of its own (no entities, no attributes). Everything blocks the caller's thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_scanner/records.hpp"

namespace fin_scanner::escl {

// The largest body read from a scanner; a page past it is a failed read.
inline constexpr std::size_t kMaxBody = 26'214'400;

struct Capabilities {
  std::vector<std::uint32_t> resolutions;  // ascending, no repeats
  // Largest MaxWidth and MaxHeight in 1/300 inch; only when both have a value.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> max_size;
  bool adf = false;
  bool duplex = false;
  bool jpeg = false;
  bool pdf = false;
  bool operator==(const Capabilities&) const = default;
};

// One answer the scanner gave. `body_error` is set when the status came but the body could not
// be read whole (cut off, or over kMaxBody).
struct Response {
  long status = 0;
  std::string body;
  std::optional<std::string> body_error;
  std::optional<std::string> location;  // the "Location" header, as sent
};

// A blocking HTTP client for one scan: no proxy, 5 s to connect, a time-out per whole request,
// the default certificate checks, redirects never followed. Keeps its connection between
// requests. A request that got no answer gives the client library's text.
class Client {
 public:
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  [[nodiscard]] tl::expected<Response, std::string> get(const std::string& url);
  [[nodiscard]] tl::expected<Response, std::string> post_xml(const std::string& url,
                                                             std::string_view body);
  [[nodiscard]] tl::expected<Response, std::string> remove(const std::string& url);

 private:
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend tl::expected<Client, std::string> client(std::uint64_t timeout_seconds);
};

[[nodiscard]] tl::expected<Client, std::string> client(std::uint64_t timeout_seconds);

// How long a scan keeps asking a scanner that answers 503: the job request is sent again every
// `job_retry` while less than `job_budget` has passed since the first; a page is asked again
// every `page_retry` while less than `page_budget` has passed since the last page.
struct Pacing {
  std::chrono::milliseconds job_budget{30'000};
  std::chrono::milliseconds job_retry{1'000};
  std::chrono::milliseconds page_budget{30'000};
  std::chrono::milliseconds page_retry{500};
};

// Scans with the scanner at `base` (scheme, host, port and path; trailing "/" ignored). The
// scanner record's `feeder` and `glass` settle where `Auto` scans from.
[[nodiscard]] ScanResult scan(std::string_view base, const Scanner& scanner,
                              const ScanOptions& options, const Pacing& pacing = {});

// GET base + "/ScannerCapabilities"; anything but a 2xx answer in UTF-8 text gives NoAnswer.
[[nodiscard]] tl::expected<Capabilities, ScanError> get_capabilities(Client& client,
                                                                     std::string_view base);
Capabilities parse_capabilities(std::string_view text);

// The error the ScannerStatus document shows, if any; a failed request shows none.
std::optional<ScanError> status_error(Client& client, std::string_view base);
std::optional<ScanError> status_in(std::string_view text);

// The ScanSettings document for one job; `dpi` is already clamped.
std::string scan_settings(const Capabilities& caps, bool feeder, bool duplex, bool color,
                          std::uint32_t dpi);

// Texts of the elements of local name `name`, in document order, trimmed, empty ones left out.
std::vector<std::string> values(std::string_view doc, std::string_view name);
// Whether an element of that name occurs, prefixed or not; a longer name does not match.
bool has(std::string_view doc, std::string_view name);

// The job's address from the reply's Location (trailing "/" already removed): an absolute one
// must keep the base's scheme, host and port; one starting "/" replaces the base's path; any
// other is appended to the base. None when the location may not be used.
std::optional<std::string> job_url(std::string_view base, std::string_view location);

}  // namespace fin_scanner::escl
