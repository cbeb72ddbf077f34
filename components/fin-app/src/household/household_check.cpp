// household_check.cpp: the one check a household passes before it is stored, previewed or
// planned, and the checks of its rows. Each answers only the first problem.
#include <fmt/format.h>

#include "fin_app/household/household.hpp"
#include "fin_core/person.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/params.hpp"

namespace fin_app::household {

namespace {

using Problem = std::optional<std::string>;

// Both ends are allowed. The 64-bit parameters let the 32-bit ages, years and rates pass in
// without loss.
bool within(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return v >= lo && v <= hi;
}
// An unset value is never outside, so optional fields left blank pass each check built on this.
template <class T>
bool outside(const std::optional<T>& v, std::int64_t lo, std::int64_t hi) {
  return v && !within(*v, lo, hi);
}

std::string named(std::string_view name, std::string_view rule) {
  return std::string(name) + std::string(rule);
}

// Accepts either case, because the move's state is still as typed when validate runs. The letters
// are compared by range, so the answer does not depend on the locale.
bool two_letters(std::string_view s) {
  if (s.size() != 2) return false;
  for (const char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The order of the checks decides which message is shown. The age needs a readable birth date, and
// the retirement check needs the age.
Problem check_person(const PersonRow& p, Day today) {
  std::string name = fin_core::text::trim(p.name);
  if (name.empty()) name = "A person";
  const auto birth = fin_core::day::parse_day(p.birthDate);
  if (!birth) return "Enter birth dates as YYYY-MM-DD.";
  const std::int32_t age = fin_core::person::age_on(*birth, today);
  if (!within(age, 18, 100))
    return named(name, ": birth date should make them between 18 and 100.");
  // Someone aged 44 today may retire at 44 but not at 43. plan_input relies on this when it works
  // out the last working year.
  if (p.retireAge < age)
    return named(name, ": retirement age must be at or after their current age.");
  if (p.retireAge > 100) return named(name, ": retirement age is too high.");
  if (p.ssAnnualCents < 0) return "Amounts cannot be negative.";
  // A blank relationship passes like a missing one. Otherwise the untrimmed text must match
  // exactly, so " spouse" is refused.
  if (p.relationship && !fin_core::text::trim_view(*p.relationship).empty() &&
      *p.relationship != "self" && *p.relationship != "spouse" && *p.relationship != "partner")
    return named(name, ": choose self, spouse or partner.");
  return std::nullopt;
}

// The kind, employer match and HSA amounts are not looked at here; streams_of refuses bad ones
// when the plan input is built.
Problem check_stream(const StreamRow& s, std::size_t people, Day today) {
  const std::string& label = s.label;  // as stored: no trimming, no stand-in
  const std::int64_t year = fin_core::day::year_of(today);
  // The person is an index from 0, so with two people only 0 and 1 pass. streams_of later uses it
  // to look up that person's last working year.
  if (s.person >= people) return named(label, ": choose which person earns it.");
  if (s.annualCents < 0 || s.contributionCents < 0) return "Amounts cannot be negative.";
  // Equal years pass and mean a stream of a single year. With either year unset there is nothing
  // to compare.
  if (s.startYear && s.endYear && *s.endYear < *s.startYear)
    return named(label, ": the last year is before the first year.");
  if (auto p = check_growth(label, s.growthBp, s.limitCents)) return p;
  if (s.changes.size() > 30) return named(label, ": that is too many changes (30 at most).");
  for (const ChangeRow& c : s.changes)
    if (auto p = c.check(label, today)) return p;
  // If today is in 2025, the years 2024 to 2105 pass, so a stream may have begun last year.
  if (outside(s.startYear, year - 1, year + 80) || outside(s.endYear, year - 1, year + 80))
    return fmt::format("{}: pick years between now and {}.", label, year + 80);
  return std::nullopt;
}

}  // namespace

// An unknown key is answered with the lookup's own error text, and a known key needs a label equal
// to one of its options. An empty map passes.
std::optional<std::string> check_picks(const std::map<std::string, std::string>& picks) {
  const auto& defaults = fin_plan::params::Assumptions::defaults();
  for (const auto& [key, label] : picks) {
    const auto parameter = defaults.get(key);
    if (!parameter) return parameter.error().text();
    bool found = false;
    for (const auto& option : parameter->options()) found = found || option.label == label;
    if (!found) return fmt::format("'{}' has no option '{}'.", key, label);
  }
  return std::nullopt;
}

// Shared by income streams and household spending, with the name opening the message. Growth is in
// hundredths of a percent, so 5000 is 50%. A limit of 0 passes; only a negative one is refused.
std::optional<std::string> check_growth(std::string_view name, std::optional<std::int32_t> growth,
                                        std::optional<std::int64_t> limit) {
  if (outside(growth, -5000, 5000))
    return named(name, ": yearly growth should be from -50% to +50%.");
  if (limit && *limit < 0) return named(name, ": the limit cannot be negative.");
  return std::nullopt;
}

// A change must set an amount, apply a one-off step or give a new growth rate. Zero counts as
// given, because the test is whether the field is set and not what it holds.
std::optional<std::string> ChangeRow::check(std::string_view label, Day today) const {
  const std::int64_t y = fin_core::day::year_of(today);
  // The window reaches 80 years to either side: with today in 2025, 1945 to 2105 pass.
  if (!within(year, y - 80, y + 80))
    return fmt::format("{}: pick a change year near now, like {}.", label, y + 5);
  if (setCents && *setCents < 0) return named(label, ": a new amount cannot be negative.");
  if (outside(stepBp, -10000, 100000))
    return named(label, ": a one-off change should be from -100% to +1000%.");
  if (growthBp) {
    // A growth rate within range is enough by itself, so this returns before the test below that
    // asks for an amount or a step.
    if (within(*growthBp, -5000, 5000)) return std::nullopt;
    return named(label, ": yearly growth should be from -50% to +50%.");
  }
  if (!setCents && !stepBp) return fmt::format("{}: say what changes in {}.", label, year);
  return std::nullopt;
}

std::optional<std::string> ReplacementRow::check(std::int32_t y) const {
  std::string name = fin_core::text::trim(label);
  if (name.empty()) name = "A recurring purchase";
  if (cents < 0) return named(name, ": the cost cannot be negative.");
  if (!within(everyYears, 1, 50))
    return fmt::format("{}: choose how often, from every year to every {} years.", name, 50);
  // Widening y to 64 bits first keeps the sums from overflowing. For 2025 the allowed years are
  // 1965 to 2105, so a purchase cycle may start in the past.
  if (outside(firstYear, std::int64_t{y} - 60, std::int64_t{y} + 80))
    return fmt::format("{}: enter the year of the next purchase, like {}.", name,
                       std::int64_t{y} + 2);
  if (outside(endAge, 18, 120)) return named(name, ": the last age should be between 18 and 120.");
  if (outside(growthBp, -1000, 1000))
    return named(name, ": price growth above inflation should be between -10% and 10%.");
  return std::nullopt;
}

std::optional<std::string> SurvivorRow::check(std::size_t people) const {
  // Index 1 passes even in a household of one. to_engine then answers nothing for a person who is
  // not there, and plan_input asks for a survivor plan only when there are at least two people.
  if (person >= std::max<std::size_t>(people, 2)) return "Choose which partner dies.";
  if (outside(deathAge, 18, 120)) return "Enter an age at death between 18 and 120.";
  if (outside(spendingBp, 0, 15000) || outside(pensionBp, 0, 15000))
    return "Shares should be between 0% and 150%.";
  if ((finalCents && *finalCents < 0) || insuranceCents < 0)
    return "Final expenses and life insurance cannot be negative.";
  return std::nullopt;
}

// The checks run in a fixed order and the first problem ends them, so moving one changes which
// message a user sees. Limits on the number of rows come before the loops over them.
std::optional<std::string> Household::validate(Day today) const {
  const std::int32_t year = fin_core::day::year_of(today);
  // 1-2. People.
  if (people.empty() || people.size() > 4) return "A household needs between one and four people.";
  for (const PersonRow& p : people)
    if (auto problem = check_person(p, today)) return problem;
  // 3. Pre-tax share.
  if (outside(traditionalFirstBp, 0, 10000))
    return "The pre-tax account share should be from 0% to 100%.";
  // 4-5. Streams.
  if (streams.size() > 20) return "That is more income sources than Marlow can plan with (20).";
  for (const StreamRow& s : streams)
    if (auto problem = check_stream(s, people.size(), today)) return problem;
  // 6-7. Spending.
  if (auto problem = check_growth("Spending", spendingGrowthBp, spendingLimitCents)) return problem;
  if (spendingChanges.size() > 30) return "Spending: that is too many changes (30 at most).";
  for (const ChangeRow& c : spendingChanges)
    if (auto problem = c.check("Spending", today)) return problem;
  // 8. Student loans.
  if (studentLoans.size() > 20) return "That is more student loans than Marlow can plan with (20).";
  for (const StudentLoanRow& loan : studentLoans)
    if (auto problem = loan.check(people.size(), today)) return problem;
  // 9-10. State and move.
  if (!two_letters(state)) return "State should be a two-letter code like TX.";
  // The move is optional, but once present both its state and its year must pass. Whether it leads
  // to a different state is decided in plan_input.
  if (moveTo) {
    if (!two_letters(moveTo->state))
      return "The state you move to should be a two-letter code like FL.";
    if (!within(moveTo->year, 1900, 2200)) return "Enter the year of the move, like 2030.";
  }
  // 11. Recurring purchases.
  if (replacements.size() > 40)
    return "That is more recurring purchases than Marlow can plan with (40).";
  for (const ReplacementRow& r : replacements)
    if (auto problem = r.check(year)) return problem;
  // 12. Survivor.
  if (survivor)
    if (auto problem = survivor->check(people.size())) return problem;
  // 13. Account start ages.
  if (hold && (outside(hold->taxable, 1, 120) || outside(hold->traditional, 1, 120) ||
               outside(hold->roth, 1, 120)))
    return "Enter the age to start using an account, like 60.";
  // 14. Balances.
  if (spendingCents < 0 || taxableCents < 0 || traditionalCents < 0 || rothCents < 0 ||
      cashCents < 0)
    return "Amounts cannot be negative.";
  // 15. Assumption picks.
  return check_picks(picks);
}

}  // namespace fin_app::household
