// receipt_watch.cpp: the receipts folder and its scans.
#include "fin_app/library/receipt_watch.hpp"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"
#include "import/folder_files.hpp"

namespace fin_app::receipt_watch {

namespace fs = std::filesystem;
using fin_core::json::OrderedJson;

namespace {
// Keeps one watched receipts folder and brings its new files into the vault as receipts. The
// folder record and the fingerprints of files already added are kept in store settings.
// watch_receipts checks and stores a folder, then runs the first scan; scan_receipts reads both
// settings, adds unknown files up to a limit, saves the fingerprints, matches receipts if anything
// was added and last updates the folder record. Files are recognised by content, so renaming one
// does not add it again while its fingerprint is remembered.
constexpr std::size_t kPerScan = 20;
// Bounds the saved fingerprint list. A file whose fingerprint has been dropped counts as new if it
// is still in the folder.
constexpr std::size_t kRemembered = 20'000;
constexpr std::string_view kExtensions[] = {"pdf",  "jpg", "jpeg", "png", "heic",
                                            "heif", "tif", "tiff", "txt"};
}  // namespace

OrderedJson to_json(const ReceiptFolder& f) {
  return OrderedJson{{"path", f.path},
                     {"lastScan", f.last_scan ? OrderedJson(*f.last_scan) : OrderedJson(nullptr)},
                     {"lastAdded", f.last_added},
                     {"lastMatched", f.last_matched}};
}

// lastScan and both counts may be absent, and an absent count reads as 0.
tl::expected<ReceiptFolder, std::string> from_json(const fin_core::json::Json& value) {
  if (!value.is_object())
    return tl::unexpected(std::string("invalid type: expected struct ReceiptFolder"));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, std::initializer_list<std::string_view>{}));
  MARLOW_ASSIGN_OR_RETURN(auto path, r.str("path"));
  MARLOW_ASSIGN_OR_RETURN(auto last, r.opt_str("lastScan"));
  auto added = r.opt_i64("lastAdded");
  auto matched = r.opt_i64("lastMatched");
  // Negative counts are refused before the casts below, where -1 would become
  // 18446744073709551615.
  if (!added || !matched || added->value_or(0) < 0 || matched->value_or(0) < 0)
    return tl::unexpected(std::string("invalid count"));
  return ReceiptFolder{std::move(path), std::move(last),
                       static_cast<std::uint64_t>(added->value_or(0)),
                       static_cast<std::uint64_t>(matched->value_or(0))};
}

OrderedJson to_json(const ReceiptScan& s) {
  return OrderedJson{
      {"added", s.added}, {"matched", s.matched}, {"skipped", s.skipped}, {"more", s.more}};
}

// Gives the first 16 of the 32 SHA-256 bytes as 32 lowercase hex digits. Saved fingerprints are
// compared as text, so a change of length or format would make remembered files look new.
std::string fingerprint(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string out;
  for (int i = 0; i < 16; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

// A missing, empty or unreadable record counts as no folder being watched; only a store failure is
// returned as an error.
Result<std::optional<ReceiptFolder>> receipt_folder(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kFolderSetting)));
  if (!text || text->empty()) return std::optional<ReceiptFolder>{};
  auto value = fin_core::json::parse(*text);
  if (!value) return std::optional<ReceiptFolder>{};
  auto folder = from_json(*value);
  if (!folder) return std::optional<ReceiptFolder>{};
  return std::optional<ReceiptFolder>(std::move(*folder));
}

Result<void> store_folder(App& app, const ReceiptFolder& folder) {
  return from_store(app.db().set_setting(kFolderSetting, fin_core::json::write(to_json(folder))));
}

// Choosing a folder starts a fresh record with no last scan and zero counts, but leaves the
// remembered fingerprints alone, so receipts already added from another folder are not added
// twice.
Result<ReceiptScan> watch_receipts(App& app, std::string_view raw) {
  // Resolved once, as it is chosen; afterwards opened with no link followed.
  const std::string path = fin_core::file_io::resolved(fin_core::text::trim(raw)).string();
  std::error_code ec;
  if (path.empty() || !fs::is_directory(path, ec)) return fail("That folder doesn't exist.");
  MARLOW_ASSIGN_OR_RETURN(auto watched, watch::watched_folders(app));
  if (!watched.empty() && fs::path(watched.front().path) == fs::path(path))
    return fail("That's your statements folder. Use a separate folder for receipts.");
  MARLOW_TRY(store_folder(app, [&] {
    ReceiptFolder f;
    f.path = path;
    return f;
  }()));
  // The folder has to be stored first, because scan_receipts takes it from the setting and not as
  // an argument.
  MARLOW_ASSIGN_OR_RETURN(auto scan, scan_receipts(app));
  if (!scan) return fail("The folder couldn't be read.");
  return std::move(*scan);
}

