// numbers.hpp: reading whole numbers that the store or a setting keeps as text.
#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fin_app::numbers {

// A signed 64-bit decimal with at most one leading "+" or "-" and nothing else around it.
inline std::optional<std::int64_t> whole_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace fin_app::numbers
