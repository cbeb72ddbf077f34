// file_io.cpp: POSIX calls behind file_io.hpp.
#include "fin_core/file_io.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace fin_core::file_io {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(errno_text(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return tl::unexpected(std::string(too_large));  // it grew meanwhile
  }
  return out;
}

Io<Fd> open_regular_at(int dir, const std::string& name) {
  if (!single_component(name)) return failure(EINVAL);
  Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return failure(errno);
  return fd;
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

bool single_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Io<Fd> open_folder(const std::filesystem::path& root, const std::filesystem::path& folder,
                   bool create) {
  if (folder.is_absolute()) return failure(EINVAL);
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return tl::unexpected(ec.message());
  }
  // The root is the user's choice and may itself be a link; below it nothing is followed.
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failure(errno);
  for (const auto& part : folder) {
    const std::string name = part.string();
    if (!single_component(name)) return failure(EINVAL);
    if (create && ::mkdirat(dir.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
      return failure(errno);
    Fd next(::openat(dir.get(), name.c_str(), kOpenFolder));
    if (next.get() < 0) return failure(errno);
    dir = std::move(next);
  }
  return dir;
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

Io<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                          std::string_view too_large) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return tl::unexpected(errno_text(errno));
  return read_open(fd, limit, too_large);
}

}  // namespace fin_core::file_io
