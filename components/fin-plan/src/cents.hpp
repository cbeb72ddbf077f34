// cents.hpp: money arithmetic that cannot overflow. Amounts that come from outside (balances,
// spending, incomes, costs) are summed and grown without bound checks upstream, so every sum,
// difference and product of them saturates at the 64-bit limits instead of wrapping.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"

namespace fin_plan::cents {

inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

inline std::int64_t add(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

inline std::int64_t sub(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
  return out;
}

inline std::int64_t mul(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_mul_overflow(a, b, &out)) return (a < 0) != (b < 0) ? kMin : kMax;
  return out;
}

// Half away from zero; saturating; NaN gives 0.
inline std::int64_t round(double amount) {
  return tax::round_cents(amount);
}

// An amount held to the range the tax model computes exactly.
inline std::int64_t for_tax(std::int64_t amount) {
  return std::clamp(amount, -tax::kLargestAmount, tax::kLargestAmount);
}

// The year arithmetic of plans whose years come from outside: held to the 32-bit range.
inline std::int32_t year32(std::int64_t year) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      year, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace fin_plan::cents
