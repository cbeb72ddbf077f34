// atomic_file.cpp: temporary name beside the target, fsync, rename, then fsync of the folder.
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string os_error(int err) { return std::strerror(err); }

std::string temp_name(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  std::string name(".");
  name += target.filename().string();
  name += ".tmp-";
  name += suffix;
  return name;
}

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
  auto fail = [&](int err) -> tl::expected<void, std::string> {
    ::close(fd);
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (injected(FileStep::Write)) return fail(EIO);
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (injected(FileStep::Fsync)) return fail(EIO);
  if (::fsync(fd) != 0) return fail(errno);
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  const int renamed = injected(FileStep::Rename) ? (errno = EIO, -1)
                                                 : ::rename(temp.c_str(), target.c_str());
  if (renamed != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace fin_core
