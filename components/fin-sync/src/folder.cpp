// folder.cpp: listing, writing, reading and removing the files of the shared household folder.
#include "fin_sync/folder.hpp"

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
#include "fin_core/result.hpp"

namespace fin_sync::folder {

namespace fs = std::filesystem;

// Stores the household's files in a folder that several devices share: the invite at the root, and
// under "devices" a folder per device with its numbered change files, its snapshots and its named
// files. A device id is checked before it becomes part of a path; the folder is then opened, and
// files are read, written and removed by name relative to that open folder. The numbers live in
// the file names, so listing means parsing names and passing over those that don't fit. Reads of
// files all end in read_opened, which holds them to a size limit and can judge a file by its head.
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
// Only a missing file and a taken name get kinds of their own, which lets callers tell them from
// other failures; the rest keep just the system's message.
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
  // Each number has exactly one accepted spelling, the one change_name writes: "000042" is 42 and
  // "1234567" is itself, while "42" and "0000042" are refused.
  if (digits.size() < 6) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (digits.size() > 6 && digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits alone may still be too large for 64 bits; from_chars reports that and the name counts
  // as no number.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace io = fin_core::file_io;

// The names in an open folder; none when it cannot be listed. Names that are not valid UTF-8
// never match a name of ours, so they need no separate check.
std::optional<std::vector<std::string>> names_in(const io::Opened& dir) {
  // A folder that can't be opened and one that can't be listed both give none, which the listing
  // methods below treat as empty.
  if (!dir) return std::nullopt;
  auto names = io::entry_names(dir->get());
  if (!names) return std::nullopt;
  return std::move(*names);
}

FolderError from_code(const std::error_code& ec) {
  return FolderError::os(ec.value());
}

// A folder of the shared folder where its path leads now: the household's own folder, and a
// device's, where a link to a folder counts as the folder.
Result<io::Fd> open_shared(const fs::path& path, bool create) {
  auto opened = io::open_chosen_folder(path, create);
  if (!opened) return tl::unexpected(FolderError::os(opened.error()));
  return std::move(*opened);
}

// Replaces a file of the same name, unlike Folder::write, where a taken name is an error.
Result<void> put(int dir, std::string_view name, std::string_view bytes, bool sync) {
  return fin_core::write_file_at(dir, name, bytes, {.replace = true, .sync = sync, .perms = SHARED})
      .map_error(from_code);
}

}  // namespace

bool valid_device(std::string_view text) {
  // One to 32 lowercase hex digits. With no slash or dot possible, an id can't name a place
  // outside the devices folder; uppercase is refused, so one id has one spelling.
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// Six is the least width, not the most: 42 gives 000042.mch and 1234567 gives 1234567.mch.
std::string change_name(std::uint64_t seq) {
  return fmt::format("{:06}{}", seq, EXTENSION);
}
std::string snapshot_name(std::uint64_t seq) {
  return fmt::format("{}{:06}{}", kSnapPrefix, seq, EXTENSION);
}

std::optional<std::uint64_t> change_seq(std::string_view name) {
  // A snapshot's name ends the same way but keeps its "snap-" here, which isn't digits, so it is
  // never listed as a change file.
  if (!name.ends_with(EXTENSION)) return std::nullopt;
  return padded_number(name.substr(0, name.size() - EXTENSION.size()));
}

std::optional<std::uint64_t> snap_seq(std::string_view name) {
  // The length is checked so that the subtraction below can't wrap around. For snap-000042.mch it
  // leaves 15 - 5 - 4 = 6 digits.
  if (!name.starts_with(kSnapPrefix) || !name.ends_with(EXTENSION) ||
      name.size() < kSnapPrefix.size() + EXTENSION.size())
    return std::nullopt;
  return padded_number(
      name.substr(kSnapPrefix.size(), name.size() - kSnapPrefix.size() - EXTENSION.size()));
}

namespace {

// Takes the result of opening, so that files opened by path and by folder share the same checks.
// The order matters: type and size first, then the head, then the rest.
Result<std::string> read_opened(tl::expected<io::Fd, int> opened, const std::string& name,
                                std::size_t limit, const HeadCheck* head) {
  if (!opened) {
    if (opened.error() == io::kIsStore) return tl::unexpected(FolderError::store_file());
    // ELOOP is how an open that doesn't follow links reports one, so a link reads as "not a
    // regular file".
    if (opened.error() == ELOOP || opened.error() == io::kNotRegular)
      return tl::unexpected(FolderError::not_regular(name));
    return tl::unexpected(FolderError::os(opened.error()));
  }
  const auto& fd = *opened;
  struct stat st {};
  // Asked of the open descriptor, not the name, so the answer is about the very file read below
  // even if the name is given to another meanwhile.
  if (::fstat(fd.get(), &st) != 0) return tl::unexpected(FolderError::os(errno));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(FolderError::not_regular(name));
  // Refused before anything is read, and before the reserve below takes memory for the stated
  // size.
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return tl::unexpected(FolderError::too_large(name));
  std::string bytes;
  char buffer[1 << 16];
  // The head alone first, when it decides whether the rest is worth reading.
  const std::size_t first = head != nullptr ? std::min(head->bytes, sizeof buffer) : 0;
  // A read may return fewer bytes than asked for, hence the loop. A file shorter than the head
  // ends it early, and the check then sees just the bytes there are.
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
  // The head stays in the buffer and the descriptor stands right after it, so the loop below
  // carries on without reading anything twice.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(FolderError::os(errno));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The size above was only true at that moment. Checking after each block keeps a growing file
    // to at most one 64 KiB block over the limit in memory.
    if (bytes.size() > limit) return tl::unexpected(FolderError::too_large(name));  // it grew
  }
  return bytes;
}

// The file `name` of the open folder, judged as it is opened; a link is never followed.
Result<std::string> read_at(int dir, const std::string& name, std::size_t limit,
                            const HeadCheck* head) {
  return read_opened(io::open_reading_at(dir, name), name, limit, head);
}

}  // namespace

Result<std::string> read_file(const fs::path& path, std::size_t limit, const HeadCheck* head) {
  return read_opened(io::open_reading(path), path.filename().string(), limit, head);
}

Result<fs::path> Folder::device_dir(std::string_view device) const {
  if (!valid_device(device)) return tl::unexpected(FolderError::bad_device());
  return root_ / "devices" / std::string(device);
}

// The id is checked by device_dir before anything is opened or created, so a bad id leaves no
// folder behind.
Result<io::Fd> Folder::open_device(std::string_view device, bool create) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, device_dir(device));
  return open_shared(dir, create);
}

