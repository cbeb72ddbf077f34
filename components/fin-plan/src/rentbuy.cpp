// rentbuy.cpp: the request's JSON form, the month loop and the break-even search.
#include "fin_plan/rentbuy.hpp"

#include <algorithm>
#include <cmath>

#include "fin_plan/tax/brackets.hpp"
#include "json_numbers.hpp"

namespace fin_plan::rentbuy {

using fin_core::json::OrderedJson;
using tax::round_cents;

namespace {

// Basis points: -1000 is -10% and 3000 is 30%, the range named in run's error message.
constexpr std::int64_t kLowestRate = -1000;
constexpr std::int64_t kHighestRate = 3000;

// 650 basis points become 0.065.
double fraction(std::int64_t bp) {
  return static_cast<double>(bp) / 10000.0;
}

// The level monthly payment of `loan` over `months` at the monthly rate `i`; straight-line at a
// yearly rate of 0 or less.
double level_payment(double loan, double months, double yearly_rate) {
  // Also avoids dividing zero by zero, which the formula below would do at a rate of 0. A loan of
  // 36000000 over 360 months then costs 100000 a month.
  if (yearly_rate <= 0) return loan / months;
  const double i = yearly_rate / 12.0;
  return i * loan / (1.0 - std::pow(1.0 + i, -months));
}

}  // namespace

tl::expected<Request, std::string> request_from_json(const fin_core::json::Json& value) {
  if (!value.is_object() && !value.is_array())
    return tl::unexpected(fin_core::json::invalid_type(value, "struct Request"));
  auto r = fin_core::json::Record::from(
      value, {"priceCents", "downPaymentCents", "mortgageRateBp", "mortgageYears", "carryingBp",
              "upkeepBp", "appreciationBp", "sellingCostBp", "monthlyRentCents", "rentGrowthBp",
              "investReturnBp", "years"});
  if (!r) return tl::unexpected(r.error());
  Request q;
  // Read in key order, so the first missing key is the one named.
  const auto wide = [&](const char* key, std::int64_t& into) -> std::optional<std::string> {
    auto v = r->i64(key);
    if (!v) return v.error();
    into = *v;
    return std::nullopt;
  };
  const auto narrow = [&](const char* key, std::int32_t& into) -> std::optional<std::string> {
    auto v = read_i32(*r, key);
    if (!v) return v.error();
    into = *v;
    return std::nullopt;
  };
  // All twelve reads run before the loop looks at a result; braces guarantee left-to-right
  // evaluation, and the loop returns the earliest failure.
  for (auto failure :
       {wide("priceCents", q.price_cents), wide("downPaymentCents", q.down_payment_cents),
        wide("mortgageRateBp", q.mortgage_rate_bp), narrow("mortgageYears", q.mortgage_years),
        wide("carryingBp", q.carrying_bp), wide("upkeepBp", q.upkeep_bp),
        wide("appreciationBp", q.appreciation_bp), wide("sellingCostBp", q.selling_cost_bp),
        wide("monthlyRentCents", q.monthly_rent_cents), wide("rentGrowthBp", q.rent_growth_bp),
        wide("investReturnBp", q.invest_return_bp), narrow("years", q.years)}) {
    if (failure) return tl::unexpected(std::move(*failure));
  }
  return q;
}

OrderedJson to_json(const Outcome& o) {
  OrderedJson out = OrderedJson::object();
  out["years"] = o.years;
  out["buyNetWorthCents"] = o.buy_net_worth_cents;
  out["rentNetWorthCents"] = o.rent_net_worth_cents;
  out["buyAdvantageCents"] = o.buy_advantage_cents;
  out["monthlyPaymentCents"] = o.monthly_payment_cents;
  out["breakEvenYear"] = value_or_null(o.break_even_year);
  return out;
}

tl::expected<Outcome, std::string> run(const Request& q) {
  // Checks the rates while they are still whole basis points. Amounts and year counts are checked
  // in compare.
  for (const std::int64_t bp : {q.mortgage_rate_bp, q.carrying_bp, q.upkeep_bp, q.appreciation_bp,
                                q.selling_cost_bp, q.rent_growth_bp, q.invest_return_bp}) {
    if (bp < kLowestRate || bp > kHighestRate)
      return tl::unexpected(std::string("Rates should be between -10% and 30%."));
  }
  Terms t;
  t.price = static_cast<double>(q.price_cents);
  t.down = static_cast<double>(q.down_payment_cents);
  t.mortgage_rate = fraction(q.mortgage_rate_bp);
  t.mortgage_years = q.mortgage_years;
  t.carrying = fraction(q.carrying_bp);
  t.upkeep = fraction(q.upkeep_bp);
  t.appreciation = fraction(q.appreciation_bp);
  t.selling_cost = fraction(q.selling_cost_bp);
  t.monthly_rent = static_cast<double>(q.monthly_rent_cents);
  t.rent_growth = fraction(q.rent_growth_bp);
  t.invest_return = fraction(q.invest_return_bp);
  t.years = q.years;
  return compare(t);
}

// Plays both choices month by month with equal spending: whoever pays less invests the difference.
// Returns the buyer's worth first, then the renter's, unrounded and as if the home were sold after
// `years`.
std::pair<double, double> worth(const Terms& t, std::int32_t years) {
  const double loan = static_cast<double>(round_cents(std::max(t.price - t.down, 0.0)));
  const double months = 12.0 * std::max(t.mortgage_years, 1);
  const double i = t.mortgage_rate / 12.0;
  const double payment =
      static_cast<double>(round_cents(level_payment(loan, months, t.mortgage_rate)));
  // The twelfth root makes twelve monthly steps compound to exactly the yearly return.
  const double growth = std::pow(1.0 + t.invest_return, 1.0 / 12.0);
  // The renter invests the down payment that the buyer puts into the home, so the two start level.
  double renter = t.down;
  double buyer = 0;
  for (std::int32_t k = 0; k < 12 * years; ++k) {
    // Whole years passed, so rent and upkeep step up once a year: at 3% growth a rent of 200000
    // holds for months 0 to 11 and is 206000 from month 12.
    const std::int32_t y = k / 12;
    const double rent = t.monthly_rent * std::pow(1.0 + t.rent_growth, y);
    const double owning =
        (y < t.mortgage_years ? payment : 0.0) +
        (t.carrying + t.upkeep) * t.price * std::pow(1.0 + t.appreciation, y) / 12.0;
    const double d = owning - rent;
    // Owning at 250000 against a rent of 200000 adds 50000 to the renter and nothing to the buyer.
    // Growth is applied first, so new money starts earning the next month.
    renter = growth * renter + std::max(d, 0.0);
    buyer = growth * buyer + std::max(-d, 0.0);
  }
  double owed = 0;
  // Past the term nothing is owed. Before it, the balance is the grown loan less the grown
  // payments, held at zero or above because the payment is rounded to cents.
  if (years < t.mortgage_years) {
    const double n = 12.0 * years;
    if (t.mortgage_rate <= 0) {
      owed = static_cast<double>(round_cents(std::max(loan - n * payment, 0.0)));
    } else {
      const double grown = std::pow(1.0 + i, n);
      owed = static_cast<double>(
          round_cents(std::max(loan * grown - payment * (grown - 1.0) / i, 0.0)));
    }
  }
  const double home = t.price * std::pow(1.0 + t.appreciation, years) * (1.0 - t.selling_cost);
  return {buyer + home - owed, renter};
}

tl::expected<Outcome, std::string> compare(const Terms& t) {
  if (t.price <= 0 || t.monthly_rent <= 0)
    return tl::unexpected(std::string("Enter a price and a rent above zero."));
  if (t.down < 0 || t.down > t.price)
    return tl::unexpected(std::string("The down payment must be between zero and the price."));
  if (t.years < 1 || t.years > 50 || t.mortgage_years < 1 || t.mortgage_years > 40)
    return tl::unexpected(std::string("Use 1 to 50 years to compare and a 1 to 40 year mortgage."));
  const auto [buy, rent] = worth(t, t.years);
  Outcome out;
  out.years = t.years;
  // Finds the first year in which buying is strictly ahead; a tie doesn't count, and buying may
  // fall behind again later. Each year is recomputed from month 0, because the sale is priced at
  // that year.
  for (std::int32_t year = 1; year < t.years && !out.break_even_year; ++year) {
    const auto [b, r] = worth(t, year);
    if (b > r) out.break_even_year = year;
  }
  // The final year was already computed above, so it is tested here without another call.
  if (!out.break_even_year && buy > rent) out.break_even_year = t.years;
  out.buy_net_worth_cents = round_cents(buy);
  out.rent_net_worth_cents = round_cents(rent);
  // Rounded from the exact difference, so it can be a cent off the two rounded worths: 10.4 - 5.6
  // gives 5, while 10 - 6 gives 4.
  out.buy_advantage_cents = round_cents(buy - rent);
  out.monthly_payment_cents =
      round_cents(level_payment(t.price - t.down, 12.0 * t.mortgage_years, t.mortgage_rate));
  return out;
}

}  // namespace fin_plan::rentbuy
