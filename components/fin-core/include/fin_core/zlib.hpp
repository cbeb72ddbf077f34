// fin_core/zlib.hpp: zlib streams in memory. Decompression is always bounded by the caller, so
// a small stream can never unpack into a huge buffer.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fin_core::zlib {

// The zlib stream decompressed, or none when it can't be or would be longer than `limit`; then
// `too_long`, when given, tells which.
std::optional<std::string> inflate_at_most(std::string_view zlib, std::size_t limit,
                                           bool* too_long = nullptr);

// `raw` as one zlib stream at `level` (1 fastest to 9 smallest).
std::string deflate(std::string_view raw, int level);

}  // namespace fin_core::zlib
