// zlib.cpp: bounded inflate and one-shot deflate over zlib.
#include "fin_core/zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace fin_core::zlib {

// Held behind a pointer, so the z_stream keeps its address, which zlib's inner state refers back
// to. The pieces next() returns lie in buffer and last until the next call.
struct Inflater::Stream {
  z_stream z{};
  bool ready = false;
  char buffer[256 * 1024];
};

Inflater::Inflater(std::string_view zlib, std::size_t limit)
    : z_(std::make_unique<Stream>()), in_(zlib), limit_(limit) {
  // ready records that there is something for the destructor to end.
  z_->ready = inflateInit(&z_->z) == Z_OK;
  if (!z_->ready) state_ = State::Broken;
  // zlib declares next_in without const but does not write through it. The input is not copied
  // here and must outlive the Inflater.
  z_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in_.data()));
}

Inflater::~Inflater() {
  if (z_->ready) inflateEnd(&z_->z);
}

// Gives one non-empty piece a call, then an empty view once the state has left Reading. The caller
// must look at the state to tell a whole stream from a broken or overlong one.
std::string_view Inflater::next() {
  z_stream& z = z_->z;
  while (state_ == State::Reading) {
    if (z.avail_in == 0 && !in_.empty()) {
      // avail_in is narrower than size_t, so a very long input is handed over in portions. next_in
      // moves on by itself.
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_.size(), UINT_MAX));
      in_.remove_prefix(z.avail_in);
    }
    // Asks for one byte beyond the limit to tell a full text from a longer one. With limit 10 and
    // 10 bytes out, give is 1: a stream that ends yields none, a longer one yields the eleventh
    // and is TooLong.
    const auto give =
        static_cast<uInt>(std::min<std::size_t>(sizeof z_->buffer, limit_ + 1 - total_));
    z.next_out = reinterpret_cast<Bytef*>(z_->buffer);
    z.avail_out = give;
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR means no progress was possible, which the test for an early end settles below.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      state_ = State::Broken;
      break;
    }
    const std::size_t produced = give - z.avail_out;
    if (total_ + produced > limit_) {
      state_ = State::TooLong;
      break;
    }
    total_ += produced;
    if (rc == Z_STREAM_END) state_ = State::Whole;
    // The stream ends early.
    if (produced == 0 && state_ == State::Reading && z.avail_in == 0 && in_.empty())
      state_ = State::Broken;
    if (produced != 0) return {z_->buffer, produced};
  }
  return {};
}

std::optional<std::string> inflate_at_most(std::string_view zlib, std::size_t limit,
                                           bool* too_long) {
  if (too_long != nullptr) *too_long = false;
  // Measured first, then unpacked into room of just its size: a text near the limit never
  // takes twice its room, as one grown as it comes would.
  std::size_t size = 0;
  {
    // The block ends measure, and frees its buffer, before the second pass makes its own.
    Inflater measure(zlib, limit);
    for (auto piece = measure.next(); !piece.empty(); piece = measure.next()) size += piece.size();
    if (measure.state() != Inflater::State::Whole) {
      if (too_long != nullptr) *too_long = measure.state() == Inflater::State::TooLong;
      return std::nullopt;
    }
  }
  std::string out;
  out.reserve(size);
  // The measured size is the limit now, so out stays within its reserved room.
  Inflater again(zlib, size);
  for (auto piece = again.next(); !piece.empty(); piece = again.next()) out.append(piece);
  if (again.state() != Inflater::State::Whole) return std::nullopt;
  return out;
}

std::string deflate(std::string_view raw, int level) {
  // The bound covers the worst case, so one call is enough. compress2 then sets size to the real
  // length.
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
