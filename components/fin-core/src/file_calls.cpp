// file_calls.cpp: the system's calls behind file_calls.hpp, each with the flags that make it safe.
#include "file_calls.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace fin_core::file_io::calls {

namespace {

// A name the folder `dir` holds as one of its entries, or any path from the working folder.
bool named_well(int dir, const char* name, bool parent_too = false) {
  // With AT_FDCWD only an empty name is refused. With a real folder descriptor "a/b", "/etc" and
  // "." fail, so the calls below cannot be led out of the folder; ".." passes only where
  // `parent_too` is set.
  if (dir == AT_FDCWD) return name[0] != '\0';
  const std::string_view text(name);
  return single_component(text) || (parent_too && text == "..");
}

// Sets errno as a failed system call would, so callers that read errno after a negative descriptor
// need no second kind of failure.
Fd refused() {
  errno = EINVAL;
  return Fd();
}

int nofollow(Links links) {
  return links == Links::refuse ? O_NOFOLLOW : 0;
}

// "/proc/self/fd/<n>": the very file the descriptor names, whatever is at its path now.
std::string self(const Fd& fd) {
  return "/proc/self/fd/" + std::to_string(fd.get());
}

}  // namespace

Fd path_only(int dir, const char* name, Links links) {
  if (!named_well(dir, name)) return refused();
  return Fd(::openat(dir, name, O_PATH | O_CLOEXEC | nofollow(links)));
}

Fd folder(int dir, const char* name, Links links) {
  if (!named_well(dir, name, true)) return refused();
  return Fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow(links)));
}

Fd folder_no_links(const char* path) {
  if (path[0] != '/') return refused();
  // The zeroed struct matters: openat2 refuses bits it does not know. RESOLVE_NO_SYMLINKS covers
  // every component, where O_NOFOLLOW would cover only the last.
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return Fd(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how)));
}

Fd made_file(int dir, const char* name, mode_t mode, bool read_too) {
  if (!named_well(dir, name)) return refused();
  const int access = read_too ? O_RDWR : O_WRONLY;
  return Fd(::openat(dir, name, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
}

tl::expected<Judged, int> judge(Fd path_only) {
  // errno still belongs to the open that made the argument, so nothing may come before this read.
  if (path_only.get() < 0) return tl::unexpected(errno);
  struct stat st {};
  if (::fstat(path_only.get(), &st) != 0) return tl::unexpected(errno);
  // A link opened as itself is no regular file either, so it ends here with kNotRegular.
  if (!S_ISREG(st.st_mode)) return tl::unexpected(kNotRegular);
  if (is_store_file(st.st_dev, st.st_ino)) return tl::unexpected(kIsStore);
  return Judged(std::move(path_only), st);
}

Fd reopened(const Judged& file, int access) {
  // The mask drops creation flags. Opening through /proc then reaches the judged inode even if its
  // path has since been given to another file.
  const int flags = access & (O_ACCMODE | O_APPEND | O_TRUNC);
  return Fd(::openat(AT_FDCWD, self(file.path_only_).c_str(), flags | O_CLOEXEC | O_NONBLOCK));
}

int made_folder(int dir, const char* name, mode_t mode) {
  if (!named_well(dir, name)) return EINVAL;
  return ::mkdirat(dir, name, mode & 07777) == 0 ? 0 : errno;
}

int removed(int dir, const char* name, bool folder) {
  if (!named_well(dir, name)) return EINVAL;
  return ::unlinkat(dir, name, folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int renamed(int from_dir, const char* from, int to_dir, const char* to, bool replace) {
  if (!named_well(from_dir, from) || !named_well(to_dir, to)) return EINVAL;
  // RENAME_NOREPLACE makes the check and the rename one step. `rename_at` takes the EINVAL of this
  // branch as its cue to try other ways.
  const int done = replace ? ::renameat(from_dir, from, to_dir, to)
                           : ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE);
  if (done == 0) return 0;
  // Systems without the call answer as file systems without the flag do.
  return errno == ENOSYS || errno == EOPNOTSUPP ? EINVAL : errno;
}

int linked(const Fd& file, int dir, const char* name) {
  if (!named_well(dir, name)) return EINVAL;
  // AT_SYMLINK_FOLLOW is needed because the /proc entry is itself a link; without it the call
  // would try to link that entry, not the file.
  return ::linkat(AT_FDCWD, self(file).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int mode_changed(const Fd& file, mode_t mode) {
  // Goes by the /proc path because fchmod refuses a path-only descriptor with EBADF.
  return ::fchmodat(AT_FDCWD, self(file).c_str(), mode & 07777, 0) == 0 ? 0 : errno;
}

}  // namespace fin_core::file_io::calls
