// scanners.hpp: the desktop's side of scanning: the scanners the commands reach, what a scan
// with one answers, and the desktop's own scanning application.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/library/inbox.hpp"
#include "fin_core/json.hpp"
#include "fin_scanner/ports/scanner.hpp"
#include "shell/shell.hpp"

namespace marlow_desktop_lib {

// What `scan_with_scanner` answers: the documents filed, the pages the scanner delivered, and
// the scanner's message when it stopped early after some pages.
struct ScanResult {
  std::vector<fin_app::inbox::FiledDoc> filed;
  std::uint64_t pages = 0;
  std::optional<std::string> stopped;
};
// {"filed","pages","stopped"}
fin_core::json::OrderedJson to_json(const ScanResult& result);

// The scanners placed in managed state (tests), else the system's.
std::shared_ptr<fin_scanner::ports::Scanner> scanners_of(shell::Shell& app);

namespace scanner_app {

// GNOME's Document Scanner, the one scanning application a Linux desktop commonly has.
inline constexpr std::string_view kProgram = "simple-scan";
inline constexpr std::string_view kName = "Document Scanner";

// Where desktop entries are: $XDG_DATA_HOME (or ~/.local/share), then each of $XDG_DATA_DIRS
// (or /usr/local/share:/usr/share), each followed by "applications".
std::vector<std::filesystem::path> entry_folders();

// The application's name as its desktop entry gives it ("Name=" of the [Desktop Entry] group),
// from the first of the folders that holds its entry; none when no folder does.
std::optional<std::string> installed_name(const std::vector<std::filesystem::path>& folders);

// Starts the application without a shell and without waiting for it, and answers its name, or
// "Couldn't open {name}: {system text}".
tl::expected<std::string, std::string> open();

}  // namespace scanner_app

}  // namespace marlow_desktop_lib
