// Whether a process holds a POSIX lock on a file, as another process sees it: what a process
// loses when a descriptor of its own on a file it has locked is closed.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fin_core::testing {

// A forked child asks the kernel, and only the kernel: it holds no lock itself, and its
// descriptor is not the owner's.
inline bool locked_by(const std::filesystem::path& path, pid_t owner) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;  // the whole file
    const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK &&
                      probe.l_pid == owner;
    ::_exit(held ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool locked_by_this_process(const std::filesystem::path& path) {
  return locked_by(path, ::getpid());
}

}  // namespace fin_core::testing
