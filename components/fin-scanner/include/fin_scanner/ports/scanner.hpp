// fin_scanner/ports/scanner.hpp: the scanners as the application reaches them. The desktop
// hands the system's (`fin_scanner::SystemScanners`) to the commands; their tests can hand
// another.
#pragma once
#include <cstdint>
#include <vector>

#include "fin_scanner/records.hpp"

namespace fin_scanner::ports {

class Scanner {
 public:
  virtual ~Scanner() = default;
  // Every scanner the user can pick; blocks for about `wait_ms`; never fails.
  virtual std::vector<fin_scanner::Scanner> list(std::uint64_t wait_ms) = 0;
  // Scans with `scanner`; blocks until the scan ends. Never call it on the window's thread.
  virtual ScanResult scan(const fin_scanner::Scanner& scanner, const ScanOptions& options) = 0;
};

}  // namespace fin_scanner::ports
