// watch.cpp: watched folders, their stored list, and their scans.
#include "fin_app/library/watch.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/import/imported_files.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"
#include "import/folder_files.hpp"

namespace fin_app::watch {

namespace fs = std::filesystem;
using fin_core::json::OrderedJson;
using inbox::FiledDoc;

namespace {
constexpr std::string_view kLogTarget = "watch";
// Caps the files one scan of one folder takes on; files skipped as already known do not count
// towards it.
constexpr std::size_t kPerScan = 20;
constexpr std::string_view kExtensions[] = {"pdf", "jpg",  "jpeg", "png", "heic", "heif",
                                            "tif", "tiff", "ofx",  "qfx", "csv"};
}  // namespace

// A newly added folder starts as "checking", whereas from_json leaves the kind empty when the
// stored entry has none.
WatchedFolder WatchedFolder::made(std::string path) {
  WatchedFolder f;
  f.path = std::move(path);
  f.kind = "checking";
  return f;
}

// These words are what is stored, and mode_from accepts no others, so changing one here alone
// would make saved lists unreadable.
std::string_view mode_text(WatchMode mode) {
  return mode == WatchMode::Move ? "move" : "copy";
}

tl::expected<WatchMode, std::string> mode_from(std::string_view text) {
  if (text == "copy") return WatchMode::Copy;
  if (text == "move") return WatchMode::Move;
  return tl::unexpected(fmt::format("unknown variant `{}`, expected `copy` or `move`", text));
}

OrderedJson to_json(const WatchedFolder& f) {
  OrderedJson out = OrderedJson::object();
  out["path"] = f.path;
  out["mode"] = mode_text(f.mode);
  out["onlyFinancial"] = f.only_financial;
  out["paused"] = f.paused;
  out["account"] = f.account;
  out["kind"] = f.kind;
  out["lastScan"] = f.last_scan ? OrderedJson(*f.last_scan) : OrderedJson(nullptr);
  out["lastFiled"] = f.last_filed;
  return out;
}

// Only the path must be there. Missing values fall back to defaults: financial documents only, not
// paused, empty account and kind, no last scan, zero filed. A value that is present but wrong
// fails the whole entry.
tl::expected<WatchedFolder, std::string> from_json(const fin_core::json::Json& value) {
  if (!value.is_object())
    return tl::unexpected(std::string("invalid type: expected struct WatchedFolder"));
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, std::initializer_list<std::string_view>{}));
  WatchedFolder f;
  MARLOW_ASSIGN_OR_RETURN(auto path, r.str("path"));
  f.path = std::move(path);
  MARLOW_ASSIGN_OR_RETURN(auto mode, r.opt_str("mode"));
  if (mode) {
    MARLOW_ASSIGN_OR_RETURN(auto m, mode_from(*mode));
    f.mode = m;
  }
  MARLOW_ASSIGN_OR_RETURN(auto only, r.opt_bool("onlyFinancial"));
  MARLOW_ASSIGN_OR_RETURN(auto paused, r.opt_bool("paused"));
  MARLOW_ASSIGN_OR_RETURN(auto account, r.opt_str("account"));
  MARLOW_ASSIGN_OR_RETURN(auto kind, r.opt_str("kind"));
  MARLOW_ASSIGN_OR_RETURN(auto last, r.opt_str("lastScan"));
  MARLOW_ASSIGN_OR_RETURN(auto filed, r.opt_i64("lastFiled"));
  // Refused before the cast to unsigned below, where -1 would become 18446744073709551615.
  if (filed && *filed < 0)
    return tl::unexpected(std::string("invalid value for field `lastFiled`"));
  f.only_financial = only.value_or(true);
  f.paused = paused.value_or(false);
  f.account = account.value_or("");
  f.kind = kind.value_or("");
  f.last_scan = std::move(last);
  f.last_filed = static_cast<std::uint64_t>(filed.value_or(0));
  return f;
}

// Each failure becomes a two-item array of name and message. The left_alone mark is not written;
// it serves the logging in scan_watched_folders.
OrderedJson to_json(const WatchScan& scan) {
  OrderedJson filed = OrderedJson::array();
  for (const auto& d : scan.filed) filed.push_back(inbox::to_json(d));
  OrderedJson failed = OrderedJson::array();
  for (const auto& [name, message] : scan.failed)
    failed.push_back(OrderedJson::array({name, message}));
  return OrderedJson{{"path", scan.path},
                     {"filed", std::move(filed)},
                     {"failed", std::move(failed)},
                     {"more", scan.more}};
}

