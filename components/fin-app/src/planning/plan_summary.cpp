// plan_summary.cpp: see plan_summary.hpp.
#include "fin_app/planning/plan_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fin_app/household/household.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/text.hpp"

namespace fin_app::plan_summary {

namespace {

// Turns a finished plan projection into one plain sentence, a tone and the numbers that go with
// it. summarize works out the age, picks one of three sentence shapes by whether the first person
// is still working and how many people there are, and takes its money, article and name wording
// from the small helpers. to_json then writes the result, with null for a rate that is not finite
// or an absent retirement age.
std::string name_or_you(const std::string& name) {
  std::string trimmed = fin_core::text::trim(name);
  return trimmed.empty() ? "you" : trimmed;
}

}  // namespace

fin_core::json::OrderedJson to_json(const PlanSummary& s) {
  using fin_core::json::OrderedJson;
  OrderedJson out;
  out["sentence"] = s.sentence;
  out["tone"] = s.tone;
  out["successRate"] = std::isfinite(s.success_rate) ? OrderedJson(s.success_rate) : OrderedJson();
  out["horizonAge"] = s.horizon_age;
  out["monthlySpendingCents"] = s.monthly_spending_cents;
  out["retireAge"] = s.retire_age ? OrderedJson(*s.retire_age) : OrderedJson();
  out["example"] = s.example;
  return out;
}

std::string monthly_money(std::int64_t monthly_cents) {
  // Adding 1 before the negation and 1 after it keeps the lowest 64-bit value from overflowing.
  const std::uint64_t m = monthly_cents < 0 ? static_cast<std::uint64_t>(-(monthly_cents + 1)) + 1
                                            : static_cast<std::uint64_t>(monthly_cents);
  const std::uint64_t d = m / 100 + (m % 100 >= 50 ? 1 : 0);  // (m + 50) / 100 without overflow
  // 99,950 cents is the first amount that rounds to $1,000. Smaller amounts keep whole dollars and
  // the rest go to the nearest hundred: 123,456 cents gives d = 1235 and prints $1,200, while
  // 125,000 gives 1250 and prints $1,300.
  if (m < 99'950) return "$" + text_limits::with_commas(d);
  return "$" + text_limits::with_commas((d / 100 + (d % 100 >= 50 ? 1 : 0)) * 100);
}

std::string_view article(std::int64_t percent) {
  // From 0 to 100, these are the numbers whose spoken form starts with a vowel sound, as in "an
  // 85% chance".
  if (percent == 8 || percent == 11 || percent == 18 || (percent >= 80 && percent <= 89))
    return "an";
  return "a";
}

Result<PlanSummary> summarize(const household::Household& household,
                              const fin_plan::quickplan::QuickPlanResult& result,
                              fin_core::day::Day today, bool example) {
  auto age = household.age_on(today);
  if (!age) return fail(age.error());
  const double rate = result.success_rate;
  // A rate that is not finite is worded as 0%, because llround has no meaningful result for it.
  const std::int64_t percent =
      std::isfinite(rate) ? static_cast<std::int64_t>(std::llround(rate * 100)) : 0;
  PlanSummary out;
  out.monthly_spending_cents = household.spendingCents / 12;
  const bool working = !household.people.empty() && household.people[0].retireAge > *age;
  const std::string money = monthly_money(out.monthly_spending_cents);
  const std::string chance = std::string(article(percent)) + " " + std::to_string(percent) +
                             "% chance the money lasts to " + std::to_string(result.horizon_age);
  std::string sentence;
  if (!working) {
    sentence = "Spending " + money + " a month (in today's dollars) gives " + chance + ".";
  } else if (household.people.size() == 1) {
    sentence = "You can retire at " + std::to_string(household.people[0].retireAge) +
               " and spend " + money + " a month (in today's dollars) with " + chance + ".";
  } else {
    const auto& a = household.people[0];
    const auto& b = household.people[1];
    sentence = "If " + name_or_you(a.name) + " retires at " + std::to_string(a.retireAge) +
               " and " + name_or_you(b.name) + " at " + std::to_string(b.retireAge) +
               ", you can spend " + money + " a month (in today's dollars) with " + chance + ".";
  }
  if (result.depleted_year) {
    std::int64_t at = 0;
    const auto hit = std::find_if(result.years.begin(), result.years.end(),
                                  [&](const auto& y) { return y.year == *result.depleted_year; });
    if (hit != result.years.end()) {
      at = hit->age;
    } else {
      // With no row for that year, the age is counted on from today's: age 60 in 2026 and a
      // depleted year of 2050 give 60 + 24 = 84.
      at = std::int64_t{*age} +
           (std::int64_t{*result.depleted_year} - std::int64_t{fin_core::day::year_of(today)});
    }
    sentence += " On the average path it runs out around age " + std::to_string(at) + ".";
  }
  if (example)
    sentence = "Example plan: " + sentence + " Enter your own household on the Retirement page.";
  out.sentence = std::move(sentence);
  // The tone uses the unrounded rate, so 0.846 reads as 85% in the sentence but is still "ok". NaN
  // fails both comparisons and gives "bad".
  out.tone = rate >= 0.85 ? "good" : rate >= 0.65 ? "ok" : "bad";
  out.success_rate = rate;
  out.horizon_age = result.horizon_age;
  if (working) out.retire_age = household.people[0].retireAge;
  out.example = example;
  return out;
}

}  // namespace fin_app::plan_summary
