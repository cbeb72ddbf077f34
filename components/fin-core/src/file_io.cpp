// file_io.cpp: POSIX calls behind file_io.hpp.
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
  if (static_cast<std::uint64_t>(st.st_size) > limit) return tl::unexpected(std::string(too_large));
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  MARLOW_TRY(each_piece(fd, [&](std::string_view piece) -> Io<void> {
    out.append(piece);
    if (out.size() > limit) return tl::unexpected(std::string(too_large));  // it grew meanwhile
    return {};
  }));
  return out;
}

Io<Fd> open_regular_at(int dir, const std::string& name) {
  if (!single_component(name)) return failure(EINVAL);
  return open_for_reading_at(dir, name);
}

struct Guarded {
  std::mutex mutex;
  std::vector<const StoreGuard*> stores;  // every live guard
};

Guarded& guarded() {
  static Guarded g;
  return g;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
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

Io<void> each_piece(const Fd& fd, const std::function<Io<void>(std::string_view)>& take) {
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(errno_text(errno));
    }
    if (n == 0) return {};
    MARLOW_TRY(take(std::string_view(buf, static_cast<std::size_t>(n))));
  }
}

bool single_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Io<std::vector<std::string>> entry_names(int dir) {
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

Io<std::string> read_at(int dir, const std::string& name) {
  auto fd = open_regular_at(dir, name);
  if (!fd) return tl::unexpected(fd.error());
  return read_open(*fd, static_cast<std::size_t>(-1), "");
}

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
  const auto full = std::filesystem::absolute(store, ec);
  const auto& file = ec ? store : full;
  name_ = file.filename().string();
  const auto parent = file.parent_path();
  folder_ = Fd(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (folder_.get() >= 0 && single_component(name_) &&
      ::fstatat(folder_.get(), name_.c_str(), &st, 0) == 0) {
    known_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  auto& g = guarded();
  std::lock_guard lock(g.mutex);
  g.stores.push_back(this);
}

StoreGuard::~StoreGuard() {
  auto& g = guarded();
  std::lock_guard lock(g.mutex);
  std::erase(g.stores, this);
}

bool StoreGuard::holds(dev_t device, ino_t inode) const {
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

constexpr int kPathOnly = O_PATH | O_NOFOLLOW | O_CLOEXEC;

tl::expected<Fd, int> judged(Fd path_only) {
  if (path_only.get() < 0) return tl::unexpected(errno);
  struct stat st {};
  if (::fstat(path_only.get(), &st) != 0) return tl::unexpected(errno);
  if (!S_ISREG(st.st_mode)) return tl::unexpected(kNotRegular);
  if (is_store_file(st.st_dev, st.st_ino)) return tl::unexpected(kIsStore);
  return path_only;
}

tl::expected<Fd, int> reopened(tl::expected<Fd, int> path_only, int flags) {
  if (!path_only) return tl::unexpected(path_only.error());
  const std::string self = "/proc/self/fd/" + std::to_string(path_only->get());
  Fd fd(::open(self.c_str(), flags | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return tl::unexpected(errno);
  return fd;
}

tl::expected<Fd, int> reopen_for_reading(Fd path_only) {
  return reopened(judged(std::move(path_only)), O_RDONLY);
}

Io<Fd> with_text(tl::expected<Fd, int> opened) {
  if (opened) return std::move(*opened);
  return tl::unexpected(opening_text(opened.error()));
}

}  // namespace

std::string opening_text(int error) {
  if (error == kIsStore) return std::string(kStoreFile);
  if (error == kNotRegular) return std::string(kNotRegularFile);
  return errno_text(error);
}

tl::expected<Fd, int> open_reading(const std::filesystem::path& path) {
  return reopen_for_reading(Fd(::open(path.c_str(), kPathOnly)));
}

Io<Fd> open_for_reading(const std::filesystem::path& path) {
  return with_text(open_reading(path));
}

Io<Fd> open_for_reading_at(int dir, const std::string& name) {
  return with_text(reopen_for_reading(Fd(::openat(dir, name.c_str(), kPathOnly))));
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
  return reopen_for_reading(Fd(::open(path.c_str(), O_PATH | O_CLOEXEC)));
}

Io<std::string> read_file_through_links(const std::filesystem::path& path, std::size_t limit,
                                        std::string_view too_large) {
  auto fd = with_text(open_reading_through_links(path));
  if (!fd) return tl::unexpected(fd.error());
  return read_open(*fd, limit, too_large);
}

tl::expected<Fd, int> open_writing(const std::filesystem::path& path, WriteOpen how) {
  const int flags = how == WriteOpen::read_write ? O_RDWR
                    : how == WriteOpen::append   ? O_WRONLY | O_APPEND
                                                 : O_WRONLY | O_TRUNC;
  // A file made between the look and the making is judged on the next round.
  for (int round = 0; round < 3; ++round) {
    Fd path_only(::open(path.c_str(), kPathOnly));
    if (path_only.get() >= 0) return reopened(judged(std::move(path_only)), flags);
    if (errno != ENOENT) return tl::unexpected(errno);
    // A new file is no store's; O_EXCL follows no link, a dangling one included.
    Fd made(
        ::open(path.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.get() >= 0) return made;
    if (errno != EEXIST) return tl::unexpected(errno);
  }
  return tl::unexpected(EEXIST);
}

Io<Fd> open_for_writing(const std::filesystem::path& path, WriteOpen how) {
  return with_text(open_writing(path, how));
}

tl::expected<Fd, int> open_directory(const std::filesystem::path& path) {
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return tl::unexpected(errno);
  return dir;
}

}  // namespace fin_core::file_io