namespace {

// canonical needs the path to exist. For a folder that is gone, the path is tidied as text
// instead, with its links left unresolved.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// A trailing slash yields an empty last part. Dropping it makes "/a/b/" and "/a/b" equal.
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> out;
  for (const auto& part : canonical_or_same(p))
    if (!part.empty()) out.push_back(part);
  return out;
}

}  // namespace

bool same_folder(const fs::path& a, const fs::path& b) {
  return components(a) == components(b);
}

// Compares whole components, so "/usr2" is not inside "/usr", and a folder counts as inside
// itself. The length test comes first because std::equal reads as many parts of the first path as
// the second one has.
bool inside(const fs::path& a, const fs::path& b) {
  const auto ca = components(a);
  const auto cb = components(b);
  return cb.size() <= ca.size() && std::equal(cb.begin(), cb.end(), ca.begin());
}

// Gives the reason a folder may not be watched, or nothing when it may. System folders are refused
// with all they contain, shared ones and the home folder only themselves.
std::optional<std::string> unwatchable(const fs::path& path) {
  // A watched folder's files are filed, and in move mode taken away: never the computer's own.
  static constexpr std::string_view kSystem[] = {"/bin",   "/boot",  "/dev",    "/etc", "/lib",
                                                 "/lib32", "/lib64", "/libx32", "/opt", "/proc",
                                                 "/run",   "/sbin",  "/sys",    "/usr", "/var"};
  // Folders where other programs and people put their files (mount points, temporary files,
  // the home folders): refused themselves, while a folder of one's own inside them is not.
  static constexpr std::string_view kShared[] = {"/home", "/media", "/mnt", "/tmp"};
  // HOME may be unset, and a path must not be built from a null pointer, so both uses below are
  // guarded by has_home.
  const char* home = std::getenv("HOME");
  const bool has_home = home != nullptr && *home != '\0';
  // The root has the single component "/" and an empty path has none, so both are refused. The
  // folder holding the home folder is refused too: with HOME at "/srv/users/me", that is
  // "/srv/users", which the fixed list does not cover.
  if (components(path).size() <= 1 ||
      std::ranges::any_of(kSystem, [&](std::string_view s) { return inside(path, s); }) ||
      std::ranges::any_of(kShared, [&](std::string_view s) { return same_folder(path, s); }) ||
      (has_home && same_folder(path, (canonical_or_same(home) / "..").lexically_normal())))
    return std::string(kSystemFolder);
  if (has_home && same_folder(path, home)) return std::string(kHomeFolder);
  return std::nullopt;
}

namespace {

// The stamp of the entry `name` of the folder `dir` (AT_FDCWD: `path` itself), named `path`.
std::optional<std::string> stamp_at(int dir, const fs::path& path, const std::string& name) {
  struct stat st {};
  // The link itself is examined, not its target, so a link has a stamp of its own. A time before
  // 1970 gives no stamp, as does an entry that cannot be examined.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_mtim.tv_sec < 0)
    return std::nullopt;
  // Path, size and whole seconds, such as "/docs/a.pdf|1200|1700000000". A change in any of the
  // three makes a new stamp, and the file is looked at again.
  return fmt::format("{}|{}|{}", path.string(), st.st_size, st.st_mtim.tv_sec);
}

}  // namespace

std::optional<std::string> stamp_of(const fs::path& path) {
  return stamp_at(AT_FDCWD, path, path.string());
}

