// note_file.cpp: open, write, close, with nothing that allocates.
#include "note_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marlow_desktop_lib {

// Writes a whole buffer to a file with bare system calls, handing back errno as a plain number;
// `write_note` turns that number into text outside the signal-safe part.
int write_note_raw(const char* path, const char* text, std::size_t length) noexcept {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, text + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since `close` may overwrite errno.
      const int err = errno;
      ::close(fd);
      return err;
    }
    // A write may be short: with 4 of 10 bytes taken, the next starts at offset 4 for 6.
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

tl::expected<void, std::string> write_note(const std::string& path, std::string_view text) {
  if (const int err = write_note_raw(path.c_str(), text.data(), text.size()); err != 0) {
    return tl::unexpected(std::string(std::strerror(err)));
  }
  return {};
}

}  // namespace marlow_desktop_lib
