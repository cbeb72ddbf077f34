// fin_core/money.hpp: amounts as signed 64-bit cents, read from statement texts.
#pragma once
#include <compare>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_core::money {

class MoneyError {
 public:
  enum class Kind { Empty, Invalid, OutOfRange };
  static MoneyError empty() { return MoneyError(Kind::Empty, {}); }
  static MoneyError invalid(std::string text) { return MoneyError(Kind::Invalid, std::move(text)); }
  static MoneyError out_of_range() { return MoneyError(Kind::OutOfRange, {}); }

  Kind kind() const { return kind_; }
  // "empty amount", "invalid amount: {text}" or "amount out of range".
  std::string text() const;
  bool operator==(const MoneyError&) const = default;

 private:
  MoneyError(Kind k, std::string t) : kind_(k), text_(std::move(t)) {}
  Kind kind_;
  std::string text_;  // the caller's untrimmed text, for Invalid
};

// The most one line of the books may hold either way, in cents (one thousand million dollars):
// every line that comes from outside, typed, read from a file or sent by a bank, stays within
// it, so that sums of lines cannot near the 64-bit range.
inline constexpr std::int64_t kMaxLineCents = 100'000'000'000;

constexpr bool within_line_limit(std::int64_t cents) {
  return cents >= -kMaxLineCents && cents <= kMaxLineCents;
}

// A sum kept in 128 bits, held within what a 64-bit figure can show: at most 2^63 - 1 either
// way, so that its negation fits too.
constexpr std::int64_t held(__int128 cents) {
  constexpr __int128 limit = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(cents > limit ? limit : cents < -limit ? -limit : cents);
}

// Negative is money out. JSON form: the bare integer of cents.
class Money {
 public:
  constexpr Money() = default;
  constexpr explicit Money(std::int64_t cents) : cents_(cents) {}
  static constexpr Money from_cents(std::int64_t cents) { return Money(cents); }
  constexpr std::int64_t cents() const { return cents_; }

  // Reads a statement amount: "(12.34)", "-$1,234.56", "100.00 CR", "5 DR", ...
  [[nodiscard]] static tl::expected<Money, MoneyError> parse(std::string_view text);

  // "-$1,234.56": minus sign, "$", grouped dollars, two decimals.
  std::string to_string() const;

  // amount * num / den, rounded half away from zero in 128-bit arithmetic.
  // REQUIRES: den != 0 (a caller's bug otherwise).
  Money mul_ratio(std::int64_t num, std::int64_t den) const;

  // Splits the amount over `weights`; the parts sum exactly to it, leftover cents
  // going to the largest remainders, the earlier weight first on ties.
  // REQUIRES: some weight > 0 (a caller's bug otherwise).
  std::vector<Money> allocate(std::span<const std::uint64_t> weights) const;

  constexpr auto operator<=>(const Money&) const = default;

 private:
  std::int64_t cents_ = 0;
};

}  // namespace fin_core::money
