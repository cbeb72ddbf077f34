// decimal.hpp: reading a whole number written in decimal, as the store's texts hold them.
#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fin_db::detail {

// One optional leading "+" or "-", then one or more digits 0-9 and nothing else, within the
// signed 64-bit range. Blanks, a sign alone and a decimal point give none.
inline std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a "-" but not a "+"; the digits were checked above.
  const std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace fin_db::detail
