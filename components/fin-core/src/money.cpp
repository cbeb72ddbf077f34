// money.cpp: reading and showing amounts, in int64 cents. Pure: no state, no I/O.
#include "fin_core/money.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "fin_core/text.hpp"

namespace fin_core::money {

// Only the Invalid kind repeats the refused text, and parse hands that over untrimmed.
std::string MoneyError::text() const {
  switch (kind_) {
    case Kind::Empty:
      return "empty amount";
    case Kind::Invalid:
      return "invalid amount: " + text_;
    case Kind::OutOfRange:
      return "amount out of range";
  }
  return "invalid amount: " + text_;
}

namespace {

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
// The size test must come first, since the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
// True for an empty text, which is what lets parse read ".5" and "5.".
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The sign marks are peeled off from the outside in, and each minus, DR or pair of parentheses
// flips or sets negative. What is left must be digits with at most one dot and two decimals.
tl::expected<Money, MoneyError> Money::parse(std::string_view original) {
  std::string work = text::trim(original);
  if (work.empty()) return tl::unexpected(MoneyError::empty());
  bool negative = false;
  std::string_view s = work;
  if (starts_with(s, "(") && ends_with(s, ")") && s.size() >= 2) {
    negative = true;
    s = s.substr(1, s.size() - 2);
  }
  // Flips rather than sets, so "(-5)" comes out positive.
  if (starts_with(s, "-")) {
    negative = !negative;
    s.remove_prefix(1);
  } else if (starts_with(s, "+")) {
    s.remove_prefix(1);
  }
  if (starts_with(s, "$")) {
    s.remove_prefix(1);
    s = text::trim_view(s);
  }
  // The second look for a minus takes "$-5", where the sign follows the dollar.
  if (starts_with(s, "-")) {
    negative = !negative;
    s.remove_prefix(1);
  }
  if (ends_with(s, "CR") || ends_with(s, "cr")) {
    s.remove_suffix(2);
    s = text::trim_view(s);
  } else if (ends_with(s, "DR") || ends_with(s, "dr")) {
    s.remove_suffix(2);
    s = text::trim_view(s);
    negative = !negative;
  }
  std::string digits;
  digits.reserve(s.size());
  // Commas go wherever they stand, with no check of the grouping: "1,234.50" becomes "1234.50".
  for (char c : s)
    if (c != ',') digits.push_back(c);
  std::string_view d = digits;
  const auto dot = d.find('.');
  std::string_view whole = dot == std::string_view::npos ? d : d.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view{} : d.substr(dot + 1);
  // A lone "." has both halves empty and is refused. A second dot lands in frac and fails
  // all_digits.
  if ((whole.empty() && frac.empty()) || !all_digits(whole) || !all_digits(frac) || frac.size() > 2)
    return tl::unexpected(MoneyError::invalid(std::string(original)));

  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  std::int64_t w = 0;
  for (char c : whole) {
    const int digit = c - '0';
    // Tested before the multiplication, so w * 10 + digit cannot pass max.
    if (w > (max - digit) / 10) return tl::unexpected(MoneyError::out_of_range());
    w = w * 10 + digit;
  }
  // Keeps w * 100 below from overflowing. The largest amount read is 92233720368547758.07; one
  // cent more fails the test on f.
  if (w > max / 100) return tl::unexpected(MoneyError::out_of_range());
  std::int64_t f = 0;
  // A single decimal means tens of cents: ".5" is 50.
  if (frac.size() == 1) f = (frac[0] - '0') * 10;
  if (frac.size() == 2) f = (frac[0] - '0') * 10 + (frac[1] - '0');
  if (w * 100 > max - f) return tl::unexpected(MoneyError::out_of_range());
  const std::int64_t cents = w * 100 + f;
  return Money(negative ? -cents : cents);
}

std::string Money::to_string() const {
  const bool negative = cents_ < 0;
  // Negated as unsigned, because the most negative int64 has no positive counterpart.
  const std::uint64_t mag = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(cents_)
                                     : static_cast<std::uint64_t>(cents_);
  const std::string dollars = std::to_string(mag / 100);
  const std::uint64_t rest = mag % 100;
  std::string out;
  out.reserve(dollars.size() + dollars.size() / 3 + 6);
  if (negative) out.push_back('-');
  out.push_back('$');
  for (std::size_t i = 0; i < dollars.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: for "1234567" before i = 1 and i =
    // 4, giving 1,234,567.
    if (i > 0 && (dollars.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(dollars[i]);
  }
  out.push_back('.');
  out.push_back(static_cast<char>('0' + rest / 10));
  out.push_back(static_cast<char>('0' + rest % 10));
  return out;
}

Money Money::mul_ratio(std::int64_t num, std::int64_t den) const {
  if (den == 0) throw std::invalid_argument("zero denominator");
  // Two 64-bit factors fit in 128 bits, so the product is exact before the division.
  const __int128 p = static_cast<__int128>(cents_) * num;
  using U128 = unsigned __int128;
  const U128 abs_p = p < 0 ? U128(0) - U128(p) : U128(p);
  const U128 abs_d = den < 0 ? U128(0) - U128(static_cast<__int128>(den)) : U128(den);
  // Adding half the divisor rounds halves away from zero: 5 cents times 1/2 is (5 + 1) / 2 = 3,
  // and -5 gives -3.
  const U128 q = (abs_p + abs_d / 2) / abs_d;
  const bool negative = (p < 0) != (den < 0) && p != 0;
  return Money(negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q));
}

// Shares by largest remainder, so the parts add up to the amount. 100 cents over weights 1, 1, 1
// gives 33 each with one cent left, which goes to the first: 34, 33, 33. Empty weights throw, as
// all-zero ones do.
std::vector<Money> Money::allocate(std::span<const std::uint64_t> weights) const {
  using U128 = unsigned __int128;
  U128 sum = 0;
  for (auto w : weights) sum += w;
  if (sum == 0) throw std::invalid_argument("weights must not all be zero");
  const bool negative = cents_ < 0;
  const U128 mag = negative ? U128(0) - U128(static_cast<__int128>(cents_)) : U128(cents_);
  std::vector<U128> base(weights.size());
  std::vector<U128> rem(weights.size());
  U128 given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const U128 p = mag * weights[i];
    base[i] = p / sum;
    rem[i] = p % sum;
    given += base[i];
  }
  U128 left = mag - given;
  std::vector<std::size_t> order(weights.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so equal remainders favour the earlier weight and the result is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rem[a] > rem[b]; });
  // The cents left are fewer than the nonzero remainders, so one round is enough and a zero weight
  // gets nothing.
  for (std::size_t i = 0; i < order.size() && left > 0; ++i, --left) base[order[i]] += 1;
  std::vector<Money> parts;
  parts.reserve(weights.size());
  for (auto q : base) {
    // The magnitude may be 2^63 only for the most negative amount, whose single share wraps back.
    const auto v = static_cast<std::int64_t>(static_cast<std::uint64_t>(q));
    parts.emplace_back(
        negative ? static_cast<std::int64_t>(std::uint64_t(0) - static_cast<std::uint64_t>(q)) : v);
  }
  return parts;
}

}  // namespace fin_core::money
