// os_random.cpp: getrandom(2) with its interruptions and short reads handled.
#include "os_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace marlow_desktop_lib {

// Asks getrandom for the bytes still missing until the span is full, and spells bytes as
// hexadecimal text. An empty span succeeds without a system call.
tl::expected<void, std::string> os_random(std::span<unsigned char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      // The interrupted call wrote nothing, so `done` stands and the same request is repeated.
      if (errno == EINTR) continue;
      return tl::unexpected(std::string(std::strerror(errno)));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string to_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // High half first: 0x3f gives digits[3], then digits[15], so "3f".
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0f]);
  }
  return text;
}

}  // namespace marlow_desktop_lib
