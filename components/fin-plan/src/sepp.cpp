// sepp.cpp: the two payment methods over the single-life divisors for ages 40 to 70.
#include "fin_plan/sepp.hpp"

#include <cmath>

#include "fin_plan/tax/brackets.hpp"

namespace fin_plan::sepp {

namespace {

// Works out two yearly payments from an IRA balance: the balance divided by a life expectancy, and
// the level amount that would use it up over that expectancy at a given interest rate. calculate
// checks age, balance and rate in that order before it touches the table, and calculate_cents is
// the same with the rate in hundredths of a percent.
constexpr std::int32_t kFirstAge = 40;
// Moving either bound means editing the divisors too, as missing entries would be filled with
// zeros and then divided by.
constexpr std::int32_t kLastAge = 70;

// Single life expectancy by age, from 40.
constexpr std::array<double, kLastAge - kFirstAge + 1> kDivisors{
    45.7, 44.8, 43.8, 42.9, 41.9, 41.0, 40.0, 39.0, 38.1, 37.1, 36.2,  // 40 to 50
    35.3, 34.3, 33.4, 32.5, 31.6, 30.6, 29.8, 28.9, 28.0, 27.1,        // 51 to 60
    26.2, 25.4, 24.5, 23.7, 22.9, 22.0, 21.2, 20.4, 19.6, 18.8,        // 61 to 70
};

}  // namespace

std::string_view method_text(Method method) {
  return method == Method::RequiredMinimum ? "required_minimum" : "fixed_amortization";
}

fin_core::json::OrderedJson to_json(const Sepp& s) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["method"] = method_text(s.method);
  out["yearlyCents"] = s.yearly_cents;
  out["level"] = s.level;
  out["earliestStopAge"] = s.earliest_stop_age;
  return out;
}

tl::expected<std::array<Sepp, 2>, std::string> calculate(std::int64_t balance_cents,
                                                         std::int32_t age, double rate) {
  if (age < kFirstAge || age > kLastAge)
    return tl::unexpected(std::string("This calculator covers ages 40 to 70."));
  if (balance_cents <= 0)
    return tl::unexpected(std::string("Enter the IRA balance you would draw on."));
  // Written as a negated range so that a rate that is not a number is refused too. Zero is refused
  // because the amortization would divide 0 by 0.
  if (!(rate > 0.0 && rate <= 0.2))
    return tl::unexpected(std::string("The interest rate must be between 0% and 20%."));
  const double divisor = kDivisors[static_cast<std::size_t>(age - kFirstAge)];
  // Payments last five years or until 60, whichever is later: 50 gives 60, 55 gives 60 and 56
  // gives 61.
  const std::int32_t stop = age < 56 ? 60 : age + 5;
  const double balance = static_cast<double>(balance_cents);
  // At 50 the divisor is 36.2, so $362,000 pays $10,000 by division and about $21,800 amortized at
  // 5%.
  const std::int64_t amortized =
      tax::round_cents(rate * balance / (1.0 - std::pow(1.0 + rate, -divisor)));
  return std::array<Sepp, 2>{
      Sepp{Method::RequiredMinimum, tax::round_cents(balance / divisor), false, stop},
      Sepp{Method::FixedAmortization, amortized, true, stop},
  };
}

tl::expected<std::array<Sepp, 2>, std::string> calculate_cents(std::int64_t balance_cents,
                                                               std::int32_t age,
                                                               std::int64_t rate_bp) {
  return calculate(balance_cents, age, static_cast<double>(rate_bp) / 10000.0);
}

}  // namespace fin_plan::sepp
