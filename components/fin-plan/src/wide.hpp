// wide.hpp: products and sums of amounts that come from outside, formed in 128 bits so that no
// 64-bit overflow can happen, and brought back to 64 bits when they fit (or held at the ends).
#pragma once
#include <cstdint>
#include <limits>
#include <optional>

namespace fin_plan {

using Wide = __int128;

inline std::optional<std::int64_t> narrow(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max() ||
      value < std::numeric_limits<std::int64_t>::min()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

// The value held to the 64-bit range, for running totals that must not wrap.
inline std::int64_t saturate(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max())
    return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min())
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace fin_plan
