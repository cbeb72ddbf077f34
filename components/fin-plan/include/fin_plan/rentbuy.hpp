// fin_plan/rentbuy.hpp: buying a home against renting one, month by month over a number of years:
// whichever side pays less in a month invests the difference, and the renter also invests the
// down payment. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::rentbuy {

// Rates in basis points a year (100 is 1%).
struct Request {
  std::int64_t price_cents = 0;
  std::int64_t down_payment_cents = 0;
  std::int64_t mortgage_rate_bp = 0;
  std::int32_t mortgage_years = 0;
  std::int64_t carrying_bp = 0;         // property tax and insurance, of the home's value
  std::int64_t upkeep_bp = 0;           // of the home's value
  std::int64_t appreciation_bp = 0;     // the yearly change of the home's value
  std::int64_t selling_cost_bp = 0;     // of the sale price
  std::int64_t monthly_rent_cents = 0;  // in the first year
  std::int64_t rent_growth_bp = 0;
  std::int64_t invest_return_bp = 0;
  std::int32_t years = 0;
  bool operator==(const Request&) const = default;
};

// The twelve keys above in camelCase ("priceCents", ..., "years"), all required and whole
// numbers in their type's range; or the array of the twelve in that order. A value that is
// neither is refused naming "struct Request".
[[nodiscard]] tl::expected<Request, std::string> request_from_json(
    const fin_core::json::Json& value);

struct Outcome {
  std::int32_t years = 0;
  std::int64_t buy_net_worth_cents = 0;
  std::int64_t rent_net_worth_cents = 0;
  std::int64_t buy_advantage_cents = 0;  // buy less rent, rounded once
  std::int64_t monthly_payment_cents = 0;
  std::optional<std::int32_t> break_even_year;  // counted from 1; none when buying never leads
  bool operator==(const Outcome&) const = default;
};

// {"years","buyNetWorthCents","rentNetWorthCents","buyAdvantageCents","monthlyPaymentCents",
// "breakEvenYear"} (null when there is none).
fin_core::json::OrderedJson to_json(const Outcome& outcome);

// The request's rates as fractions.
struct Terms {
  double price = 0;
  double down = 0;
  double mortgage_rate = 0;
  std::int32_t mortgage_years = 0;
  double carrying = 0;
  double upkeep = 0;
  double appreciation = 0;
  double selling_cost = 0;
  double monthly_rent = 0;
  double rent_growth = 0;
  double invest_return = 0;
  std::int32_t years = 0;
};

// Fails with "Rates should be between -10% and 30%." for any of the seven rates outside -1,000 to
// 3,000 basis points, then as `compare` does.
[[nodiscard]] tl::expected<Outcome, std::string> run(const Request& request);

// Fails, testing in this order, with "Enter a price and a rent above zero.", "The down payment
// must be between zero and the price." and "Use 1 to 50 years to compare and a 1 to 40 year
// mortgage.".
[[nodiscard]] tl::expected<Outcome, std::string> compare(const Terms& terms);

// (buyer's net worth, renter's net worth) after `years` years, in cents, unrounded.
std::pair<double, double> worth(const Terms& terms, std::int32_t years);

}  // namespace fin_plan::rentbuy
