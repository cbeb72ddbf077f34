// fin_plan/sepp.hpp: substantially equal periodic payments from an IRA before 59½, by the
// required-minimum and the fixed-amortization methods, with the earliest age they may stop. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::sepp {

// JSON "required_minimum", "fixed_amortization".
enum class Method { RequiredMinimum, FixedAmortization };

std::string_view method_text(Method method);

struct Sepp {
  Method method = Method::RequiredMinimum;
  std::int64_t yearly_cents = 0;
  bool level = false;  // the same amount every year (fixed amortization)
  std::int32_t earliest_stop_age = 0;
  bool operator==(const Sepp&) const = default;
};

// {"method","yearlyCents","level","earliestStopAge"}.
fin_core::json::OrderedJson to_json(const Sepp& sepp);

// Required minimum first. Fails, testing in this order, with "This calculator covers ages 40 to
// 70.", "Enter the IRA balance you would draw on." (0 or less) and "The interest rate must be
// between 0% and 20%." (0 refused, 0.2 taken).
[[nodiscard]] tl::expected<std::array<Sepp, 2>, std::string> calculate(std::int64_t balance_cents,
                                                                       std::int32_t age,
                                                                       double rate);
// The same with the rate in basis points.
[[nodiscard]] tl::expected<std::array<Sepp, 2>, std::string> calculate_cents(
    std::int64_t balance_cents, std::int32_t age, std::int64_t rate_bp);

}  // namespace fin_plan::sepp
