// fin_app/library/watch.hpp: folders outside the library that Marlow watches (a downloads folder, a
// scanner's output folder), and their scans, which file each new document once.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_app/import/folder_import.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::watch {

inline constexpr std::string_view kFoldersSetting = "watched_folders";
inline constexpr std::string_view kOlderFolderSetting = "watched_folder";
inline constexpr std::string_view kSeenSetting = "watched_docs_seen";
inline constexpr std::string_view kStampsSetting = "watched_docs_stamps";
inline constexpr std::size_t kRemembered = 20'000;

enum class WatchMode : std::uint8_t { Copy, Move };

struct WatchedFolder {
  std::string path;
  WatchMode mode = WatchMode::Copy;
  bool only_financial = true;
  bool paused = false;
  std::string account;
  std::string kind;
  std::optional<std::string> last_scan;  // local "%Y-%m-%d %H:%M"
  std::uint64_t last_filed = 0;
  // A new folder: copy, financial only, kind "checking".
  static WatchedFolder made(std::string path);
  bool operator==(const WatchedFolder&) const = default;
};

struct WatchScan {
  std::string path;
  std::vector<inbox::FiledDoc> filed;
  std::vector<inbox::Failure> failed;
  bool more = false;
  // The folder itself was left alone, its one failure saying why (not written to JSON).
  bool left_alone = false;
  bool operator==(const WatchScan&) const = default;
};

std::string_view mode_text(WatchMode mode);  // "copy" or "move"
tl::expected<WatchMode, std::string> mode_from(std::string_view text);
// {"path","mode","onlyFinancial","paused","account","kind","lastScan","lastFiled"}
fin_core::json::OrderedJson to_json(const WatchedFolder& folder);
// Only "path" is required.
tl::expected<WatchedFolder, std::string> from_json(const fin_core::json::Json& value);
fin_core::json::OrderedJson to_json(const WatchScan& scan);  // {"path","filed","failed","more"}

// Canonical paths compared component by component; a path that does not resolve stands for itself.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);
// `a` lies inside `b` (or is it).
bool inside(const std::filesystem::path& a, const std::filesystem::path& b);
inline constexpr std::string_view kSystemFolder =
    "That folder holds the computer's own files. Choose a folder of your documents instead.";
// A watched folder, resolved when it was added, that is now reached through a link (it, or a
// folder on its way, was replaced by one): left alone, never followed.
inline constexpr std::string_view kLinkFolder =
    "That folder is now reached through a link, so Marlow leaves it alone. Add it again to watch "
    "the folder the link leads to.";
inline constexpr std::string_view kHomeFolder =
    "That's your whole home folder. Choose a folder inside it, such as Downloads.";
// Why a folder may not be watched: the root, a folder of the system's own (the programs, their
// settings and libraries, devices and the running system), a folder where other programs and
// people put files (/home, /media, /mnt, /tmp and the folder that holds the home folder, though
// not the folders inside them), or the home folder itself; none for any other.
std::optional<std::string> unwatchable(const std::filesystem::path& path);
// "path|size|seconds since 1970"; none without readable metadata or before 1970.
std::optional<std::string> stamp_of(const std::filesystem::path& path);

// Absent or empty: the older single folder, if any. A stored list that does not read gives
// "saved watched folders are unreadable: {reason}", and nothing writes over it.
Result<std::vector<WatchedFolder>> watched_folders(const App& app);
Result<std::optional<WatchedFolder>> watched_folder(const App& app);
Result<void> store_watched(App& app, const std::vector<WatchedFolder>& folders);
// Takes the folder the trimmed `path` leads to (fin_core::file_io::resolved) and stores that.
// "That folder doesn't exist.", the inside-the-library text, "Marlow already watches that folder."
Result<std::vector<WatchedFolder>> add_watched_folder(App& app, std::string_view path,
                                                      WatchMode mode, bool only_financial);
// Removing and changing find the folder by its path as stored, or by the folder `path` leads to,
// resolved as the add resolves it (through a link, with a trailing "/"). A path watched by none
// is no error for removing; for changing, "Marlow doesn't watch that folder."
Result<std::vector<WatchedFolder>> remove_watched_folder(App& app, std::string_view path);
Result<std::vector<WatchedFolder>> update_watched_folder(App& app, const WatchedFolder& folder);
Result<WatchedFolder> watch_folder(App& app, std::string_view path, std::string_view account,
                                   std::string_view kind);
Result<void> stop_watching(App& app);

// Files the folder's new settled files, at most 20 a scan; never fails.
WatchScan scan_one_watched(App& app, const WatchedFolder& folder, std::uint64_t settle_seconds);
// Every folder not paused that exists, with its last scan noted and its filings logged.
std::vector<WatchScan> scan_watched_folders(App& app);
// Every such folder at once (no settle time), as a folder-import report; none without folders.
std::optional<folder::FolderReport> scan_watched(App& app);

}  // namespace fin_app::watch