namespace {

// The list as stored, or why it does not read.
struct Stored {
  // Empty whenever unreadable is set, so a caller that ignores the reason sees no folders rather
  // than some of them.
  std::vector<WatchedFolder> folders;
  std::optional<std::string> unreadable;
};

// One bad entry fails the whole list. Skipping it would let the next save drop that folder for
// good.
tl::expected<std::vector<WatchedFolder>, std::string> decode_list(const std::string& text) {
  MARLOW_ASSIGN_OR_RETURN(auto value, fin_core::json::parse(text));
  if (!value.is_array()) return tl::unexpected(std::string("invalid type: expected a sequence"));
  std::vector<WatchedFolder> out;
  for (const auto& item : value) {
    MARLOW_ASSIGN_OR_RETURN(auto f, from_json(item));
    out.push_back(std::move(f));
  }
  return out;
}

// The list setting wins; the older single-folder setting is read only while the list is absent or
// empty text. Damaged text is not a failed Result but a Stored with its reason, so each caller can
// choose between showing nothing and refusing to write.
Result<Stored> read_stored(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kFoldersSetting)));
  if (text && !text->empty()) {
    auto list = decode_list(*text);
    if (!list) return Stored{{}, list.error()};
    return Stored{std::move(*list), std::nullopt};
  }
  MARLOW_ASSIGN_OR_RETURN(auto older, from_store(app.db().get_setting(kOlderFolderSetting)));
  if (!older || older->empty()) return Stored{};
  auto value = fin_core::json::parse(*older);
  if (!value) return Stored{{}, value.error()};
  auto one = from_json(*value);
  if (!one) return Stored{{}, one.error()};
  return Stored{{std::move(*one)}, std::nullopt};
}

// The list to change; a list that does not read is never written over.
Result<std::vector<WatchedFolder>> list_to_change(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, read_stored(app));
  if (stored.unreadable) return fail("saved watched folders are unreadable: " + *stored.unreadable);
  return std::move(stored.folders);
}

// Hands back the list that was just saved, so callers can return it without reading the store
// again.
Result<std::vector<WatchedFolder>> stored_as(App& app, std::vector<WatchedFolder> folders) {
  MARLOW_TRY(store_watched(app, folders));
  return folders;
}

}  // namespace

// For display: a list that does not read appears here as empty. Code that goes on to save must use
// list_to_change, which fails instead.
Result<std::vector<WatchedFolder>> watched_folders(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, read_stored(app));
  return std::move(stored.folders);
}

Result<std::optional<WatchedFolder>> watched_folder(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, watched_folders(app));
  if (list.empty()) return std::optional<WatchedFolder>{};
  return std::optional<WatchedFolder>(std::move(list.front()));
}

// An empty list is saved as "[]", which is not empty text, so read_stored does not fall back to
// the older setting after the last folder is removed.
Result<void> store_watched(App& app, const std::vector<WatchedFolder>& folders) {
  OrderedJson list = OrderedJson::array();
  for (const auto& f : folders) list.push_back(to_json(f));
  // The list is written before the older setting is cleared. If this write fails, the older folder
  // is still there to be read; if the clearing fails, the list already takes precedence.
  if (auto r = from_store(app.db().set_setting(kFoldersSetting, fin_core::json::write(list))); !r)
    return r;
  return from_store(app.db().set_setting(kOlderFolderSetting, ""));
}

namespace {

// Why the folder at `path` may not be watched, asked when it is added and again at each scan of
// the folder just opened: the library may have moved around it since.
std::optional<std::string> refusal(const App& app, const std::string& path) {
  std::error_code ec;
  // With the error code form nothing is thrown, so a folder that cannot be examined gets the same
  // message as a missing one.
  if (path.empty() || !fs::is_directory(path, ec)) return std::string("That folder doesn't exist.");
  if (auto refused = unwatchable(path)) return refused;
  // Applies once a library is set, and covers the library folder itself as well as everything
  // below it.
  if (app.library() && inside(path, *app.library()))
    return std::string(
        "That's inside your Marlow folder, where Marlow files things. Use its Inbox instead, which "
        "Marlow already checks.");
  return std::nullopt;
}

// The folder the person names, resolved once, as it is chosen: a link stands for the folder it
// leads to, and the folder is afterwards opened with no link followed.
std::string chosen(std::string_view raw) {
  return fin_core::file_io::resolved(fin_core::text::trim(raw)).string();
}

// Whether the stored folder `watched` watches the chosen folder `path`: the folder it opens to
// with no link followed is that one, or, when it is not there now, it names the same folder. One
// now reached through a link watches nothing.
bool watches(const std::string& watched, const std::string& path) {
  auto dir = fin_core::file_io::open_folder_no_links(watched);
  if (dir) return fin_core::file_io::path_of(dir->get()) == fs::path(path);
  return dir.error() != ELOOP && same_folder(watched, path);
}

}  // namespace

