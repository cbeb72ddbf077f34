// file_io.cpp: the guarded opener, folder listings and the changes of names in an open folder,
// over the calls of file_calls.hpp.
#include "fin_core/file_io.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "file_calls.hpp"
#include "fin_core/result.hpp"

namespace fin_core::file_io {

namespace {

Io<Fd> failure(int error) {
  return tl::unexpected(errno_text(error));
}

// The whole of an open regular file, at most `limit` bytes; `too_large` beyond.
Io<std::string> read_open(const Fd& fd, std::size_t limit, std::string_view too_large) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return tl::unexpected(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(errno_text(EINVAL));
  // The size is checked before reading, so a file already too large costs no read and no memory.
  if (static_cast<std::uint64_t>(st.st_size) > limit) return tl::unexpected(std::string(too_large));
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  // The size seen above may be out of date, so the limit is checked again after each piece. With a
  // limit of 100, a file of 80 bytes that grows to 130 passes the first check and is refused here;
  // at most one piece beyond the limit is ever held.
  MARLOW_TRY(each_piece(fd, [&](std::string_view piece) -> Io<void> {
    out.append(piece);
    if (out.size() > limit) return tl::unexpected(std::string(too_large));  // it grew meanwhile
    return {};
  }));
  return out;
}

Io<Fd> open_regular_at(int dir, const std::string& name) {
  // `open_for_reading_at` would take a whole path if `dir` were AT_FDCWD; this check keeps the
  // callers to a single name in either case.
  if (!single_component(name)) return failure(EINVAL);
  return open_for_reading_at(dir, name);
}

std::filesystem::file_type type_of(mode_t mode) {
  using Type = std::filesystem::file_type;
  if (S_ISREG(mode)) return Type::regular;
  if (S_ISDIR(mode)) return Type::directory;
  if (S_ISLNK(mode)) return Type::symlink;
  if (S_ISFIFO(mode)) return Type::fifo;
  if (S_ISSOCK(mode)) return Type::socket;
  if (S_ISBLK(mode)) return Type::block;
  if (S_ISCHR(mode)) return Type::character;
  return Type::unknown;
}

// The process-wide list that `is_store_file` searches. The pointers are not owned: a guard adds
// itself at the end of its constructor and takes itself out in its destructor, both under `mutex`.
struct Guarded {
  std::mutex mutex;
  std::vector<const StoreGuard*> stores;  // every live guard
};

Guarded& guarded() {
  // Made on first use, so a guard built during static initialization elsewhere still finds a ready
  // list.
  static Guarded g;
  return g;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken, and the source is left at
    // -1 so that its destructor closes nothing. Without the self-check, an object moved to itself
    // would lose its file.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::string errno_text(int error) {
  return std::system_category().message(error);
}

// Reads from the descriptor's current offset to the end and hands over up to 65536 bytes at a
// time. The view points into `buf`, which the next read overwrites, so `take` must copy what it
// wants to keep. An error from `take` ends the reading and is returned.
Io<void> each_piece(const Fd& fd, const std::function<Io<void>(std::string_view)>& take) {
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal that arrives before any byte was read is no failure; the read is simply tried
      // again.
      if (errno == EINTR) continue;
      return tl::unexpected(errno_text(errno));
    }
    if (n == 0) return {};
    MARLOW_TRY(take(std::string_view(buf, static_cast<std::size_t>(n))));
  }
}

// The search set is given with its length of 2, as a plain literal would end at the NUL. A name
// with a NUL inside must fail, because c_str() would hand the system only the part before it:
// "a\0b" would name "a".
bool single_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Io<std::vector<std::string>> entry_names(int dir) {
  // fdopendir takes over the descriptor and closedir closes it, so a copy is used and the caller's
  // `dir` stays open. The copy shares its read position with `dir`, which is why the stream is
  // rewound before the first entry; otherwise a second listing could start at the end.
  const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return tl::unexpected(errno_text(errno));
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    const int error = errno;
    ::close(copy);
    return tl::unexpected(errno_text(error));
  }
  ::rewinddir(stream);
  std::vector<std::string> names;
  int error = 0;
  while (true) {
    // readdir returns null both at the end and on failure. Only an errno cleared before each call
    // tells them apart, and it is saved before closedir can change it.
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  if (error != 0) return tl::unexpected(errno_text(error));
  return names;
}

