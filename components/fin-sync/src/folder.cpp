// folder.cpp: listing, writing, reading and removing the files of the shared household folder.
#include "fin_sync/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"

namespace fin_sync::folder {

namespace fs = std::filesystem;

FolderError FolderError::bad_device() {
  return {Kind::InvalidInput, "bad device id"};
}
FolderError FolderError::number_used() {
  return {Kind::AlreadyExists, "file number already used"};
}
FolderError FolderError::not_regular(std::string_view name) {
  return {Kind::Other, fmt::format("{} is not a regular file", name)};
}
FolderError FolderError::too_large(std::string_view name) {
  return {Kind::Other, fmt::format("{} is larger than a household file can be", name)};
}
FolderError FolderError::refused(std::string_view why) {
  return {Kind::Other, std::string(why)};
}
FolderError FolderError::store_file() {
  return {Kind::Other, std::string(fin_core::file_io::kStoreFile)};
}
FolderError FolderError::os(int errno_value) {
  const Kind kind = errno_value == ENOENT   ? Kind::NotFound
                    : errno_value == EEXIST ? Kind::AlreadyExists
                                            : Kind::Other;
  return {kind, std::system_category().message(errno_value)};
}

namespace {

constexpr std::string_view EXTENSION = ".mch";
constexpr std::string_view kSnapPrefix = "snap-";

// Others read what a partner writes, possibly under another user on a share: read and write for
// everyone, less the process's file-creation mask.
constexpr fs::perms SHARED = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::group_write |
                             fs::perms::others_read | fs::perms::others_write;

// The number written as `{:06}` writes it: at least six digits, and a leading zero only as
// padding to six.
std::optional<std::uint64_t> padded_number(std::string_view digits) {
  if (digits.size() < 6) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (digits.size() > 6 && digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The names in a folder; none when it is missing or cannot be listed. Names that are not valid
// UTF-8 never match a name of ours, so they need no separate check.
std::optional<std::vector<std::string>> names_in(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  return names;
}

FolderError from_code(const std::error_code& ec) {
  return FolderError::os(ec.value());
}

Result<void> make_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return tl::unexpected(from_code(ec));
  return {};
}

Result<void> put(const fs::path& target, std::string_view bytes, bool sync) {
  return fin_core::write_file_atomic(target, bytes,
                                     {.replace = true, .sync = sync, .perms = SHARED})
      .map_error(from_code);
}

// Removes `name` under the folder `parent_fd`: a folder with everything in it, anything else
// (a link to a folder included) by itself. Links are never followed. 0 or the errno.
int remove_tree_at(int parent_fd, const char* name) {
  struct stat st {};
  if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent_fd, name, 0) == 0 ? 0 : errno;
  auto opened = fin_core::file_io::open_below(parent_fd, name, false);
  if (!opened) {
    // Swapped for a link or a file since the look: remove that itself.
    if (opened.error() == ELOOP || opened.error() == ENOTDIR)
      return ::unlinkat(parent_fd, name, 0) == 0 ? 0 : errno;
    return opened.error();
  }
  const int fd = opened->release();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  std::vector<std::string> children;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view child = entry->d_name;
    if (child != "." && child != "..") children.emplace_back(child);
  }
  int err = errno;
  for (const auto& child : children) {
    if (err != 0) break;
    err = remove_tree_at(::dirfd(dir), child.c_str());
    if (err == ENOENT) err = 0;  // gone meanwhile (a cloud service at work)
  }
  ::closedir(dir);
  if (err != 0) return err;
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

bool valid_device(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

std::string change_name(std::uint64_t seq) {
  return fmt::format("{:06}{}", seq, EXTENSION);
}
std::string snapshot_name(std::uint64_t seq) {
  return fmt::format("{}{:06}{}", kSnapPrefix, seq, EXTENSION);
}

std::optional<std::uint64_t> change_seq(std::string_view name) {
  if (!name.ends_with(EXTENSION)) return std::nullopt;
  return padded_number(name.substr(0, name.size() - EXTENSION.size()));
}

std::optional<std::uint64_t> snap_seq(std::string_view name) {
  if (!name.starts_with(kSnapPrefix) || !name.ends_with(EXTENSION) ||
      name.size() < kSnapPrefix.size() + EXTENSION.size())
    return std::nullopt;
  return padded_number(
      name.substr(kSnapPrefix.size(), name.size() - kSnapPrefix.size() - EXTENSION.size()));
}

Result<std::string> read_file(const fs::path& path, std::size_t limit, const HeadCheck* head) {
  const std::string name = path.filename().string();
  auto opened = fin_core::file_io::open_reading(path);
  if (!opened) {
    if (opened.error() == fin_core::file_io::kIsStore)
      return tl::unexpected(FolderError::store_file());
    if (opened.error() == ELOOP || opened.error() == fin_core::file_io::kNotRegular)
      return tl::unexpected(FolderError::not_regular(name));
    return tl::unexpected(FolderError::os(opened.error()));
  }
  const auto& fd = *opened;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return tl::unexpected(FolderError::os(errno));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(FolderError::not_regular(name));
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return tl::unexpected(FolderError::too_large(name));
  std::string bytes;
  char buffer[1 << 16];
  // The head alone first, when it decides whether the rest is worth reading.
  const std::size_t first = head != nullptr ? std::min(head->bytes, sizeof buffer) : 0;
  while (bytes.size() < first) {
    const ssize_t n = ::read(fd.get(), buffer, first - bytes.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(FolderError::os(errno));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (head != nullptr && !head->passes(bytes, static_cast<std::uint64_t>(st.st_size)))
    return tl::unexpected(FolderError::refused(head->refusal));
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(FolderError::os(errno));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return tl::unexpected(FolderError::too_large(name));  // it grew
  }
  return bytes;
}

Result<fs::path> Folder::device_dir(std::string_view device) const {
  if (!valid_device(device)) return tl::unexpected(FolderError::bad_device());
  return root_ / "devices" / std::string(device);
}

Result<fs::path> Folder::write(std::string_view device, std::uint64_t seq,
                               std::string_view bytes) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  if (auto made = make_dir(*dir); !made) return tl::unexpected(made.error());
  const auto target = *dir / change_name(seq);
  auto written =
      fin_core::write_file_atomic(target, bytes, {.replace = false, .sync = true, .perms = SHARED});
  if (!written) {
    if (written.error() == std::errc::file_exists)
      return tl::unexpected(FolderError::number_used());
    return tl::unexpected(from_code(written.error()));
  }
  return target;
}

Result<std::string> Folder::read(std::string_view device, std::uint64_t seq,
                                 const HeadCheck* head) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  return read_file(*dir / change_name(seq), kMaxChangeFileBytes, head);
}

Result<std::vector<std::uint64_t>> Folder::seqs(std::string_view device) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  std::vector<std::uint64_t> out;
  for (const auto& name : names_in(*dir).value_or(std::vector<std::string>{}))
    if (const auto seq = change_seq(name)) out.push_back(*seq);
  std::sort(out.begin(), out.end());
  return out;
}

Result<std::uint64_t> Folder::remove_upto(std::string_view device, std::uint64_t upto) const {
  auto listed = seqs(device);
  if (!listed) return tl::unexpected(listed.error());
  std::uint64_t removed = 0;
  for (const auto seq : *listed) {
    if (seq > upto) break;
    auto dir = device_dir(device);
    if (!dir) return tl::unexpected(dir.error());
    std::error_code ec;
    if (!fs::remove(*dir / change_name(seq), ec) && ec) return tl::unexpected(from_code(ec));
    ++removed;
  }
  return removed;
}

Result<void> Folder::write_snapshot(std::string_view device, std::uint64_t seq,
                                    std::string_view bytes) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  if (auto made = make_dir(*dir); !made) return made;
  if (auto written = put(*dir / snapshot_name(seq), bytes, true); !written) return written;
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (ec) return tl::unexpected(from_code(ec));
  std::vector<fs::path> older;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return tl::unexpected(from_code(ec));
    const auto n = snap_seq(it->path().filename().string());
    if (n && *n < seq) older.push_back(it->path());
  }
  for (const auto& path : older)
    if (!fs::remove(path, ec) && ec) return tl::unexpected(from_code(ec));
  return {};
}

