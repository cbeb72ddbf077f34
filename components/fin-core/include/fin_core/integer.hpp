// fin_core/integer.hpp: reading a whole number written in decimal, as stored texts, settings and
// outside files hold them. The one reader of such texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace fin_core {

// One optional leading "+" or "-", then one or more digits 0-9 and nothing else, within the
// signed 64-bit range. Blanks, a sign alone, "+-1" and a decimal point give none.
std::optional<std::int64_t> parse_i64(std::string_view text);

// One optional leading "+", then one or more digits 0-9 and nothing else, within the unsigned
// 64-bit range.
std::optional<std::uint64_t> parse_u64(std::string_view text);

}  // namespace fin_core
