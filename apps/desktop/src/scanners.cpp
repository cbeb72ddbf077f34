// scanners.cpp: the scanners the commands reach, and the desktop's scanning application.
#include "scanners.hpp"

#include <cstdlib>
#include <sstream>

#include <fmt/format.h>

#include "fin_app/library/inbox.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_scanner/scanners.hpp"
#include "open_target.hpp"

namespace marlow_desktop_lib {

namespace fs = std::filesystem;
using fin_core::json::OrderedJson;

// Turns scan results into JSON, provides the scanner object the commands share, and finds and
// starts the desktop's scanning application. `stopped` is written as null when the scan wasn't cut
// short, so the member is present either way. To open the application, the data folders are
// searched for one of its desktop entries, the entry gives the name to show, and the program is
// then started detached.
OrderedJson to_json(const ScanResult& result) {
  OrderedJson filed = OrderedJson::array();
  for (const auto& doc : result.filed) filed.push_back(fin_app::inbox::to_json(doc));
  return OrderedJson{{"filed", std::move(filed)},
                     {"pages", result.pages},
                     {"stopped", result.stopped ? OrderedJson(*result.stopped) : OrderedJson()}};
}

// A scanner already placed in the state is used as it is; the system's scanners are created only
// on the first request without one.
std::shared_ptr<fin_scanner::ports::Scanner> scanners_of(shell::Shell& app) {
  if (auto placed = app.state().shared<fin_scanner::ports::Scanner>()) return placed;
  app.state().manage<fin_scanner::ports::Scanner>(std::make_shared<fin_scanner::SystemScanners>());
  return app.state().shared<fin_scanner::ports::Scanner>();  // a racing first use keeps the first
}

namespace scanner_app {

namespace {

// The application's entries by the names Debian and upstream give them.
constexpr std::string_view kEntries[] = {"org.gnome.SimpleScan.desktop", "simple-scan.desktop"};

// "Name=" of the entry's [Desktop Entry] group; none when it has none.
std::optional<std::string> entry_name(const fs::path& entry) {
  // Entries are often links (the packaging's, a sandbox's exports).
  const auto text = fin_core::file_io::read_file_through_links(entry, SIZE_MAX, "");
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line;
  bool in_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // Later groups, such as an entry's actions, can have a "Name" of their own, so each group
      // header switches the search on or off.
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group || !line.starts_with("Name")) continue;
    const auto equals = line.find('=');
    // Only blanks may stand between "Name" and the equals sign. "Name = Scanner" passes, since the
    // text between is one space; "Name[de]=" leaves "[de]" and is skipped, as is a longer key such
    // as "NameX".
    if (equals == std::string::npos || fin_core::text::trim(line.substr(4, equals - 4)) != "")
      continue;
    const auto name = fin_core::text::trim(line.substr(equals + 1));
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

std::vector<fs::path> split_folders(const char* list, const char* fallback) {
  // An unset and an empty variable both select the fallback. Relative parts are dropped, so
  // "/a:b:/c" gives /a/applications and /c/applications.
  const std::string text = list != nullptr && *list != '\0' ? list : fallback;
  std::vector<fs::path> out;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ':'))
    if (!part.empty() && part.front() == '/') out.push_back(fs::path(part) / "applications");
  return out;
}

}  // namespace

// The user's own folder comes first, so its entry is found before a system-wide one. A relative
// XDG_DATA_HOME is ignored in favour of HOME.
std::vector<fs::path> entry_folders() {
  std::vector<fs::path> out;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data_home != nullptr && *data_home == '/')
    out.push_back(fs::path(data_home) / "applications");
  else if (home != nullptr && *home == '/')
    out.push_back(fs::path(home) / ".local/share/applications");
  for (auto& folder : split_folders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    out.push_back(std::move(folder));
  return out;
}

std::optional<std::string> installed_name(const std::vector<fs::path>& folders) {
  for (const auto& folder : folders) {
    for (const auto entry : kEntries) {
      std::error_code ec;
      // With the error code overload, a folder that is missing or can't be read counts as having
      // no entry instead of throwing.
      if (!fs::is_regular_file(folder / entry, ec)) continue;
      // The first entry found settles the answer; if it has no readable name, the built-in one is
      // used.
      return entry_name(folder / entry).value_or(std::string(kName));
    }
  }
  return std::nullopt;
}

tl::expected<std::string, std::string> open() {
  const auto name = installed_name(entry_folders());
  if (!name) return tl::unexpected(fmt::format("Couldn't open {}: it isn't installed.", kName));
  // The entry only proves the installation and gives the name; what runs is `kProgram`, not a
  // command read from the entry.
  if (auto started = start_detached({std::string(kProgram)}); !started)
    return tl::unexpected(fmt::format("Couldn't open {}: {}", *name, started.error()));
  return *name;
}

}  // namespace scanner_app

}  // namespace marlow_desktop_lib
