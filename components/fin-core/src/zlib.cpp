// zlib.cpp: bounded inflate and one-shot deflate over zlib.
#include "fin_core/zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace fin_core::zlib {

namespace {

enum class Inflated { Whole, TooLong, Broken };

// Runs the stream through a scratch buffer, handing each piece to `take`; at most `limit` bytes
// are handed over, one more produced is enough to tell that the stream is too long.
template <class Take>
Inflated inflate_into(std::string_view zlib, std::size_t limit, Take take) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Inflated::Broken;
  char buffer[64 * 1024];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlib.data()));
  std::size_t in_left = zlib.size();
  std::size_t total = 0;
  Inflated result = Inflated::Broken;
  while (true) {
    if (z.avail_in == 0 && in_left > 0) {
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
      in_left -= z.avail_in;
    }
    const auto give = static_cast<uInt>(std::min(sizeof buffer, limit + 1 - total));
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = give;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    const std::size_t produced = give - z.avail_out;
    if (total + produced > limit) {
      result = Inflated::TooLong;
      break;
    }
    take(buffer, produced);
    total += produced;
    if (rc == Z_STREAM_END) {
      result = Inflated::Whole;
      break;
    }
    if (produced == 0 && z.avail_in == 0 && in_left == 0) break;  // the stream ends early
  }
  inflateEnd(&z);
  return result;
}

}  // namespace

std::optional<std::string> inflate_at_most(std::string_view zlib, std::size_t limit,
                                           bool* too_long) {
  if (too_long != nullptr) *too_long = false;
  // Measured first, then unpacked into room of just its size: a text near the limit never
  // takes twice its room, as one grown as it comes would.
  std::size_t size = 0;
  const auto measured = inflate_into(zlib, limit, [&](const char*, std::size_t n) { size += n; });
  if (measured != Inflated::Whole) {
    if (too_long != nullptr) *too_long = measured == Inflated::TooLong;
    return std::nullopt;
  }
  std::string out;
  out.reserve(size);
  if (inflate_into(zlib, size, [&](const char* at, std::size_t n) { out.append(at, n); }) !=
      Inflated::Whole)
    return std::nullopt;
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
