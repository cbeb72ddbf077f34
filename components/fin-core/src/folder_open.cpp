// folder_open.cpp: folders opened with no link followed at any step (file_io.hpp).
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "fin_core/file_io.hpp"

namespace fin_core::file_io {

namespace fs = std::filesystem;

namespace {

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Opened failed(int error) {
  return tl::unexpected(error);
}

// The folder `name` of `dir`, made first when `create`.
Opened step(int dir, const std::string& name, bool create) {
  if (create && ::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return failed(errno);
  Fd next(::openat(dir, name.c_str(), kFolder));
  if (next.get() >= 0) return next;
  const int error = errno;
  struct stat st {};
  // Asked to open a link as a folder without following it, the system answers "not a
  // directory" on some kernels and ELOOP on others: one answer for every caller.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return failed(ELOOP);
  return failed(error);
}

}  // namespace

fs::path resolved(const fs::path& path) {
  if (path.empty()) return path;
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  fs::path out = fs::weakly_canonical(full, ec);
  if (ec) out = full.lexically_normal();
  // A trailing "/" on a part that does not exist yet names the same folder.
  while (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

Opened open_folder_no_links(const fs::path& path, bool create) {
  if (!path.is_absolute()) return failed(EINVAL);
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0) return Fd(static_cast<int>(fd));
  const int error = errno;
  if (error == ENOSYS || (create && error == ENOENT)) return open_folder_by_steps(path, create);
  return failed(error);
}

Opened open_folder_by_steps(const fs::path& path, bool create) {
  if (!path.is_absolute()) return failed(EINVAL);
  Fd dir(::open("/", kFolder));
  if (dir.get() < 0) return failed(errno);
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    // ".." of a folder reached without links is its real parent, as the single call has it.
    auto next = name == ".." ? step(dir.get(), name, false) : step(dir.get(), name, create);
    if (!next) return next;
    dir = std::move(*next);
  }
  return dir;
}

Opened open_below(int dir, const fs::path& below, bool create) {
  if (below.is_absolute()) return failed(EINVAL);
  Fd at(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (at.get() < 0) return failed(errno);
  for (const auto& part : below) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (!single_component(name)) return failed(EINVAL);
    auto next = step(at.get(), name, create);
    if (!next) return next;
    at = std::move(*next);
  }
  return at;
}

std::optional<fs::path> path_of(int dir) {
  std::error_code ec;
  auto where = fs::read_symlink("/proc/self/fd/" + std::to_string(dir), ec);
  if (ec || !where.is_absolute()) return std::nullopt;
  return where;
}

}  // namespace fin_core::file_io
