// commands/library/scanners.cpp: the Scan screen: the scanners to pick from, scanning with one and
// filing its pages, the camera's pictures filed, the remembered choice, and the desktop's own
// scanning application. A scan runs without the books' lock; only its filing takes it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/scanning.hpp"
#include "fin_scanner/records.hpp"
#include "scanners.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_scanner::Scanner>
    : RecordReader<fin_scanner::Scanner, &fin_scanner::scanner_from_json> {};
template <>
struct ArgReader<fin_scanner::ScanOptions>
    : RecordReader<fin_scanner::ScanOptions, &fin_scanner::options_from_json> {};

namespace commands {

namespace {

using fin_app::App;
using fin_app::inbox::FiledDoc;

// Looks for about three seconds.
std::vector<fin_scanner::Scanner> list_scanners(shell::Shell& shell) {
  return scanners_of(shell)->list(3000);
}

Reply<ScanResult> scan_with_scanner(shell::Shell& shell, const fin_scanner::Scanner& scanner,
                                    const fin_scanner::ScanOptions& options,
                                    std::string_view stamp) {
  const auto books = books_of(shell);
  if (!books) return tl::unexpected(state_not_managed("app", "scan_with_scanner"));
  auto scanned = scanners_of(shell)->scan(scanner, options);  // outside the lock
  if (!scanned) return tl::unexpected(shell::Refusal(scanned.error().text()));
  auto held = books->lock();
  MARLOW_ASSIGN_OR_RETURN(
      auto filed, reply(fin_app::scanning::file_scan(*held, scanned->pages, stamp, "Scanner")));
  // Only a reminder for next time: a failure to store it fails nothing.
  (void)fin_app::scanning::set_scanner_choice(*held,
                                              fin_app::scanning::choice_text(scanner, options));
  return ScanResult{std::move(filed), scanned->pages.size(), std::move(scanned->stopped)};
}

fin_app::Result<std::vector<FiledDoc>> file_scan(App& app,
                                                 std::span<const std::vector<std::uint8_t>> pages,
                                                 std::string_view stamp) {
  std::vector<std::string> bytes;
  bytes.reserve(pages.size());
  for (const auto& page : pages) bytes.emplace_back(page.begin(), page.end());
  return fin_app::scanning::file_scan(app, bytes, stamp, "Camera");
}

}  // namespace

Table scanners() {
  static constexpr Command kRows[] = {
      blocking<&list_scanners>("list_scanners"),
      quick_read<&fin_app::scanning::scanner_choice>("scanner_choice"),
      blocking<&scan_with_scanner>("scan_with_scanner", "scanner", "options", "stamp"),
      blocking<&file_scan>("file_scan", "pages", "stamp"),
      quick<&scanner_app::open>("open_scanner_app"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