Result<fs::path> Folder::write(std::string_view device, std::uint64_t seq,
                               std::string_view bytes) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, true));
  const std::string name = change_name(seq);
  // Without replace, a number once used keeps its contents: a second write under it fails as
  // number_used instead of changing a file partners may have read.
  auto written = fin_core::write_file_at(dir.get(), name, bytes,
                                         {.replace = false, .sync = true, .perms = SHARED});
  if (!written) {
    if (written.error() == std::errc::file_exists)
      return tl::unexpected(FolderError::number_used());
    return tl::unexpected(from_code(written.error()));
  }
  // The dereference can't fail here: open_device has already put the same id through device_dir.
  return *device_dir(device) / name;
}

Result<std::string> Folder::read(std::string_view device, std::uint64_t seq,
                                 const HeadCheck* head) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, false));
  return read_at(dir.get(), change_name(seq), kMaxChangeFileBytes, head);
}

// Only a bad device id is an error. A device whose folder is missing or can't be listed has no
// files, so callers get an empty list.
Result<std::vector<std::uint64_t>> Folder::seqs(std::string_view device) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  std::vector<std::uint64_t> out;
  for (const auto& name :
       names_in(io::open_chosen_folder(*dir)).value_or(std::vector<std::string>{}))
    if (const auto seq = change_seq(name)) out.push_back(*seq);
  // Ascending order is part of the result: remove_upto stops at the first number past its bound.
  std::sort(out.begin(), out.end());
  return out;
}

// With files 3, 4 and 7, a bound of 5 removes 3 and 4 and answers 2. A failure partway returns the
// error, and the files already removed stay removed.
Result<std::uint64_t> Folder::remove_upto(std::string_view device, std::uint64_t upto) const {
  auto listed = seqs(device);
  if (!listed) return tl::unexpected(listed.error());
  std::uint64_t removed = 0;
  for (const auto seq : *listed) {
    if (seq > upto) break;
    MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, false));
    // A file that went away since the listing is no failure, and it still counts as removed.
    if (auto gone = io::remove_at(dir.get(), change_name(seq)); !gone && gone.error() != ENOENT)
      return tl::unexpected(FolderError::os(gone.error()));
    ++removed;
  }
  return removed;
}

Result<void> Folder::write_snapshot(std::string_view device, std::uint64_t seq,
                                    std::string_view bytes) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, true));
  // The new snapshot is written and synced before any older one goes; the other way round, an
  // interruption could leave the device with no snapshot at all.
  MARLOW_TRY(put(dir.get(), snapshot_name(seq), bytes, true));
  auto names = io::entry_names(dir.get());
  if (!names) return tl::unexpected(FolderError::refused(names.error()));
  for (const auto& name : *names) {
    const auto n = snap_seq(name);
    // Change files and other names give no number and stay, as do the snapshot just written and
    // any with a higher number.
    if (!n || *n >= seq) continue;
    if (auto gone = io::remove_at(dir.get(), name); !gone && gone.error() != ENOENT)
      return tl::unexpected(FolderError::os(gone.error()));
  }
  return {};
}

