// fin_plan/tax/amounts.hpp: the largest amount the tax pages take from outside. Their amounts feed
// 64-bit sums and products, whose overflow C++ leaves undefined, so anything beyond the limit in
// either direction is refused before it is used.
#pragma once
#include <cstdint>
#include <string>

namespace fin_plan::tax {

inline constexpr std::int64_t kLargestAmount = 100'000'000'000'000;  // cents, either way

inline bool amount_in_range(std::int64_t cents) {
  return cents >= -kLargestAmount && cents <= kLargestAmount;
}

inline std::string amount_too_large() {
  return "That amount is too large.";
}

}  // namespace fin_plan::tax
