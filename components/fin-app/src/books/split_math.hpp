// split_math.hpp: the arithmetic of splits in 128 bits, and the store's form of rule-made parts.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_db/ledger.hpp"

namespace fin_app::split_math {

// The value when it fits in 64 bits.
inline std::optional<std::int64_t> narrow(__int128 v) {
  if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// a × num ÷ den rounded half away from zero, the product in 128 bits; none when the answer
// does not fit in 64 bits. REQUIRES: den != 0.
inline std::optional<std::int64_t> scaled(std::int64_t a, std::int64_t num, std::int64_t den) {
  using U128 = unsigned __int128;
  const __int128 p = static_cast<__int128>(a) * num;
  const U128 abs_p = p < 0 ? U128(0) - U128(p) : U128(p);
  const U128 abs_d = den < 0 ? U128(0) - U128(static_cast<__int128>(den)) : U128(den);
  // Halves away from zero: the remainder counts as a half when twice it reaches the divisor.
  U128 q = abs_p / abs_d;
  if (2 * (abs_p % abs_d) >= abs_d) ++q;
  if (q > U128(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(q);
  return (p < 0) != (den < 0) ? -magnitude : magnitude;
}

}  // namespace fin_app::split_math

namespace fin_app::split_rules {

// Rule-made cent parts (from `parts_for`) in the store's form, each side read with
// `business::side_filter`, whose message a bad side gives.
Result<std::vector<fin_db::ledger::SidedSplit>> sided_parts(std::span<const SplitShare> parts);

}  // namespace fin_app::split_rules