Result<void> stop_watching_receipts(App& app) {
  return from_store(app.db().set_setting(kFolderSetting, ""));
}

// Has three outcomes: an error, an empty optional when no folder is set or it can't be opened or
// listed, and a scan result, which may have added nothing.
Result<std::optional<ReceiptScan>> scan_receipts(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto folder, receipt_folder(app));
  if (!folder) return std::optional<ReceiptScan>{};
  // The listing, the size check and the reads below all use this one open descriptor. ELOOP is
  // told apart from other failures so that a link is reported and not taken for an absent folder.
  auto dir = fin_core::file_io::open_folder_no_links(folder->path);
  if (!dir && dir.error() == ELOOP) {
    fin_log::warn("receipt_watch",
                  "the receipts folder was not scanned: it is reached through a link");
    return fail(std::string(kReceiptsLink));
  }
  if (!dir) return std::optional<ReceiptScan>{};
  auto listed = folder_files::files_at(dir->get(), folder->path);
  if (!listed) return std::optional<ReceiptScan>{};
  const auto candidates = folder_files::candidates(*listed, kExtensions, 0);

  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(app.db().get_setting(kSeenSetting)));
  std::vector<std::string> seen;
  if (stored && !stored->empty()) {
    const auto value = fin_core::json::parse(*stored);
    const bool reads = value && value->is_array() &&
                       std::ranges::all_of(*value, [](const auto& v) { return v.is_string(); });
    // Read as empty, these would add every receipt again and then lose the list.
    if (!reads) {
      const std::string why =
          "the receipts folder was not scanned: the remembered receipts do not read";
      fin_log::warn("receipt_watch", why);
      return fail(why);
    }
    for (const auto& v : *value) seen.push_back(v.get<std::string>());
  }
  // seen keeps the order of arrival, which the trimming below needs, and known makes lookups
  // quick. A new fingerprint must go into both.
  std::unordered_set<std::string> known(seen.begin(), seen.end());
  ReceiptScan scan;
  // A file passed over is named; the reason goes with it when it is too large, or when it is
  // refused though a plain read would take it (a link, the store under another name).
  const auto skip = [&](const std::string& name, std::string_view why = {}) {
    scan.skipped.push_back(why.empty() ? name : fmt::format("{} ({})", name, why));
  };
  for (const auto& entry : candidates) {
    const auto& path = entry.path;
    const auto name = fin_core::text::valid_utf8(path.filename().string());
    if (entry.link) {
      skip(name, inbox::kLinkFile);
      continue;
    }
    const auto identity = folder_files::identity_at(dir->get(), path);
    // Files that have vanished or are still empty are passed over without being named. They are
    // not remembered, so a later scan looks at them again.
    if (!identity || identity->size == 0) continue;
    // Checking the size first avoids reading an oversized file; the read below still carries the
    // same limit in case the file has grown since.
    if (static_cast<std::uint64_t>(identity->size) > vault::kMaxFileBytes) {
      skip(name, "over 25 MB");
      continue;
    }
    auto file = folder_files::read_file_at(dir->get(), path, vault::kMaxFileBytes);
    if (!file) {
      const bool refused = file.error() == fin_core::file_io::kStoreFile ||
                           file.error() == fin_core::file_io::kNotRegularFile;
      skip(name, refused ? std::string_view(file.error()) : std::string_view());
      continue;
    }
    const auto print = fingerprint(file->bytes);
    if (known.contains(print)) continue;
    // The limit is tested after the known files are passed over, so they don't use it up, and more
    // is set only when another new file is waiting. With 25 new files, one scan adds 20 and sets
    // more, and the next adds the other 5.
    if (scan.added == kPerScan) {
      scan.more = true;
      break;
    }
    // A file that can't be added gets no fingerprint, so the next scan tries it again.
    auto added = vault::add_as(app, name, file->bytes, "Receipt");
    if (!added) {
      skip(name);
      continue;
    }
    ++scan.added;
    known.insert(print);
    seen.push_back(print);
  }
  // Drops the oldest entries from the front: with 20,005 fingerprints the first 5 go.
  if (seen.size() > kRemembered) seen.erase(seen.begin(), seen.end() - kRemembered);
  // Saved before matching, so that an error from match_receipts doesn't make the next scan treat
  // the files just added as new.
  MARLOW_TRY(
      from_store(app.db().set_setting(kSeenSetting, fin_core::json::write(OrderedJson(seen)))));
  if (scan.added > 0) {
    MARLOW_ASSIGN_OR_RETURN(auto matched, receipts::match_receipts(app));
    scan.matched = matched.auto_linked;
  }
  auto record = *folder;
  record.last_scan = fin_core::day::format_day(app.today());
  record.last_added = scan.added;
  record.last_matched = scan.matched;
  MARLOW_TRY(store_folder(app, record));
  return std::optional<ReceiptScan>(std::move(scan));
}

}  // namespace fin_app::receipt_watch
