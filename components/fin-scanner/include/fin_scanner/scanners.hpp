// fin_scanner/scanners.hpp: the two entry points: listing every scanner the user can pick, from
// the network and attached to this computer, and scanning with one, dispatched on its id.
// Both block the calling thread (a listing for about its wait, a scan for minutes).
#pragma once
#include <cstdint>
#include <vector>

#include "fin_scanner/ports/scanner.hpp"
#include "fin_scanner/records.hpp"

namespace fin_scanner {

// Browses the network for `wait_ms` while the attached devices are read again, then merges
// both lists. Never fails; with nothing found the list is empty.
std::vector<Scanner> list_scanners(std::uint64_t wait_ms);

// "escl:" + base URL goes to the network client, "icc:" + device name to SANE (prefixes in
// this letter case); any other id answers Gone.
[[nodiscard]] ScanResult scan(const Scanner& scanner, const ScanOptions& options);

// The attached scanners in their order, then each network scanner whose id is not listed
// yet; sorted stably by the name in full lower case, byte by byte.
std::vector<Scanner> merge_listing(std::vector<Scanner> attached,
                                   const std::vector<Scanner>& network);

// The scanners this computer reaches, through the two entry points above.
class SystemScanners final : public ports::Scanner {
 public:
  std::vector<fin_scanner::Scanner> list(std::uint64_t wait_ms) override;
  ScanResult scan(const fin_scanner::Scanner& scanner, const ScanOptions& options) override;
};

}  // namespace fin_scanner
