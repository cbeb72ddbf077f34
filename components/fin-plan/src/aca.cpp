// aca.cpp: the age curve, the contribution bands and the premium-credit estimate.
#include "fin_plan/aca.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "json_numbers.hpp"
#include "wide.hpp"

namespace fin_plan::aca {

namespace {

// Estimates the yearly premium credit of a household from the ages to be covered, its size, its
// income and a monthly benchmark premium. estimate checks its input, turns the quoted premium into
// a yearly one for each person through age_factor, and sets the sum against the share of income
// that contribution_percentage gives. The credit is what the benchmark costs beyond that share,
// and nothing is credited above 400 percent of the poverty line. Both look-ups scan constant
// tables upward and rely on their ascending order.
constexpr double kQuotedFactor = 1.278;  // the benchmark is quoted for age 40

// The age curve from 21 to 64, straight between these points.
constexpr std::array<std::pair<std::int32_t, double>, 10> kCurve{{
    {21, 1.0},
    {25, 1.004},
    {30, 1.135},
    {35, 1.222},
    {40, 1.278},
    {45, 1.5},
    {50, 1.786},
    {55, 2.23},
    {60, 2.714},
    {64, 3.0},
}};

double age_factor(std::int32_t age) {
  if (age < 15) return 0.765;
  if (age <= 21) return 1.0;
  if (age >= 64) return 3.0;
  // Only ages 22 to 63 get here, so the first point not below the age always has a predecessor.
  for (std::size_t i = 1; i < kCurve.size(); ++i) {
    const auto [to_age, to_factor] = kCurve[i];
    if (age > to_age) continue;
    const auto [from_age, from_factor] = kCurve[i - 1];
    return from_factor + (to_factor - from_factor) * static_cast<double>(age - from_age) /
                             static_cast<double>(to_age - from_age);
  }
  return 3.0;
}

struct Band {
  double from;  // percent of the poverty line, held by the band
  double to;    // not held, but for the last band's 400
  // Percent of income expected at `from`, moving in a straight line to `end` at `to`.
  double start;
  double end;
};

constexpr std::array<Band, 6> kBands{{
    {0, 133, 2.10, 2.10},
    {133, 150, 3.14, 4.19},
    {150, 200, 4.19, 6.60},
    {200, 250, 6.60, 8.44},
    {250, 300, 8.44, 9.96},
    {300, 400, 9.96, 9.96},
}};

// The expected-contribution percentage at `percent` of the poverty line (0 to 400).
double contribution_percentage(double percent) {
  // Exactly 400 is below no band's `to`, so the last band is the starting choice.
  const Band* band = &kBands.back();
  for (const Band& b : kBands) {
    if (percent < b.to) {
      band = &b;
      break;
    }
  }
  // For 175 percent the band is 150 to 200 and along is 0.5, giving 4.19 + 2.41 * 0.5 = 5.395.
  const double along = std::clamp((percent - band->from) / (band->to - band->from), 0.0, 1.0);
  return band->start + (band->end - band->start) * along;
}

}  // namespace

fin_core::json::OrderedJson to_json(const AcaEstimate& e) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["benchmarkCents"] = e.benchmark_cents;
  out["fplPercent"] = finite_or_null(e.fpl_percent);
  out["expectedCents"] = e.expected_cents;
  out["creditCents"] = e.credit_cents;
  out["netCents"] = e.net_cents;
  out["netPerPersonCents"] = e.net_per_person_cents;
  out["cliffCents"] = e.cliff_cents;
  out["medicaidLikely"] = e.medicaid_likely;
  return out;
}

tl::expected<AcaEstimate, std::string> estimate(std::span<const std::int32_t> ages,
                                                std::int64_t household_size,
                                                std::int64_t income_cents,
                                                std::int64_t benchmark_monthly_cents) {
  // An empty list must stop here, because the net cost is later divided by the number covered.
  if (ages.empty()) return tl::unexpected(std::string("Add at least one person who needs cover."));
  if (benchmark_monthly_cents < 1 || income_cents < 0)
    return tl::unexpected(std::string("Income and premium must be positive."));
  const auto covered = static_cast<std::int64_t>(ages.size());
  if (covered > kMostPeople)
    return tl::unexpected(std::string("Add at most 20 people who need cover."));
  if (household_size < 1 || household_size > kMostPeople)
    return tl::unexpected(std::string("Household size should be between 1 and 20."));

  // The yearly premium at factor 1.0: 50000 cents a month becomes 600000 / 1.278, about 469484,
  // and age 40 brings it back to 600000.
  const double base = static_cast<double>(benchmark_monthly_cents) * 12.0 / kQuotedFactor;
  Wide total = 0;
  for (const std::int32_t age : ages) total += tax::round_cents(base * age_factor(age));
  const auto benchmark = narrow(total);
  if (!benchmark) return tl::unexpected(tax::amount_too_large());

  // Three covered people in a household given as 2 are measured against the line for 3.
  const std::int64_t poverty = poverty_line(std::max(covered, household_size));
  // In double: the income times 100 cannot overflow there.
  const double percent = static_cast<double>(income_cents) * 100.0 / static_cast<double>(poverty);
  AcaEstimate out;
  out.benchmark_cents = *benchmark;
  // Tested on the unrounded percent, so 400.04 is over the limit although it is reported as 400.0.
  if (percent > 400.0) {
    out.expected_cents = *benchmark;
  } else {
    const std::int64_t expected = tax::round_cents(contribution_percentage(percent) / 100.0 *
                                                   static_cast<double>(income_cents));
    out.credit_cents = std::max<std::int64_t>(*benchmark - expected, 0);
    // Capped so that expected and credit add up to the benchmark.
    out.expected_cents = std::min(expected, *benchmark);
  }
  out.fpl_percent = std::round(percent * 10.0) / 10.0;
  out.net_cents = *benchmark - out.credit_cents;
  // Integer division drops the fraction: 100000 cents among 3 gives 33333.
  out.net_per_person_cents = out.net_cents / covered;
  out.cliff_cents = 4 * poverty;
  out.medicaid_likely = percent < 138.0;
  return out;
}

}  // namespace fin_plan::aca
