// fin_app/library/receipt_watch.hpp: the one folder where receipts land; each new receipt file is
// added to the vault once (by fingerprint) and matched. The folder is only read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::receipt_watch {

inline constexpr std::string_view kFolderSetting = "receipt_folder";
inline constexpr std::string_view kSeenSetting = "receipt_folder_seen";

struct ReceiptFolder {
  std::string path;
  std::optional<std::string> last_scan;  // "%Y-%m-%d"
  std::uint64_t last_added = 0;
  std::uint64_t last_matched = 0;
  bool operator==(const ReceiptFolder&) const = default;
};

struct ReceiptScan {
  std::uint64_t added = 0;
  std::uint64_t matched = 0;
  std::vector<std::string> skipped;
  bool more = false;
  bool operator==(const ReceiptScan&) const = default;
};

fin_core::json::OrderedJson to_json(
    const ReceiptFolder& folder);  // {"path","lastScan","lastAdded","lastMatched"}
tl::expected<ReceiptFolder, std::string> from_json(const fin_core::json::Json& value);
fin_core::json::OrderedJson to_json(
    const ReceiptScan& scan);  // {"added","matched","skipped","more"}

// The receipts folder, resolved when it was chosen, now reached through a link: left alone.
inline constexpr std::string_view kReceiptsLink =
    "The receipts folder is now reached through a link, so Marlow leaves it alone. Choose it again "
    "to watch the folder the link leads to.";

// The first 16 bytes of the SHA-256 digest in lower-case hexadecimal.
std::string fingerprint(std::string_view bytes);

// None when absent, empty or unreadable.
Result<std::optional<ReceiptFolder>> receipt_folder(const App& app);
Result<void> store_folder(App& app, const ReceiptFolder& folder);
// Takes the folder the trimmed `path` leads to (fin_core::file_io::resolved) and stores that.
// "That folder doesn't exist.", "That's your statements folder. Use a separate folder for
// receipts.", "The folder couldn't be read."; the first scan's result.
Result<ReceiptScan> watch_receipts(App& app, std::string_view path);
Result<void> stop_watching_receipts(App& app);
// None without a folder or when it can't be listed; kReceiptsLink when a link is on its way.
// Each file passed over is listed in "skipped" by its name, followed by " (over 25 MB)" for a
// file too large, or by why in parentheses for a file Marlow refuses though a plain read would
// take it (a link, the store under another name). Remembered fingerprints that do not read are
// never written over: the scan adds nothing and says why.
Result<std::optional<ReceiptScan>> scan_receipts(App& app);

}  // namespace fin_app::receipt_watch
