// integer.cpp: decimal whole numbers, checked digit by digit before std::from_chars reads them.
#include "fin_core/integer.hpp"

#include <charconv>

namespace fin_core {

namespace {

bool all_digits(std::string_view text) {
  // Without this an empty text, or a sign alone, would pass as digits.
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

template <class T>
std::optional<T> read_digits(std::string_view text) {
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T comes back in `ec`, so overflow gives no value instead of a wrapped
  // one.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Passing this also proves `text` non-empty, which the front() below relies on. "+-5" fails
  // here, as only one sign was taken off.
  if (!all_digits(digits)) return std::nullopt;
  // from_chars takes a "-" but not a "+".
  return read_digits<std::int64_t>(text.front() == '+' ? digits : text);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  // A "-" is left in place and fails the digit check, so even "-0" is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  return read_digits<std::uint64_t>(text);
}

}  // namespace fin_core
