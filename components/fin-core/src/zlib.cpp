// zlib.cpp: bounded inflate and one-shot deflate over zlib.
#include "fin_core/zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace fin_core::zlib {

std::optional<std::string> inflate_at_most(std::string_view zlib, std::size_t limit,
                                           bool* too_long) {
  if (too_long != nullptr) *too_long = false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  // Room for a text many times the stream (up to a GiB), so a large one is not copied each time
  // it outgrows its room; room never written is never touched.
  constexpr std::size_t kRoomPerByte = 32;
  constexpr std::size_t kMostRoom = std::size_t{1} << 30;
  const std::size_t stream = zlib.size();
  out.reserve(std::min(
      {limit, kMostRoom, stream < kMostRoom / kRoomPerByte ? stream * kRoomPerByte : kMostRoom}));
  std::string buffer(64 * 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlib.data()));
  std::size_t in_left = zlib.size();
  bool ok = false;
  while (true) {
    if (z.avail_in == 0 && in_left > 0) {
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
      in_left -= z.avail_in;
    }
    // Never more than limit + 1 bytes: one byte past the limit tells that the stream is too long.
    const auto give = static_cast<uInt>(std::min(buffer.size(), limit + 1 - out.size()));
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = give;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    const std::size_t produced = give - z.avail_out;
    out.append(buffer.data(), produced);
    if (out.size() > limit) {
      if (too_long != nullptr) *too_long = true;
      break;
    }
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (produced == 0 && z.avail_in == 0 && in_left == 0) break;  // the stream ends early
  }
  inflateEnd(&z);
  if (!ok) return std::nullopt;
  return out;
}

std::string deflate(std::string_view raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  // Only a lack of memory fails here, as any allocation would.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                level) != Z_OK)
    std::abort();
  out.resize(size);
  return out;
}

}  // namespace fin_core::zlib