Io<std::vector<Entry>> entries(int dir) {
  MARLOW_ASSIGN_OR_RETURN(auto names, entry_names(dir));
  std::vector<Entry> out;
  out.reserve(names.size());
  for (auto& name : names) {
    struct stat st {};
    // An entry removed between the listing and this look is left out instead of failing the whole
    // list. Links are reported as links, not as what they point to.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out.push_back({std::move(name), type_of(st.st_mode)});
  }
  return out;
}

Io<std::string> read_at(int dir, const std::string& name) {
  auto fd = open_regular_at(dir, name);
  if (!fd) return tl::unexpected(fd.error());
  // The largest size_t means no limit, so the empty text for a file too large is not reached.
  return read_open(*fd, static_cast<std::size_t>(-1), "");
}

// Answers false for every failure as well as for a difference, so a false does not prove that the
// file is absent. The sizes are compared first, and a file of another length is never read.
bool holds_at(int dir, const std::string& name, std::string_view bytes) {
  auto fd = open_regular_at(dir, name);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != bytes.size())
    return false;
  auto content = read_open(*fd, bytes.size(), "");
  return content && *content == bytes;
}

StoreGuard::StoreGuard(const std::filesystem::path& store) {
  std::error_code ec;
  // Made absolute so that the folder and name do not depend on how the caller wrote the path; if
  // that fails, the path is used as given.
  const auto full = std::filesystem::absolute(store, ec);
  const auto& file = ec ? store : full;
  name_ = file.filename().string();
  const auto parent = file.parent_path();
  // The open descriptor pins the folder itself: `holds` goes on finding the companions there even
  // if the folder is renamed or the working folder changes.
  folder_ = calls::path_only(AT_FDCWD, parent.empty() ? "." : parent.c_str(), calls::Links::follow);
  struct stat st {};
  // The flag 0 follows a link, so the numbers kept are those of the store file and not of a link
  // to it.
  if (folder_.get() >= 0 && single_component(name_) &&
      ::fstatat(folder_.get(), name_.c_str(), &st, 0) == 0) {
    known_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  auto& g = guarded();
  // Registration comes last, when the fields are set, because another thread may ask this guard as
  // soon as the lock is released.
  std::lock_guard lock(g.mutex);
  g.stores.push_back(this);
}

StoreGuard::~StoreGuard() {
  // Taken off the list in the destructor's body, before the members go, so that no search can meet
  // a guard whose folder is already closed.
  auto& g = guarded();
  std::lock_guard lock(g.mutex);
  std::erase(g.stores, this);
}

bool StoreGuard::holds(dev_t device, ino_t inode) const {
  // The store's own numbers were taken at construction and need no system call. Both are compared,
  // since an inode number is unique only within its device.
  if (known_ && device == device_ && inode == inode_) return true;
  if (folder_.get() < 0 || !single_component(name_)) return false;
  // The companions come and go with the engine's work: looked up now, in the store's own folder.
  // A link to one reaches the same file: fstatat follows it.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    struct stat st {};
    if (::fstatat(folder_.get(), (name_ + suffix).c_str(), &st, 0) == 0 && st.st_dev == device &&
        st.st_ino == inode)
      return true;
  }
  return false;
}