Result<std::optional<std::uint64_t>> Folder::latest_snapshot_seq(std::string_view device) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  std::optional<std::uint64_t> latest;
  for (const auto& name : names_in(*dir).value_or(std::vector<std::string>{}))
    if (const auto n = snap_seq(name); n && (!latest || *n > *latest)) latest = n;
  return latest;
}

Result<std::string> Folder::read_snapshot(std::string_view device, std::uint64_t seq,
                                          const HeadCheck* head) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  return read_file(*dir / snapshot_name(seq), kMaxChangeFileBytes, head);
}

std::optional<FileStamp> Folder::stamp(std::string_view device, std::uint64_t seq,
                                       bool snapshot) const {
  auto dir = device_dir(device);
  if (!dir) return std::nullopt;
  const fs::path path = *dir / (snapshot ? snapshot_name(seq) : change_name(seq));
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return FileStamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                   ns(st.st_mtim), ns(st.st_ctim)};
}

Result<std::optional<Snapshot>> Folder::latest_snapshot(std::string_view device) const {
  auto latest = latest_snapshot_seq(device);
  if (!latest) return tl::unexpected(latest.error());
  if (!*latest) return std::optional<Snapshot>{};
  auto bytes = read_snapshot(device, **latest);
  if (!bytes) return tl::unexpected(bytes.error());
  return std::optional<Snapshot>(Snapshot{**latest, std::move(*bytes)});
}