// The folder is checked before the stored list is read, and nothing is saved unless both steps
// succeed. The new entry goes last, which watch_folder depends on.
Result<std::vector<WatchedFolder>> add_watched_folder(App& app, std::string_view raw,
                                                      WatchMode mode, bool only_financial) {
  const auto path = chosen(raw);
  if (auto refused = refusal(app, path)) return fail(std::move(*refused));
  MARLOW_ASSIGN_OR_RETURN(auto list, list_to_change(app));
  // Compares the folders behind the paths, not their text, so another spelling of a watched folder
  // is also caught.
  if (std::ranges::any_of(list, [&](const WatchedFolder& f) { return watches(f.path, path); }))
    return fail("Marlow already watches that folder.");
  auto added = WatchedFolder::made(path);
  added.mode = mode;
  added.only_financial = only_financial;
  list.push_back(std::move(added));
  return stored_as(app, std::move(list));
}

namespace {

// Tells whether a stored folder is the one a person names by `given`: its path as stored, or the
// folder the text leads to, resolved as when a folder is added.
auto named_by(std::string_view given) {
  // The lambda outlives this call, so it owns copies of both strings. The text is resolved once
  // here instead of once per stored folder. Matching the stored path as it stands lets a folder
  // that is gone still be named.
  return [given = std::string(given), path = chosen(given)](const WatchedFolder& f) {
    return f.path == given || f.path == path;
  };
}

}  // namespace

// A path that matches nothing is not an error: the list is saved and returned as it was.
// update_watched_folder, by contrast, fails.
Result<std::vector<WatchedFolder>> remove_watched_folder(App& app, std::string_view path) {
  MARLOW_ASSIGN_OR_RETURN(auto list, list_to_change(app));
  std::erase_if(list, named_by(path));
  return stored_as(app, std::move(list));
}

// Copies only the settings a person can change; the stored path, last scan time and last count
// stay. An empty account clears the stored one, but an empty kind keeps it.
Result<std::vector<WatchedFolder>> update_watched_folder(App& app, const WatchedFolder& given) {
  MARLOW_ASSIGN_OR_RETURN(auto list, list_to_change(app));
  const auto at = std::ranges::find_if(list, named_by(given.path));
  if (at == list.end()) return fail("Marlow doesn't watch that folder.");
  at->mode = given.mode;
  at->only_financial = given.only_financial;
  at->paused = given.paused;
  at->account = fin_core::text::trim(given.account);
  if (!given.kind.empty()) at->kind = given.kind;
  return stored_as(app, std::move(list));
}

// Sets the account and kind of a folder, adding it first if it is not watched. A folder already
// watched keeps its mode and its other settings.
Result<WatchedFolder> watch_folder(App& app, std::string_view raw, std::string_view account,
                                   std::string_view kind) {
  const auto path = chosen(raw);
  MARLOW_ASSIGN_OR_RETURN(auto list, list_to_change(app));
  auto at =
      std::ranges::find_if(list, [&](const WatchedFolder& f) { return watches(f.path, path); });
  WatchedFolder folder;
  if (at != list.end()) {
    folder = *at;
  } else {
    // A new folder starts by copying, with financial documents only. This call reads and saves the
    // list itself, so the list read above is not used again.
    MARLOW_ASSIGN_OR_RETURN(auto added, add_watched_folder(app, path, WatchMode::Copy, true));
    // The new folder was appended, so it is the last one.
    folder = added.back();
  }
  folder.account = fin_core::text::trim(account);
  folder.kind = std::string(kind);
  MARLOW_ASSIGN_OR_RETURN(auto updated, update_watched_folder(app, folder));
  // The update kept the stored kind because the given one was empty. It is copied back so that the
  // returned folder agrees with the store; for one just added that is "checking".
  if (kind.empty()) {
    const auto stored = std::ranges::find(updated, folder.path, &WatchedFolder::path);
    if (stored != updated.end()) folder.kind = stored->kind;
  }
  return folder;
}

Result<void> stop_watching(App& app) {
  // Called only for its failure: a list that does not read must not be replaced by an empty one.
  MARLOW_TRY(list_to_change(app));
  return store_watched(app, {});
}

