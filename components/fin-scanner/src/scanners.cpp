// scanners.cpp: listing and dispatch.
#include "fin_scanner/scanners.hpp"

#include <algorithm>
#include <chrono>

#include "fin_core/text.hpp"
#include "fin_scanner/discover.hpp"
#include "fin_scanner/escl.hpp"
#include "fin_scanner/sane.hpp"

namespace fin_scanner {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// How long a listing waits, past the network wait, for the attached devices to be read again;
// the SANE thread may be busy with a page. Past it the list read last is used.
constexpr auto kAttachedWait = std::chrono::seconds(5);

}  // namespace

std::vector<Scanner> merge_listing(std::vector<Scanner> attached,
                                   const std::vector<Scanner>& network) {
  std::vector<Scanner> all = std::move(attached);
  for (const auto& s : network)
    if (std::none_of(all.begin(), all.end(), [&](const Scanner& o) { return o.id == s.id; }))
      all.push_back(s);
  std::vector<std::pair<std::string, Scanner>> keyed;
  keyed.reserve(all.size());
  for (auto& s : all) keyed.emplace_back(fin_core::text::to_lower(s.name), std::move(s));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Scanner> out;
  out.reserve(keyed.size());
  for (auto& [key, s] : keyed) out.push_back(std::move(s));
  return out;
}

std::vector<Scanner> list_scanners(std::uint64_t wait_ms) {
  const auto attached = sane::refresh();
  const auto network = discover::network_scanners(wait_ms);
  attached.wait_for(kAttachedWait);
  return merge_listing(sane::found(), network);
}

ScanResult scan(const Scanner& scanner, const ScanOptions& options) {
  const std::string_view id = scanner.id;
  if (starts_with(id, kEsclPrefix))
    return escl::scan(id.substr(kEsclPrefix.size()), scanner, options);
  if (starts_with(id, kIccPrefix)) return sane::scan(id.substr(kIccPrefix.size()), options);
  return tl::unexpected(ScanError::gone());
}

std::vector<fin_scanner::Scanner> SystemScanners::list(std::uint64_t wait_ms) {
  return list_scanners(wait_ms);
}

ScanResult SystemScanners::scan(const fin_scanner::Scanner& scanner, const ScanOptions& options) {
  return fin_scanner::scan(scanner, options);
}

}  // namespace fin_scanner
