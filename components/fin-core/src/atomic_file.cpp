// atomic_file.cpp: temporary name beside the target, fsync, rename, then fsync of the folder.
#include "fin_core/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

std::error_code os_error(int err) {
  return {err, std::system_category()};
}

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

bool exists_here(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Gives `temp` the name `target` unless something already has it; errno on failure.
int rename_no_replace(const std::filesystem::path& temp, const std::filesystem::path& target) {
  int r = injected(FileStep::NoReplaceRename)
              ? (errno = EINVAL, -1)
              : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (r == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No such rename on this file system: a hard link never replaces either.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // Nor hard links (FAT, some network shares): only this program writes the name, so a last
  // look before the rename is all that is left.
  if (exists_here(target)) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

void fail_file_step_for_tests(FileStep step, int nth) {
  fail_step.store(nth > 0 ? static_cast<int>(step) : -1);
  fail_countdown.store(nth);
}

tl::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& target,
                                                      std::string_view bytes,
                                                      const AtomicWrite& how) {
  if (!how.replace && exists_here(target)) return tl::unexpected(os_error(EEXIST));
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const auto temp = folder / temp_name(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(how.perms) & 07777);
  if (fd < 0) return tl::unexpected(os_error(errno));
  auto fail = [&](int err) -> tl::expected<void, std::error_code> {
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
  if (how.sync) {
    if (injected(FileStep::Fsync)) return fail(EIO);
    if (::fsync(fd) != 0) return fail(errno);
  }
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (how.replace && ::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  int err = 0;
  if (injected(FileStep::Rename))
    err = EIO;
  else if (how.replace)
    err = ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  else
    err = rename_no_replace(temp, target);
  if (err != 0) {
    ::unlink(temp.c_str());
    return tl::unexpected(os_error(err));
  }
  if (how.sync) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return {};
}

tl::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                             std::string_view bytes) {
  return write_file_atomic(target, bytes, AtomicWrite{}).map_error([](const std::error_code& e) {
    return e.message();
  });
}

}  // namespace fin_core