namespace {

// A remembered list of texts; none when absent or empty, why when it does not read.
tl::expected<std::vector<std::string>, std::string> remembered(const App& app,
                                                               std::string_view key) {
  // Absent memory and damaged memory are kept apart, since scan_one_watched starts afresh on the
  // first and stops on the second.
  auto text = app.db().get_setting(key);
  if (!text) return tl::unexpected(text.error().text());
  if (!*text || (*text)->empty()) return std::vector<std::string>{};
  auto value = fin_core::json::parse(**text);
  if (!value || !value->is_array()) return tl::unexpected(fmt::format("{} does not read", key));
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) return tl::unexpected(fmt::format("{} does not read", key));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// New entries are appended, so the oldest sit at the front: three over the limit drops the first
// three.
void keep_newest(std::vector<std::string>& list) {
  if (list.size() > kRemembered) list.erase(list.begin(), list.end() - kRemembered);
}

std::string last_segment(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Scans one folder through a single open handle. An entry passes the stamp test, then the size and
// content tests, before it is imported or filed. Stamps and content hashes carry over between
// scans, so known files are skipped. Problems with the folder end in an early return that leaves
// this memory unwritten.
WatchScan scan_one_watched(App& app, const WatchedFolder& folder, std::uint64_t settle_seconds) {
  WatchScan scan;
  scan.path = folder.path;
  const auto left_alone = [&](std::string why) {
    scan.failed.push_back({fin_core::text::valid_utf8(folder.path), std::move(why)});
    scan.left_alone = true;
    return scan;
  };
  // Later steps list, read and remove through this handle, so they stay with the folder opened
  // here even if its path comes to lead elsewhere during the scan.
  auto dir = fin_core::file_io::open_folder_no_links(folder.path);
  if (!dir && dir.error() == ELOOP) return left_alone(std::string(kLinkFolder));
  // A folder that is not there (a drive taken away) is only passed over.
  if (!dir) return scan;
  // Asked of the folder that was opened, where it lies now.
  const auto where = fin_core::file_io::path_of(dir->get());
  if (!where) return scan;
  // Checked against where the handle leads, not the stored text, so a folder moved to a refused
  // place is caught.
  if (auto refused = refusal(app, where->string())) return left_alone(std::move(*refused));
  auto listed = folder_files::files_at(dir->get(), folder.path);
  if (!listed) return scan;
  auto seen = remembered(app, kSeenSetting);
  auto stamps = remembered(app, kStampsSetting);
  // A damaged memory would file every file again, and writing it would lose it: do neither.
  if (!seen || !stamps) {
    fin_log::warn(kLogTarget, fmt::format("the folder {} was not scanned: {}", folder.path,
                                          !seen ? seen.error() : stamps.error()));
    return scan;
  }
  // The sets answer lookups and the vectors keep age order for keep_newest. An entry must go into
  // both, or it is lost at the save or repeated in the list.
  std::unordered_set<std::string> seen_set(seen->begin(), seen->end());
  std::unordered_set<std::string> stamp_set(stamps->begin(), stamps->end());
  const auto candidates = folder_files::candidates(*listed, kExtensions, settle_seconds);
  // The insert reports whether the stamp was new, so the saved list gets no duplicates.
  const auto remember_stamp = [&](const std::optional<std::string>& stamp) {
    if (stamp && stamp_set.insert(*stamp).second) stamps->push_back(*stamp);
  };
  std::size_t processed = 0;
  for (const auto& entry : candidates) {
    const auto& path = entry.path;
    const auto stamp = stamp_at(dir->get(), path, path.filename().string());
    // An unchanged file is dismissed here without being opened or hashed. An entry without a stamp
    // goes on and is judged by its content.
    if (stamp && stamp_set.contains(*stamp)) continue;
    if (entry.link) {
      // Named once, by its stamp; what it points at is never read.
      scan.failed.push_back(
          {fin_core::text::valid_utf8(path.filename().string()), std::string(inbox::kLinkFile)});
      remember_stamp(stamp);
      continue;
    }
    // Empty and oversized files are passed over with neither a failure nor a stamp, so they are
    // considered again at the next scan.
    const auto identity = folder_files::identity_at(dir->get(), path);
    if (!identity || identity->size == 0 ||
        static_cast<std::uint64_t>(identity->size) > vault::kMaxFileBytes)
      continue;
    auto file = folder_files::read_file_at(dir->get(), path, vault::kMaxFileBytes);
    // Reported once: the stamp keeps later scans from naming the file again until it changes.
    if (!file && file.error() == fin_core::file_io::kStoreFile) {
      scan.failed.push_back({fin_core::text::valid_utf8(path.filename().string()), file.error()});
      remember_stamp(stamp);
      continue;
    }
    if (!file || file->bytes.empty()) continue;
    const auto hash = folder::file_hash(file->bytes);
    // In copy mode, known content under a new name or time is skipped and its new stamp
    // remembered. In move mode it goes on, because the file may still have to be taken out of the
    // folder.
    if (seen_set.contains(hash) && folder.mode == WatchMode::Copy) {
      remember_stamp(stamp);
      continue;
    }
    // Tested after the skips, so only files needing work count. With 25 new files, 20 are taken
    // on; the 21st sets more and is left unremembered for the next scan.
    if (processed == kPerScan) {
      scan.more = true;
      break;
    }
    const auto name = fin_core::text::valid_utf8(path.filename().string());
    const auto ext = inbox::extension(name);
    // Three outcomes are possible: failure set, filed set, or neither. A CSV without an account,
    // or one already imported, sets neither, so it is not reported and stays in the folder even in
    // move mode.
    std::optional<inbox::Failure> failure;
    std::optional<std::vector<FiledDoc>> filed;
    bool remember = true;
    if (ext == "csv") {
      const auto account = fin_core::text::trim(folder.account);
      if (account.empty()) {
        // Not remembered: it imports once the folder names its account.
        remember = false;
      } else if (!folder::file_already_imported(app, file->bytes)) {
        auto report = statement_import::import_file(app, name, file->bytes, account, folder.kind);
        if (!report) {
          failure = inbox::Failure{name, report.error().text()};
        } else {
          FiledDoc doc;
          doc.original = name;
          doc.name = report->filed_as ? last_segment(*report->filed_as) : name;
          doc.kind = "Bank statement";
          doc.filed_as = report->filed_as;
          doc.imported = std::move(*report);
          filed = std::vector<FiledDoc>{std::move(doc)};
        }
      }
    } else {
      auto outcome = inbox::file_watched_document(app, name, file->bytes, folder.only_financial);
      if (!outcome)
        failure = inbox::Failure{name, outcome.error().text()};
      else
        filed = std::move(*outcome);
    }
    // A failed file is remembered too, so it is not tried at every pass. The hash joins the memory
    // here and not at the earlier tests, so a file held over by the limit is not mistaken for a
    // known one.
    if (remember) {
      if (seen_set.insert(hash).second) seen->push_back(hash);
      remember_stamp(stamp);
    }
    if (failure) {
      // In a folder for financial documents only, a failure on a PDF or picture is not reported,
      // while one on a statement file (ofx, qfx or csv) is.
      if (!folder.only_financial || ext == "ofx" || ext == "qfx" || ext == "csv")
        scan.failed.push_back(std::move(*failure));
    } else if (filed) {
      // One file may give several documents, and it is removed only if each was filed or is a
      // duplicate. Of two, one filed and one neither, the file stays. This is worked out before
      // the documents are moved into the scan below.
      const bool all_safe =
          std::ranges::all_of(*filed, [](const FiledDoc& d) { return d.filed_as || d.duplicate; });
      // Only the very file that was read goes, never a file put there since or a link.
      if (folder.mode == WatchMode::Move && all_safe)
        folder_files::remove_if_same_at(dir->get(), path, file->identity);
      for (auto& d : *filed) scan.filed.push_back(std::move(d));
    }
    ++processed;
  }
  // Trimmed just before saving, so during the scan the lists may run past the limit. A failed save
  // is ignored: the documents are already filed, and the scan still reports them.
  keep_newest(*seen);
  keep_newest(*stamps);
  const auto as_json = [](const std::vector<std::string>& list) {
    return fin_core::json::write(OrderedJson(list));
  };
  (void)app.db().set_setting(kSeenSetting, as_json(*seen));
  (void)app.db().set_setting(kStampsSetting, as_json(*stamps));
  return scan;
}

namespace {

// A paused folder and one that is not there are treated alike: passed over without a report.
bool scannable(const WatchedFolder& f) {
  std::error_code ec;
  return !f.paused && fs::is_directory(f.path, ec);
}

// A path ending in a slash has no file name, so the whole path is used instead.
std::string source_of(const std::string& path) {
  const auto name = fs::path(path).filename().string();
  return fin_core::text::valid_utf8(name.empty() ? path : name);
}

// What each folder left alone was last logged with: a folder left alone pass after pass is
// logged once, until its reason changes or it is scanned again, so that it never pushes the
// filing log's real entries out.
class LeftAlone {
 public:
  // Whether this scan is to be logged, remembering it.
  bool to_log(const WatchScan& scan) {
    const std::lock_guard hold(mutex_);
    // A scan that went through clears the remembered reason, so the same trouble later is logged
    // as new.
    if (!scan.left_alone) {
      said_.erase(scan.path);
      return true;
    }
    // The list cannot be empty here: scan_one_watched adds the reason before it sets left_alone.
    const std::string& why = scan.failed.front().second;
    // try_emplace keeps a reason already there, so the old one can be compared. For passes with
    // reasons A, A, B, the first and third are logged.
    const auto [at, added] = said_.try_emplace(scan.path, why);
    if (!added && at->second == why) return false;
    at->second = why;
    return true;
  }

 private:
  // Guards said_, since passes may ask from different threads.
  std::mutex mutex_;
  std::map<std::string, std::string> said_;
};

// One object shared by all passes and created at first use. It lives in memory only, so after a
// restart a folder still left alone is logged once more.
LeftAlone& left_alone_logged() {
  static LeftAlone said;
  return said;
}

}  // namespace

// Scans each folder that is present and not paused, logs it, and saves the new scan times and
// counts. It returns before any save if the list does not read, so the damaged text stays as it
// is.
std::vector<WatchScan> scan_watched_folders(App& app) {
  auto stored = read_stored(app);
  if (!stored) return {};
  if (stored->unreadable) {
    fin_log::warn(kLogTarget,
                  "the watched folders were not scanned: saved watched folders are unreadable: " +
                      *stored->unreadable);
    return {};
  }
  std::vector<WatchScan> out;
  for (auto& f : stored->folders) {
    // A skipped folder keeps its earlier scan time and count.
    if (!scannable(f)) continue;
    auto scan = scan_one_watched(app, f, 5);
    f.last_scan = filing_log::now(*app.clock());
    // Duplicates are left out: three documents with one duplicate count as two.
    f.last_filed = static_cast<std::uint64_t>(
        std::ranges::count_if(scan.filed, [](const FiledDoc& d) { return !d.duplicate; }));
    // Logged before the scan is moved into the result below, while its lists are still whole.
    if (left_alone_logged().to_log(scan))
      filing_log::log_filing(app, source_of(f.path), scan.filed, scan.failed);
    out.push_back(std::move(scan));
  }
  (void)store_watched(app, stored->folders);
  return out;
}

// Sums the scans into one import report, without writing the filing log or the folders' scan
// times. No result means there was no folder to scan; a report of zeros means folders were scanned
// and nothing came up.
std::optional<folder::FolderReport> scan_watched(App& app) {
  auto list = watched_folders(app);
  if (!list) return std::nullopt;
  std::erase_if(*list, [](const WatchedFolder& f) { return !scannable(f); });
  if (list->empty()) return std::nullopt;
  folder::FolderReport report;
  for (const auto& f : *list) {
    // Asks for no settling time, where the pass in scan_watched_folders asks for five seconds.
    auto scan = scan_one_watched(app, f, 0);
    for (auto& d : scan.filed) {
      ++report.found;
      if (d.duplicate) ++report.already_imported;
      // A document filed without an import adds to found, and to already_imported if it is a
      // duplicate, but brings no import report.
      if (!d.imported) continue;
      // The duplicate test avoids counting one document twice. An import that added 0 and skipped
      // 12 counts as already imported; one that added 3 and skipped 9 goes into the imported list
      // instead.
      if (!d.duplicate && d.imported->added == 0 && d.imported->skipped_duplicates > 0)
        ++report.already_imported;
      if (d.imported->added > 0) report.imported.push_back(std::move(*d.imported));
    }
    // Failures count as found too, including the entry for a folder that was left alone.
    for (auto& [name, message] : scan.failed) {
      ++report.found;
      report.failed.push_back({std::move(name), std::move(message)});
    }
  }
  return report;
}

}  // namespace fin_app::watch
