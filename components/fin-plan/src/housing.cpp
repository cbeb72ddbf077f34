// housing.cpp: home and mortgage costs.
#include "fin_plan/housing.hpp"

#include <algorithm>
#include <cmath>

#include "cents.hpp"

namespace fin_plan::housing {

namespace {

// Home plans become yearly cost entries, where a negative amount lowers that year's costs. The
// years after the mortgage stops or the home is sold are entered first, then the sale is merged
// into its own year. Future prices, payments, debts and taxes are divided by the same growth
// factor that raised the price, which brings them back to first-year money. The payoff simulation
// stands apart and shares only the level payment.
constexpr double kPriceGrowth = 1.025;  // a year, for the sale price and for discounting
constexpr double kGainRate = 0.15;
constexpr std::int64_t kExclusion = 25000000;
constexpr std::int64_t kExclusionJoint = 50000000;
constexpr int kMostMonths = 1200;

// The level monthly payment, rounded to the cent (straight-line at a rate of 0 or less).
double monthly_payment(std::int64_t balance, std::int32_t years, double rate) {
  const std::int64_t months = static_cast<std::int64_t>(years) * 12;
  // At least one payment is assumed, because yearly_costs asks for the payment before it checks
  // that there is a mortgage, and a zero term would divide by zero.
  const double n = static_cast<double>(months > 0 ? months : 1);
  const double b = static_cast<double>(balance);
  if (rate <= 0) return static_cast<double>(cents::round(b / n));
  const double r = rate / 12;
  return static_cast<double>(cents::round(r * b / (1 - std::pow(1 + r, -n))));
}

}  // namespace

std::int64_t balance_after(std::int64_t balance, std::int32_t years, std::int32_t elapsed,
                           double rate) {
  if (elapsed >= years) return 0;
  const double p = monthly_payment(balance, years, rate);
  const double m = 12 * static_cast<double>(elapsed);
  const double b = static_cast<double>(balance);
  if (rate <= 0) return cents::round(std::max(b - m * p, 0.0));
  const double r = rate / 12;
  const double grown = std::pow(1 + r, m);
  // The balance grown with interest, less the grown value of the payments made. Rounded payments
  // can overshoot slightly, so the result stops at 0.
  return cents::round(std::max(b * grown - p * (grown - 1) / r, 0.0));
}

Payoff offset_payoff(std::int64_t balance, std::int32_t years, std::int64_t offset, double rate) {
  if (balance <= 0) return {};
  const double payment = monthly_payment(balance, years, rate);
  const double keep = static_cast<double>(offset);
  double owed = static_cast<double>(balance);
  double interest_total = 0;
  std::int64_t months = 0;
  // The payment is rounded to the cent, so a long or dear loan can reach its term owing the
  // rounding, grown by the interest; the term's last payment settles it, as a lender's would.
  const std::int64_t term = std::max<std::int64_t>(static_cast<std::int64_t>(years) * 12, 1);
  while (months < std::min<std::int64_t>(term, kMostMonths)) {
    // The offset is never paid in; it only shields part of the debt from interest. At 6%,
    // 20,000,000 cents owed with 5,000,000 offset accrues 75,000 in the first month, not 100,000.
    const double interest = rate / 12 * std::max(owed - keep, 0.0);
    // Interest that eats the whole payment would never let the debt fall.
    if (interest >= payment && owed > keep) break;
    owed += interest - payment;
    interest_total += interest;
    ++months;
    if (owed <= 0.5) break;
  }
  return {months, cents::round(interest_total)};
}

std::vector<projection::OneTimeCost> yearly_costs(const HomePlan& home,
                                                  tax::federal::FilingStatus filing,
                                                  std::int32_t first_year, std::int32_t last_year) {
  std::vector<projection::OneTimeCost> out;
  const double p = monthly_payment(home.mortgage_balance, home.mortgage_years, home.mortgage_rate);
  const bool mortgage = home.mortgage_years > 0 && home.mortgage_balance > 0;
  if (!home.has_sale && !mortgage) return out;
  const std::int64_t t = static_cast<std::int64_t>(home.sell_year) - first_year;
  const std::int64_t span = static_cast<std::int64_t>(last_year) - first_year;
  std::int64_t g = home.mortgage_years;
  // Payments stop at the sale or at the end of the term, whichever is earlier. With 10 years left,
  // a sale in year 4 gives g = 4, and a sale in year 12 gives g = 10.
  if (home.has_sale && !(mortgage && t >= home.mortgage_years)) g = t;
  g = std::max<std::int64_t>(g, 0);
  if (g <= span) {
    const std::int64_t stopped =
        mortgage ? cents::round(12 * p / std::pow(kPriceGrowth, static_cast<double>(g))) : 0;
    for (std::int64_t k = g; k <= span; ++k) {
      // Rent starts the year after the sale, while the stopped payments count from year g itself.
      const std::int64_t amount = cents::sub(home.has_sale && k > t ? home.rent_after : 0, stopped);
      if (amount != 0) out.push_back({amount, cents::year32(first_year + k)});
    }
  }
  if (home.has_sale && t >= 0 && t <= span) {
    const double discount = std::pow(kPriceGrowth, static_cast<double>(t));
    const std::int64_t price = cents::round(static_cast<double>(home.value) * discount);
    const std::int64_t exclusion =
        filing == tax::federal::FilingStatus::MarriedJoint ? kExclusionJoint : kExclusion;
    // The gain is taxed in sale-year money. A $600,000 home sold at once by a single filer, with a
    // basis of $200,000 and 6% costs, gains $114,000 and owes $17,100.
    const std::int64_t gain =
        cents::sub(cents::sub(cents::sub(price, exclusion), home.basis),
                   cents::round(home.selling_cost * static_cast<double>(price)));
    const std::int64_t tax =
        cents::round(kGainRate * static_cast<double>(std::max<std::int64_t>(gain, 0)));
    const std::int64_t owed = t < home.mortgage_years
                                  ? balance_after(home.mortgage_balance, home.mortgage_years,
                                                  static_cast<std::int32_t>(t), home.mortgage_rate)
                                  : 0;
    const std::int64_t sale = cents::add(
        cents::add(cents::sub(cents::round(home.selling_cost * static_cast<double>(home.value)),
                              home.value),
                   home.replacement_cost),
        cents::add(cents::round(static_cast<double>(owed) / discount),
                   cents::round(static_cast<double>(tax) / discount)));
    const auto year = cents::year32(first_year + t);
    // The loop may already hold an entry for the sale year, so the sale is added to it to keep one
    // entry a year. A sale appended here can follow later rent years, so the list is not always in
    // year order.
    const auto same = std::find_if(
        out.begin(), out.end(), [&](const projection::OneTimeCost& c) { return c.year == year; });
    if (same != out.end()) {
      same->amount = cents::add(same->amount, sale);
    } else {
      out.push_back({sale, year});
    }
  }
  return out;
}

}  // namespace fin_plan::housing
