// fin_plan/housing.hpp: a home's costs in a plan: the mortgage payment that stops when the loan
// is paid (the household's spending already includes it), rent after a sale, and the sale
// itself with its selling cost, gain tax, the loan still owed and the next home, as dated costs
// in today's money; the balance of a loan after some years; and the payoff of a loan whose
// interest is charged only above an offset balance. Pure.
#pragma once
#include <cstdint>
#include <vector>

#include "fin_plan/projection.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::housing {

struct HomePlan {
  bool has_sale = false;
  std::int32_t sell_year = 0;
  std::int64_t value = 0;
  std::int64_t basis = 0;
  std::int64_t mortgage_balance = 0;
  double mortgage_rate = 0;           // yearly
  double selling_cost = 0;            // share of the price
  std::int64_t replacement_cost = 0;  // paid in the sale year
  std::int64_t rent_after = 0;        // a year, after the sale
  std::int32_t mortgage_years = 0;    // left
  bool operator==(const HomePlan&) const = default;
};

// The costs from `first_year` to `last_year`; negative amounts lower that year's spending.
std::vector<projection::OneTimeCost> yearly_costs(const HomePlan& home,
                                                  tax::federal::FilingStatus filing,
                                                  std::int32_t first_year, std::int32_t last_year);

// The balance still owed after `elapsed` of `years` years of level monthly payments.
std::int64_t balance_after(std::int64_t balance, std::int32_t years, std::int32_t elapsed,
                           double rate);

struct Payoff {
  std::int64_t months = 0;
  std::int64_t interest = 0;  // in total
  bool operator==(const Payoff&) const = default;
};

// The months to pay off `balance` with the level payment over `years` when interest is charged
// only on the part above `offset`, and the interest paid; never past the loan's term (at least
// one month), and it stops when the interest reaches the payment.
Payoff offset_payoff(std::int64_t balance, std::int32_t years, std::int64_t offset, double rate);

}  // namespace fin_plan::housing