// The highest number wins, whatever order the names come in; none when the device has no snapshot
// or its folder can't be listed.
Result<std::optional<std::uint64_t>> Folder::latest_snapshot_seq(std::string_view device) const {
  auto dir = device_dir(device);
  if (!dir) return tl::unexpected(dir.error());
  std::optional<std::uint64_t> latest;
  for (const auto& name :
       names_in(io::open_chosen_folder(*dir)).value_or(std::vector<std::string>{}))
    if (const auto n = snap_seq(name); n && (!latest || *n > *latest)) latest = n;
  return latest;
}

Result<std::string> Folder::read_snapshot(std::string_view device, std::uint64_t seq,
                                          const HeadCheck* head) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, false));
  return read_at(dir.get(), snapshot_name(seq), kMaxChangeFileBytes, head);
}

std::optional<FileStamp> Folder::stamp(std::string_view device, std::uint64_t seq,
                                       bool snapshot) const {
  const auto dir = open_device(device, false);
  if (!dir) return std::nullopt;
  const std::string name = snapshot ? snapshot_name(seq) : change_name(seq);
  struct stat st {};
  // Links are not followed, in keeping with read_at: a link is described as itself, not as the
  // file it points to.
  if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  // Size, inode and both times together tell a changed or replaced file from the same one. The
  // change time helps where a program sets the modification time back. Times are in nanoseconds: 2
  // s and 5 ns give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                   ns(st.st_mtim), ns(st.st_ctim)};
}

Result<std::optional<Snapshot>> Folder::latest_snapshot(std::string_view device) const {
  auto latest = latest_snapshot_seq(device);
  if (!latest) return tl::unexpected(latest.error());
  // Having no snapshot is a success holding none, distinct from an error. A snapshot removed
  // between the listing and the read below comes back as NotFound.
  if (!*latest) return std::optional<Snapshot>{};
  auto bytes = read_snapshot(device, **latest);
  if (!bytes) return tl::unexpected(bytes.error());
  return std::optional<Snapshot>(Snapshot{**latest, std::move(*bytes)});
}

Result<void> Folder::write_named(std::string_view device, std::string_view name,
                                 std::string_view bytes) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, true));
  // Written without sync, unlike change files, snapshots and the invite, so a crash soon after may
  // lose it.
  return put(dir.get(), name, bytes, false);
}

Result<std::string> Folder::read_named(std::string_view device, std::string_view name) const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_device(device, false));
  // Named files have a limit of their own in place of the change files' one, and no head check.
  return read_at(dir.get(), std::string(name), kMaxPairingFileBytes, nullptr);
}

// Answers an empty list when the devices folder is missing or unreadable, so an empty result
// doesn't prove that there are no devices.
std::vector<std::string> Folder::devices() const {
  std::vector<std::string> out;
  const auto dir = io::open_chosen_folder(root_ / "devices");
  if (!dir) return out;
  for (auto& name : names_in(dir).value_or(std::vector<std::string>{})) {
    struct stat st {};
    // A link to a folder counts as one.
    if (valid_device(name) && ::fstatat(dir->get(), name.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode))
      out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// False for a bad id and for a folder that can't be opened, as well as for one that isn't there.
bool Folder::has_device(std::string_view device) const {
  return open_device(device, false).has_value();
}

Result<bool> Folder::remove_device(std::string_view device) const {
  // Checked here because this method doesn't go through device_dir, and the id is about to name a
  // whole tree to remove.
  if (!valid_device(device)) return tl::unexpected(FolderError::bad_device());
  const auto dir = io::open_chosen_folder(root_ / "devices");
  if (!dir) {
    if (dir.error() == ENOENT) return false;
    return tl::unexpected(FolderError::os(dir.error()));
  }
  auto gone = io::remove_tree_at(dir->get(), std::string(device));
  // Nothing to remove answers false rather than an error, whether the device's folder or, above,
  // the whole devices folder is missing. True means this call removed it.
  if (!gone && gone.error() == ENOENT) return false;
  if (!gone) return tl::unexpected(FolderError::os(gone.error()));
  ::fsync(dir->get());
  return true;
}

Result<void> Folder::write_invite(std::string_view bytes) const {
  // The household's folder is not created here: if it is missing, say because a share isn't
  // mounted, the write fails instead of making a new folder in its place.
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_shared(root_, false));
  return put(dir.get(), kInviteFile, bytes, true);
}

Result<void> Folder::remove_invite() const {
  MARLOW_ASSIGN_OR_RETURN(const auto dir, open_shared(root_, false));
  // A missing invite is reported as NotFound, unlike the removals above, which let a file already
  // gone pass.
  if (auto gone = io::remove_at(dir.get(), std::string(kInviteFile)); !gone)
    return tl::unexpected(FolderError::os(gone.error()));
  return {};
}

}  // namespace fin_sync::folder