Result<void> Folder::write_named(std::string_view device, std::string_view name,
                                 std::string_view bytes) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  if (auto made = make_dir(*dir); !made) return made;
  return put(*dir / std::string(name), bytes, false);
}

Result<std::string> Folder::read_named(std::string_view device, std::string_view name) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  return read_file(*dir / std::string(name), kMaxPairingFileBytes);
}

std::vector<std::string> Folder::devices() const {
  std::vector<std::string> out;
  const auto dir = root_ / "devices";
  for (auto& name : names_in(dir).value_or(std::vector<std::string>{})) {
    std::error_code ec;
    if (valid_device(name) && fs::is_directory(dir / name, ec)) out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool Folder::has_device(std::string_view device) const {
  auto dir = device_dir(device);
  std::error_code ec;
  return dir && fs::is_directory(*dir, ec);
}

Result<bool> Folder::remove_device(std::string_view device) const {
  if (!valid_device(device)) return tl::unexpected(FolderError::bad_device());
  const auto devices = root_ / "devices";
  const auto dir = fin_core::file_io::open_directory(devices);
  if (!dir) {
    if (dir.error() == ENOENT) return false;
    return tl::unexpected(FolderError::os(dir.error()));
  }
  const std::string name(device);
  const int err = remove_tree_at(dir->get(), name.c_str());
  if (err == ENOENT) return false;
  if (err != 0) return tl::unexpected(FolderError::os(err));
  ::fsync(dir->get());
  return true;
}

Result<void> Folder::write_invite(std::string_view bytes) const {
  return put(root_ / std::string(kInviteFile), bytes, true);
}

Result<void> Folder::remove_invite() const {
  if (::unlink((root_ / std::string(kInviteFile)).c_str()) != 0)
    return tl::unexpected(FolderError::os(errno));
  return {};
}

}  // namespace fin_sync::folder
