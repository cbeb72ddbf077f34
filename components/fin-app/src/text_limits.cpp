// text_limits.cpp: the one check of a text's length.
#include "fin_app/text_limits.hpp"

#include <string>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_app::text_limits {

std::string with_commas(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Result<void> check(std::string_view text, std::size_t limit, std::string_view what) {
  // No character is shorter than a byte, so only long texts need counting.
  if (text.size() <= limit || fin_core::text::char_count(text) <= limit) return {};
  return fail(fmt::format("Keep the {} to {} characters or fewer.", what, with_commas(limit)));
}

}  // namespace fin_app::text_limits
