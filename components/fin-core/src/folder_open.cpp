// folder_open.cpp: folders opened with no link followed at any step (file_io.hpp).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "file_calls.hpp"
#include "fin_core/file_io.hpp"

namespace fin_core::file_io {

namespace fs = std::filesystem;

namespace {

using calls::Links;

Opened failed(int error) {
  return tl::unexpected(error);
}

// The folder `name` of `dir`, made first when `create`.
Opened step(int dir, const std::string& name, bool create, mode_t mode) {
  if (create) {
    const int made = calls::made_folder(dir, name.c_str(), mode);
    if (made != 0 && made != EEXIST) return failed(made);
  }
  Fd next = calls::folder(dir, name.c_str(), Links::refuse);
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

Opened open_folder_no_links(const fs::path& path, bool create, mode_t mode) {
  if (!path.is_absolute()) return failed(EINVAL);
  Fd fd = calls::folder_no_links(path.c_str());
  if (fd.get() >= 0) return fd;
  const int error = errno;
  if (error == ENOSYS || (create && error == ENOENT))
    return open_folder_by_steps(path, create, mode);
  return failed(error);
}

Opened open_folder_by_steps(const fs::path& path, bool create, mode_t mode) {
  if (!path.is_absolute()) return failed(EINVAL);
  Fd dir = calls::folder(AT_FDCWD, "/", Links::refuse);
  if (dir.get() < 0) return failed(errno);
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    // ".." of a folder reached without links is its real parent, as the single call has it.
    auto next = step(dir.get(), name, create && name != "..", mode);
    if (!next) return next;
    dir = std::move(*next);
  }
  return dir;
}

Opened open_below(int dir, const fs::path& below, bool create, mode_t mode) {
  if (below.is_absolute()) return failed(EINVAL);
  Fd at(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (at.get() < 0) return failed(errno);
  for (const auto& part : below) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (!single_component(name)) return failed(EINVAL);
    auto next = step(at.get(), name, create, mode);
    if (!next) return next;
    at = std::move(*next);
  }
  return at;
}

Opened open_chosen_folder(const fs::path& path, bool create, mode_t mode) {
  return open_folder_no_links(resolved(path), create, mode);
}

std::optional<fs::path> path_of(int dir) {
  std::error_code ec;
  auto where = fs::read_symlink("/proc/self/fd/" + std::to_string(dir), ec);
  if (ec || !where.is_absolute()) return std::nullopt;
  return where;
}

}  // namespace fin_core::file_io