// `calls::judge` asks this before a file may be opened for its contents. The lock is held during
// the whole search, so a guard cannot be destroyed while it is being asked; for the same reason
// `holds` must never make or destroy a guard, as the mutex is not recursive.
bool is_store_file(dev_t device, ino_t inode) {
  auto& g = guarded();
  std::lock_guard lock(g.mutex);
  return std::ranges::any_of(g.stores,
                             [&](const StoreGuard* s) { return s->holds(device, inode); });
}

// The file is first opened as a path only: such a descriptor reads nothing, a named pipe does
// not wait on it, and its closing leaves the process's locks alone. Only a regular file that is
// not a store's is then opened, through that descriptor, so that no other file can take its
// place in between.
namespace {

using calls::Links;

// `judged` is held by value, so its path-only descriptor stays open until the second open through
// /proc is done. A refusal passes through with its code unchanged.
tl::expected<Fd, int> reopened(tl::expected<calls::Judged, int> judged, int flags) {
  if (!judged) return tl::unexpected(judged.error());
  Fd fd = calls::reopened(*judged, flags);
  if (fd.get() < 0) return tl::unexpected(errno);
  return fd;
}

tl::expected<Fd, int> opened_for_reading(int dir, const char* name, Links links) {
  // Nothing may be put between the two inner calls: `judge` reads the errno that `path_only` left.
  return reopened(calls::judge(calls::path_only(dir, name, links)), O_RDONLY);
}

Io<Fd> with_text(tl::expected<Fd, int> opened) {
  if (opened) return std::move(*opened);
  return tl::unexpected(opening_text(opened.error()));
}

tl::expected<Fd, int> opened_for_writing(int dir, const char* name, WriteOpen how) {
  const int flags = how == WriteOpen::read_write ? O_RDWR
                    : how == WriteOpen::append   ? O_WRONLY | O_APPEND
                                                 : O_WRONLY | O_TRUNC;
  // A file made between the look and the making is judged on the next round.
  for (int round = 0; round < 3; ++round) {
    Fd path_only = calls::path_only(dir, name, Links::refuse);
    // O_TRUNC takes effect only in the reopening after the judgement, so a file refused here keeps
    // its contents.
    if (path_only.get() >= 0) return reopened(calls::judge(std::move(path_only)), flags);
    if (errno != ENOENT) return tl::unexpected(errno);
    // A new file is no store's; it is made without following a link, a dangling one included.
    Fd made = calls::made_file(dir, name, 0600, how == WriteOpen::read_write);
    if (made.get() >= 0) return made;
    if (errno != EEXIST) return tl::unexpected(errno);
  }
  // Each round found the name free and then taken; the last reason is reported.
  return tl::unexpected(EEXIST);
}

Done done(int error) {
  if (error == 0) return {};
  return tl::unexpected(error);
}

}  // namespace

tl::expected<InFolder, int> open_parent(const std::filesystem::path& path) {
  // A path ending in "/" has an empty last part and is refused, as are "." and "..". Callers then
  // work by name within the open folder, so a later swap of the folder's path does not redirect
  // them.
  const std::string name = path.filename().string();
  if (!single_component(name)) return tl::unexpected(EINVAL);
  // A bare name such as "x.txt" has an empty parent, which stands for the working folder.
  const auto folder = path.parent_path();
  // Opened for reading, so that the folder can be synced after a change of its names.
  Fd dir = calls::folder(AT_FDCWD, folder.empty() ? "." : folder.c_str(), Links::follow);
  if (dir.get() < 0) return tl::unexpected(errno);
  return InFolder{std::move(dir), name};
}

std::string opening_text(int error) {
  // The layer's own codes have their own texts; any other value is taken as an errno.
  if (error == kIsStore) return std::string(kStoreFile);
  if (error == kNotRegular) return std::string(kNotRegularFile);
  if (error == kReplaced) return std::string(kReplacedText);
  return errno_text(error);
}

tl::expected<Fd, int> open_reading(const std::filesystem::path& path) {
  // Links::refuse concerns the last component only. Links among the folders before it are still
  // followed.
  return opened_for_reading(AT_FDCWD, path.c_str(), Links::refuse);
}

