// The one reader of decimal whole numbers: signed and unsigned, each with its edges.
#include "fin_core/integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The largest value reads and one more gives nullopt, so overflow is refused and neither wrapped
// nor clamped. One leading plus or minus and leading zeros are fine ("007" is 7), but a lone sign,
// white space, a decimal point or an exponent refuses the whole text.
TEST(ParseI64, WholeNumbersOnly) {
  const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fin_core::parse_i64(text), want);
  }
}

// A plus sign is still read here, and a minus is refused even though its digits would fit.
// UINT64_MAX ends in 615 and reads; 616 is one past it.
TEST(ParseU64, WholeNumbersWithoutASign) {
  const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-12", std::nullopt},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"1 ", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fin_core::parse_u64(text), want);
  }
}

}  // namespace
