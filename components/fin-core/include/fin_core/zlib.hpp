// fin_core/zlib.hpp: zlib streams in memory. Decompression is always bounded by the caller, so
// a small stream can never unpack into a huge buffer.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/text_source.hpp"

namespace fin_core::zlib {

// The zlib stream decompressed, or none when it can't be or would be longer than `limit`; then
// `too_long`, when given, tells which.
std::optional<std::string> inflate_at_most(std::string_view zlib, std::size_t limit,
                                           bool* too_long = nullptr);

// A zlib stream unpacked a piece at a time, through room of its own of a fixed size: at most
// `limit` bytes in all are given, one more unpacked is enough to tell that the stream is too
// long. The stream's bytes must outlive the reader.
class Inflater final : public TextSource {
 public:
  enum class State { Reading, Whole, TooLong, Broken };

  Inflater(std::string_view zlib, std::size_t limit);
  ~Inflater() override;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The next piece; empty once the stream ended, broke or went past its limit (`state` says).
  std::string_view next() override;
  State state() const { return state_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> z_;
  std::string_view in_;
  std::size_t limit_;
  std::size_t total_ = 0;
  State state_ = State::Reading;
};

// `raw` as one zlib stream at `level` (1 fastest to 9 smallest).
std::string deflate(std::string_view raw, int level);

}  // namespace fin_core::zlib