Io<Fd> open_for_reading(const std::filesystem::path& path) {
  return with_text(open_reading(path));
}

tl::expected<Fd, int> open_reading_at(int dir, const std::string& name) {
  return opened_for_reading(dir, name.c_str(), Links::refuse);
}

Io<Fd> open_for_reading_at(int dir, const std::string& name) {
  return with_text(open_reading_at(dir, name));
}

Io<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                          std::string_view too_large) {
  auto fd = open_for_reading(path);
  if (!fd) return tl::unexpected(fd.error());
  return read_open(*fd, limit, too_large);
}

Io<std::string> read_all(const Fd& fd, std::size_t limit, std::string_view too_large) {
  return read_open(fd, limit, too_large);
}

tl::expected<Fd, int> open_reading_through_links(const std::filesystem::path& path) {
  // The judgement is made on the file at the end of the link, so a link to a store is refused just
  // as the store is.
  return opened_for_reading(AT_FDCWD, path.c_str(), Links::follow);
}

Io<std::string> read_file_through_links(const std::filesystem::path& path, std::size_t limit,
                                        std::string_view too_large) {
  auto fd = with_text(open_reading_through_links(path));
  if (!fd) return tl::unexpected(fd.error());
  return read_open(*fd, limit, too_large);
}

tl::expected<Fd, int> open_writing(const std::filesystem::path& path, WriteOpen how) {
  return opened_for_writing(AT_FDCWD, path.c_str(), how);
}

Io<Fd> open_for_writing(const std::filesystem::path& path, WriteOpen how) {
  return with_text(open_writing(path, how));
}

tl::expected<Fd, int> open_writing_at(int dir, const std::string& name, WriteOpen how) {
  return opened_for_writing(dir, name.c_str(), how);
}

Done remove_at(int dir, const std::string& name) {
  struct stat st {};
  if (!single_component(name)) return tl::unexpected(EINVAL);
  // The entry is looked at as itself: a link to a folder passes the next test and is removed as a
  // link, while a real folder gives EISDIR.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return tl::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return tl::unexpected(EISDIR);
  return done(calls::removed(dir, name.c_str(), false));
}

