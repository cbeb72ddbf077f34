// files.cpp: renames and syncs for the store's own file moves.
#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace fin_db::detail {
namespace {

// Zero outside tests. fail_renames_for_tests sets it, and each rename_durably call that finds it
// above zero uses up one.
std::atomic<int> failing_renames{0};

std::error_code sync_path(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {errno, std::system_category()};
  std::error_code ec;
  // errno is saved before the close below, which could overwrite it.
  if (::fsync(fd) != 0) ec = {errno, std::system_category()};
  ::close(fd);
  return ec;
}

}  // namespace

void make_private(const std::filesystem::path& path) {
  // O_EXCL makes this create a new file or do nothing, so an existing store is neither opened nor
  // emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path file = path.native() + suffix;
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is skipped like a missing file.
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // The mask keeps the owner's bits as they are: 0644 becomes 0600 and 0755 becomes 0700.
    if ((info.st_mode & 077) != 0) (void)::chmod(file.c_str(), info.st_mode & 0700);
  }
}

std::error_code sync_file(const std::filesystem::path& path) {
  return sync_path(path, O_RDONLY);
}

std::error_code rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Tested before anything is touched, so an injected failure leaves both names as they were.
  if (failing_renames.load() > 0) {
    --failing_renames;
    return std::make_error_code(std::errc::operation_not_permitted);
  }
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return ec;
  // A bare file name has no parent path; its folder is the current one.
  const auto folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
  // The rename is done; a folder that cannot be synced does not undo it.
  (void)sync_path(folder, O_RDONLY | O_DIRECTORY);
  return {};
}

// Sets the count and does not add to it, so 0 turns the failures off.
void fail_renames_for_tests(int count) {
  failing_renames.store(count);
}

}  // namespace fin_db::detail
