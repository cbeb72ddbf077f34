// wide_sum.hpp: totals added in 128 bits, so that no sum of stored amounts wraps.
#pragma once
#include <cstdint>
#include <limits>

#include "fin_app/app_error.hpp"

namespace fin_app::wide_sum {

inline constexpr const char* kTooLarge = "These amounts are too large to add up.";

// A total beyond 64 bits is refused rather than wrapped or clamped.
inline Result<std::int64_t> narrow(__int128 total) {
  if (total > std::numeric_limits<std::int64_t>::max() ||
      total < std::numeric_limits<std::int64_t>::min())
    return fail(kTooLarge);
  return static_cast<std::int64_t>(total);
}

}  // namespace fin_app::wide_sum