// Removes the name only if it still leads to the file open as `file`; another file there gives
// ESTALE. The open descriptor keeps the inode in use, so its number cannot have passed to a new
// file meanwhile.
Done remove_if_still(int dir, const std::string& name, const Fd& file) {
  struct stat open {};
  struct stat there {};
  if (!single_component(name)) return tl::unexpected(EINVAL);
  if (::fstat(file.get(), &open) != 0) return tl::unexpected(errno);
  if (::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return tl::unexpected(errno);
  if (!S_ISREG(there.st_mode) || there.st_dev != open.st_dev || there.st_ino != open.st_ino)
    return tl::unexpected(ESTALE);
  return done(calls::removed(dir, name.c_str(), false));
}

Done remove_folder_at(int dir, const std::string& name) {
  return done(calls::removed(dir, name.c_str(), true));
}

// Empties the folder depth first and then removes it. Each level is opened without following links
// and its children are named relative to it, so a link inside the tree is removed and what it
// points to stays. One descriptor per level is held during the recursion.
Done remove_tree_at(int dir, const std::string& name) {
  struct stat st {};
  if (!single_component(name)) return tl::unexpected(EINVAL);
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return tl::unexpected(errno);
  if (!S_ISDIR(st.st_mode)) return done(calls::removed(dir, name.c_str(), false));
  auto opened = open_below(dir, name, false);
  if (!opened) {
    // Swapped for a link or a file since the look: that goes itself.
    if (opened.error() == ELOOP || opened.error() == ENOTDIR)
      return done(calls::removed(dir, name.c_str(), false));
    return tl::unexpected(opened.error());
  }
  // The names are gathered in full before anything is removed, so the removals cannot disturb the
  // listing. `entry_names` fails with a text and not a number, hence the general EIO.
  auto names = entry_names(opened->get());
  if (!names) return tl::unexpected(EIO);
  for (const auto& child : *names) {
    auto gone = remove_tree_at(opened->get(), child);
    if (!gone && gone.error() != ENOENT) return gone;  // gone meanwhile (a cloud service at work)
  }
  // The system removes only an empty folder, so this comes last; an entry added meanwhile makes it
  // fail with ENOTEMPTY.
  return done(calls::removed(dir, name.c_str(), true));
}

Done rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to,
               bool replace) {
  const int error = calls::renamed(from_dir, from.c_str(), to_dir, to.c_str(), replace);
  // EINVAL can also mean a bad name, so the names are checked before it is read as a file system
  // without the flag. Any other result, success included, is final.
  if (error != EINVAL || replace || !single_component(from) || !single_component(to))
    return done(error);
  // A file system that cannot refuse a taken name in the rename: a hard link never replaces.
  struct stat st {};
  if (::fstatat(from_dir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return tl::unexpected(errno);
  // Only regular files take the way by hard link, as folders cannot be linked.
  if (S_ISREG(st.st_mode)) {
    Fd file = calls::path_only(from_dir, from.c_str(), Links::refuse);
    struct stat now {};
    // The numbers are compared with the earlier look, so that the file linked is the one that was
    // seen under `from`.
    if (file.get() >= 0 && ::fstat(file.get(), &now) == 0 && now.st_ino == st.st_ino &&
        now.st_dev == st.st_dev) {
      // The new name is added before the old one goes, so the file is never without a name. If the
      // removal fails, its error is returned and both names remain. Of the linking errors only
      // EEXIST is final; the rest lead to the plain rename below.
      const int linked = calls::linked(file, to_dir, to.c_str());
      if (linked == 0) return done(calls::removed(from_dir, from.c_str(), false));
      if (linked == EEXIST) return tl::unexpected(EEXIST);
    }
  }
  // Nor hard links (FAT, some network shares): a last look before the rename is all that is left.
  if (::fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return tl::unexpected(EEXIST);
  return done(calls::renamed(from_dir, from.c_str(), to_dir, to.c_str(), true));
}

void restrict_to_owner_at(int dir, const std::string& name) {
  const Fd file = calls::path_only(dir, name.c_str(), Links::refuse);
  struct stat st {};
  // Does its best in silence: a missing file, a failed look or a link is left alone. A path-only
  // descriptor suffices, so a file its owner may not read can still be changed.
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  // Only a file with some right for group or others is touched. 0644 & 077 is 044, so the mode
  // becomes 0644 & 0700 = 0600; a file at 0600 is left as it is.
  if ((st.st_mode & 077) != 0) (void)calls::mode_changed(file, st.st_mode & 0700);
}

Done remove_file(const std::filesystem::path& path) {
  MARLOW_ASSIGN_OR_RETURN(auto parent, open_parent(path));
  return remove_at(parent.dir.get(), parent.name);
}

void keep_private(const std::filesystem::path& path,
                  std::initializer_list<std::string_view> suffixes) {
  auto parent = open_parent(path);
  if (!parent) return;
  // The file is made now, with 0600, so that it never exists with wider rights. One already there
  // makes the making fail and keeps its contents, and the next step narrows its mode. The names
  // with suffixes are only narrowed, not made.
  const int dir = parent->dir.get();
  (void)calls::made_file(dir, parent->name.c_str(), 0600, false);
  restrict_to_owner_at(dir, parent->name);
  for (const auto suffix : suffixes) restrict_to_owner_at(dir, parent->name + std::string(suffix));
}

void restrict_to_owner(const std::filesystem::path& path) {
  if (auto parent = open_parent(path)) restrict_to_owner_at(parent->dir.get(), parent->name);
}

}  // namespace fin_core::file_io
