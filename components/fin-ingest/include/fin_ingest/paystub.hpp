// fin_ingest/paystub.hpp: the facts of a salary read from a pay statement: employer, gross and
// net pay, the taxes and deductions withheld, the pay date and period. Pure functions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/money.hpp"

namespace fin_ingest::paystub {

using fin_core::day::Day;
using fin_core::money::Money;

// Figures are of one pay period; each deduction is the sum of the lines found for it.
struct Paystub {
  std::string employer;  // empty when not found
  Money gross;
  Money net;
  Money federal_tax;
  Money state_tax;
  Money social_security;
  Money medicare;
  Money retirement;
  Money benefits;
  std::optional<Day> pay_date;
  std::optional<Day> period_start;
  std::optional<Day> period_end;
  bool operator==(const Paystub&) const = default;
};

class PaystubError {
 public:
  enum class Kind { NoGross, NoNet, DoesNotAddUp, TooLarge };
  explicit PaystubError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // "I couldn't find the gross pay on this paystub.", ...
  std::string text() const;
  bool operator==(const PaystubError&) const = default;

 private:
  Kind kind_;
};

// Refuses a stub without gross or net pay, one whose net is above gross, one whose found
// deductions exceed gross minus net by more than five dollars, and one whose sums leave the
// range of an amount.
[[nodiscard]] tl::expected<Paystub, PaystubError> parse(std::string_view text);

// `per_period` times `periods`, for yearly figures; TooLarge when the product leaves the range
// of an amount.
[[nodiscard]] tl::expected<Money, PaystubError> times(Money per_period, std::int64_t periods);

// (federal + state) x 10,000 / gross in basis points, truncated toward zero; 0 when gross is 0
// or less; TooLarge when the rate leaves the 64-bit range.
[[nodiscard]] tl::expected<std::int64_t, PaystubError> income_tax_rate_bp(const Paystub& stub);

}  // namespace fin_ingest::paystub
