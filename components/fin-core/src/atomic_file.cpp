// atomic_file.cpp: the bytes go to a hidden temporary beside the target and are synced; then a
// rename replaces the target, or a link creates it under the first free name. The folder is
// synced last.
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace fin_core {

namespace {

std::atomic<int> fail_step{-1};
std::atomic<int> fail_countdown{0};

// True when the test hook says this occurrence of `step` must fail.
bool injected(FileStep step) {
  if (fail_step.load() != static_cast<int>(step)) return false;
  return fail_countdown.fetch_sub(1) == 1;
}

std::string os_error(int err) {
  return std::strerror(err);
}

std::string random_hex() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return suffix;
}

std::string temp_name(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".tmp-" + random_hex();
}

// Writes all of `bytes` to `fd` and syncs it; 0 or the errno of the step that failed. Large
// contents go in pieces, so each piece is a step the tests can fail.
int fill_and_sync(int fd, std::string_view bytes) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (injected(FileStep::Write)) return EIO;
    const ssize_t n = ::write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  if (injected(FileStep::Fsync)) return EIO;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

void sync_folder(int dir) {
  if (dir >= 0) ::fsync(dir);
}

// A name that stays inside its folder.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void fail_file_step_for_tests(FileStep step, int nth) {
  fail_step.store(nth > 0 ? static_cast<int>(step) : -1);
  fail_countdown.store(nth);
}

tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                             std::string_view bytes) {
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const auto temp = folder / temp_name(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected(os_error(errno));
  if (const int err = fill_and_sync(fd, bytes); err != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  const int renamed =
      injected(FileStep::Rename) ? (errno = EIO, -1) : ::rename(temp.c_str(), target.c_str());
  if (renamed != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  sync_folder(dir.get());
  return {};
}

tl::expected<std::filesystem::path, std::string> write_new(const std::filesystem::path& folder,
                                                           const CandidateName& name,
                                                           std::string_view bytes) {
  std::string candidate = name(1);
  if (!plain_name(candidate)) return tl::unexpected(os_error(EINVAL));
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return tl::unexpected(os_error(errno));

  // Not named after the target, so a long name cannot make the temporary's name too long.
  const std::string temp = ".marlow-" + random_hex() + ".tmp";
  const int fd =
      ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected(os_error(errno));
  int err = fill_and_sync(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  auto fail = [&](int e) -> tl::expected<std::filesystem::path, std::string> {
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return tl::unexpected(os_error(e));
  };
  if (err != 0) return fail(err);

  // A link never replaces what is at its new name, nor follows a link found there.
  for (std::uint64_t n = 2;; ++n) {
    const int linked = injected(FileStep::Link)
                           ? (errno = EIO, -1)
                           : ::linkat(dir.get(), temp.c_str(), dir.get(), candidate.c_str(), 0);
    if (linked == 0) break;
    if (errno != EEXIST) return fail(errno);
    candidate = name(n);
    if (!plain_name(candidate)) return fail(EINVAL);
  }
  if (::unlinkat(dir.get(), temp.c_str(), 0) != 0) {
    err = errno;
    ::unlinkat(dir.get(), candidate.c_str(), 0);
    return fail(err);
  }
  sync_folder(dir.get());
  return folder / candidate;
}

tl::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    const int err = errno;
    if (err != EEXIST) return tl::unexpected(os_error(err));
    struct stat st {};
    if (::stat(built.c_str(), &st) != 0) return tl::unexpected(os_error(errno));
    if (!S_ISDIR(st.st_mode)) return tl::unexpected(os_error(ENOTDIR));
  }
  return {};
}

}  // namespace fin_core
