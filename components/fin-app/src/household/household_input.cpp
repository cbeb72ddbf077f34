// household_input.cpp: the planning engine's input built from a checked household. Years and
// amounts that come from the page are combined in 64 or 128 bits and held to the engine's
// widths, so that no value the readers accept overflows.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fin_app/goals/student_loan_flows.hpp"
#include "fin_app/household/household.hpp"
#include "fin_core/person.hpp"
#include "fin_core/result.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/family.hpp"
#include "fin_plan/healthcare.hpp"
#include "fin_plan/housing.hpp"
#include "fin_plan/local.hpp"
#include "fin_plan/schedule.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_app::household {

namespace pj = fin_plan::projection;
using fin_plan::tax::federal::FilingStatus;
// The error is a plain sentence meant for the user, which plan_input passes on unchanged.
template <class T>
using Built = tl::expected<T, std::string>;

namespace {

// Holds a 64-bit year to the engine's 32-bit width: 3000000000 becomes 2147483647 instead of
// wrapping to a negative year.
std::int32_t year32(std::int64_t y) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
}

// The text must equal one of the engine's own spellings exactly. No match gives nothing, which
// plan_input turns into a message.
std::optional<FilingStatus> filing_of(std::string_view text) {
  for (const FilingStatus s : fin_plan::tax::federal::kFilingStatuses)
    if (fin_plan::tax::federal::filing_text(s) == text) return s;
  return std::nullopt;
}

// Ignores case because states can arrive as typed: "tx" and "TX" must count as the same state.
bool same_letters(std::string_view a, std::string_view b) {
  return fin_core::text::iequals_ascii(a, b);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Rates change from hundredths of a percent to fractions, so a step of 250 becomes 0.025. Fields
// that are not set are left as the engine's type starts them, which keeps "no step" apart from "a
// step of zero".
fin_plan::schedule::AmountChange engine_change(const ChangeRow& c) {
  fin_plan::schedule::AmountChange out;
  out.set = c.setCents;
  if (c.stepBp) out.step = *c.stepBp / 10000.0;
  if (c.growthBp) out.growth = *c.growthBp / 10000.0;
  out.year = c.year;
  return out;
}

// Used for both income streams and household spending. Missing growth means 0, while a missing
// limit is passed on as missing.
fin_plan::schedule::Schedule schedule_of(std::int64_t start, std::optional<std::int32_t> growth,
                                         std::optional<std::int64_t> limit,
                                         const std::vector<ChangeRow>& changes) {
  fin_plan::schedule::Schedule s;
  s.start = start;
  s.growth = growth.value_or(0) / 10000.0;
  s.limit = limit;
  for (const ChangeRow& c : changes) s.changes.push_back(engine_change(c));
  return s;
}

// The flags overlap: public and military pensions also set pension, and everything except wages
// sets not_earned.
struct Kind {
  bool wages = false, not_earned = false, pension = false, public_pension = false, military = false;
};

// A missing or blank kind means wages. Case and outer spaces do not matter, so " Pension " is read
// as "pension"; any other word is an error.
Built<Kind> kind_of(const std::optional<std::string>& kind) {
  const std::string k = fin_core::text::ascii_lower(fin_core::text::trim(kind.value_or("")));
  if (k.empty() || k == "wages") return Kind{true, false, false, false, false};
  if (k == "pension") return Kind{false, true, true, false, false};
  if (k == "public_pension") return Kind{false, true, true, true, false};
  if (k == "military_pension") return Kind{false, true, true, false, true};
  if (k == "other") return Kind{false, true, false, false, false};
  return tl::unexpected(fmt::format("Unknown income type \"{}\".", k));
}

// The engine's income runs of one stream; `last_working` by person.
Built<std::vector<pj::IncomeStream>> streams_of(const StreamRow& s, std::int32_t this_year,
                                                const std::vector<std::int32_t>& last_working) {
  MARLOW_ASSIGN_OR_RETURN(auto kind, kind_of(s.kind));
  if (s.contributionCents < 0 || s.employerMatchCents < 0 || s.hsaCents < 0)
    return tl::unexpected(std::string("Savings and match amounts cannot be negative."));
  const std::size_t owner = static_cast<std::size_t>(s.person);
  // There is one entry per person, and validate has already held the stream's person below that
  // count, so the lookup finds its entry.
  const std::int32_t worked = last_working.at(owner);
  const std::int32_t later = year32(std::int64_t{this_year} + 100);
  std::int32_t first = this_year, last = later;
  // Wages stop by default in the owner's last working year. The explicit first and last years
  // below are applied afterwards, so they win over the defaults of the kind.
  if (kind.wages) last = worked;
  if (kind.pension) first = worked;
  if (s.startYear) first = *s.startYear;
  if (s.endYear) last = *s.endYear;
  // An empty span is not an error. Someone who retires at their current age has a last working
  // year before this year, so wages without explicit years give no stream at all.
  if (last < first || s.annualCents == 0) return std::vector<pj::IncomeStream>{};

  const auto stream = [&](std::int32_t from, std::int32_t to, std::int64_t amount) {
    pj::IncomeStream out;
    out.name = s.label;
    out.owner = owner;
    out.amount = amount;
    if (kind.wages) {
      // Savings cannot exceed the pay of the run they belong to: a contribution of 2000000 on pay
      // of 1500000 is cut to 1500000. Streams that are not wages skip this block, so their
      // savings, match and self-employment fields have no effect.
      out.contribution = std::min(s.contributionCents, amount);
      out.employer_match = s.employerMatchCents;
      out.hsa = std::min(s.hsaCents, amount);
      out.self_employed = s.selfEmployed;
    }
    out.first_year = from;
    out.last_year = to;
    out.not_earned = kind.not_earned;
    out.pension = kind.pension;
    out.public_pension = kind.public_pension;
    out.military_pension = kind.military;
    return out;
  };
  const double growth = s.growthBp.value_or(0) / 10000.0;
  // Pay that never changes needs no year-by-year schedule, so the whole span becomes one stream.
  // The small tolerance avoids comparing a floating-point number with exactly zero.
  if (s.changes.empty() && std::abs(growth) < 1e-12)
    return std::vector<pj::IncomeStream>{stream(first, last, s.annualCents)};
  // The schedule is worked out from the stream's own first year, even when that has passed, so
  // that growth and changes count from there. Past years are cut off only afterwards.
  const auto amounts =
      schedule_of(s.annualCents, s.growthBp, s.limitCents, s.changes).amounts(first, last);
  const std::int32_t from = std::max(first, this_year);
  std::vector<pj::IncomeStream> out;
  // Each run becomes its own stream. With this year 2025, a run from 2024 to 2026 is kept as 2025
  // to 2026, and a run ending in 2024 is dropped.
  for (const fin_plan::schedule::Run& run : fin_plan::schedule::runs(amounts)) {
    if (run.last < from) continue;
    out.push_back(stream(std::max(run.first, from), run.last, run.amount));
  }
  return out;
}

std::string child_name(const ChildRow& c) {
  std::string name = fin_core::text::trim(c.name);
  return name.empty() ? std::string("A child") : name;
}

// Called from plan_input and not from validate, so these problems appear when a plan is built or
// previewed.
std::optional<std::string> check_child(const ChildRow& c) {
  if (c.childcareCents < 0 || c.collegeCents < 0)
    return "Childcare and college costs cannot be negative.";
  const std::string name = child_name(c);
  if (c.birthDate) {
    const std::string trimmed = fin_core::text::trim(*c.birthDate);
    // A blank birth date is allowed here; the range test on birth_year() below still applies to
    // the child.
    if (!trimmed.empty() && !fin_core::day::parse_day(trimmed))
      return name + ": enter the birth date as YYYY-MM-DD.";
  }
  const std::int32_t born = c.birth_year();
  if (born < 1900 || born > 2200) return name + ": enter a four-digit birth year.";
  const std::string relation = c.relationship.value_or("child");
  if (relation != "child" && relation != "grandchild" && relation != "dependent")
    return name + ": choose child, grandchild or dependent.";
  if (c.collegeAge && (*c.collegeAge < 14 || *c.collegeAge > 40))
    return name + ": college should start between ages 14 and 40.";
  if (c.collegeYears && (*c.collegeYears < 1 || *c.collegeYears > 8))
    return name + ": college should last 1 to 8 years.";
  return std::nullopt;
}

// The amounts and rates are checked before any are handed to the housing code. Rates are in
// hundredths of a percent, so the upper bound of 3000 is 30 percent.
Built<std::vector<pj::OneTimeCost>> home_costs(const HomeRow& home, FilingStatus filing,
                                               std::int32_t first, std::int32_t last) {
  if (home.valueCents < 0 || home.basisCents < 0 || home.mortgageBalanceCents < 0)
    return tl::unexpected(std::string("Home amounts cannot be negative."));
  const auto rate_ok = [](std::int32_t bp) { return bp >= 0 && bp <= 3000; };
  if (!rate_ok(home.mortgageRateBp) || !rate_ok(home.sellingCostBp))
    return tl::unexpected(
        std::string("Mortgage rate and selling costs should be between 0 and 30 percent."));
  fin_plan::housing::HomePlan plan;
  plan.has_sale = home.sellYear.has_value();
  // The 0 is only a filler for a home that is not sold; has_sale says whether the year means
  // anything.
  plan.sell_year = home.sellYear.value_or(0);
  plan.value = home.valueCents;
  plan.basis = home.basisCents;
  plan.mortgage_balance = home.mortgageBalanceCents;
  plan.mortgage_rate = home.mortgageRateBp / 10000.0;
  plan.selling_cost = home.sellingCostBp / 10000.0;
  plan.replacement_cost = home.replacementCostCents;
  plan.rent_after = home.rentAfterCents;
  plan.mortgage_years = home.mortgageYearsLeft;
  return fin_plan::housing::yearly_costs(plan, filing, first, last);
}

Built<std::vector<pj::OneTimeCost>> health_costs(const std::optional<HealthRow>& detail,
                                                 std::span<const pj::Person> people,
                                                 std::int32_t first) {
  // A household that turns on health costs without details gets these figures. They are given by
  // position, so they must follow the order of HealthRow's fields, and they pass through the same
  // checks as entered ones.
  const HealthRow h = detail.value_or(HealthRow{960000, 550000, 150, 82, 3, 11000000, 5000});
  if (h.pre65Cents < 0 || h.post65Cents < 0 || h.ltcAnnualCents < 0 || h.ltcYears < 0)
    return tl::unexpected(std::string("Healthcare amounts cannot be negative."));
  if (h.excessInflationBp < 0 || h.excessInflationBp > 1000 || h.ltcChanceBp < 0 ||
      h.ltcChanceBp > 10000)
    return tl::unexpected(std::string(
        "Healthcare growth should be 0 to 10 percent and the chance of care 0 to 100 percent."));
  fin_plan::healthcare::HealthPlan plan;
  // Long-term care counts only when both the start age and the number of years are above zero; a
  // zero in either switches it off.
  plan.care = h.ltcStartAge > 0 && h.ltcYears > 0;
  plan.care_person = 0;
  plan.care_cost = h.ltcAnnualCents;
  plan.care_chance = h.ltcChanceBp / 10000.0;
  plan.care_start_age = h.ltcStartAge;
  plan.care_years = h.ltcYears;
  plan.before_65 = h.pre65Cents;
  plan.from_65 = h.post65Cents;
  plan.growth = h.excessInflationBp / 10000.0;
  // The 95 is the same last age that plan_input uses for its end year and horizon, so change them
  // together.
  return fin_plan::healthcare::yearly_costs(plan, people, first, 95);
}

// Takes the second list by value and moves its items out, so a caller that has finished with a
// list should pass it with std::move to avoid a copy.
template <class T>
void append(std::vector<T>& to, std::vector<T> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// The first person stands for the household: this age sets how far replacement_schedule looks
// ahead.
tl::expected<std::int32_t, std::string> Household::age_on(Day day) const {
  if (people.empty()) return tl::unexpected(std::string("Add at least one person."));
  const auto birth = fin_core::day::parse_day(people[0].birthDate);
  if (!birth) return tl::unexpected(std::string("Enter birth dates as YYYY-MM-DD."));
  return fin_core::person::age_on(*birth, day);
}

// "fixed" returns the rule as the engine's type starts it. The rates and bands of the others are
// built in, and the household supplies only the name of the rule and the floor.
tl::expected<pj::SpendingRule, std::string> Household::spending_rule_value() const {
  pj::SpendingRule rule;
  if (spendingRule == "fixed") return rule;
  if (spendingRule == "percent") {
    rule.kind = pj::SpendingRule::Kind::Percent;
    rule.rate = 0.04;
    // Without a stated need the floor is a quarter of spending, in whole cents: 6000000 gives
    // 1500000.
    rule.floor = needsCents ? *needsCents : spendingCents / 4;
    return rule;
  }
  if (spendingRule == "vpw") {
    rule.kind = pj::SpendingRule::Kind::Vpw;
    rule.rate = 0.03;
    return rule;
  }
  if (spendingRule == "guardrails") {
    rule.kind = pj::SpendingRule::Kind::Guardrails;
    rule.band = 0.2;
    rule.adjust = 0.1;
    // Unlike the percent rule, an unset need means no floor here, and a negative one is raised to
    // 0.
    rule.floor = needsCents && *needsCents >= 0 ? *needsCents : 0;
    return rule;
  }
  return tl::unexpected(std::string("Choose a spending rule from the list."));
}

tl::expected<pj::WithdrawalOrder, std::string> Household::withdrawal_order_value(
    std::string_view text) {
  using O = pj::WithdrawalOrder;
  // Compares with the engine's own text for each order, so the accepted spellings are kept in one
  // place. A new order must be added to this list before it can be chosen.
  for (const O o : {O::Standard, O::TraditionalFirst, O::RothFirst, O::Blended})
    if (pj::order_text(o) == text) return o;
  return tl::unexpected(std::string("Choose a withdrawal order from the list."));
}

std::optional<pj::SurvivorPlan> SurvivorRow::to_engine(
    const std::vector<PersonRow>& people, const std::vector<ChildRow>& children) const {
  // validate lets index 1 through for a household of one, so the person may not exist; the answer
  // is then no survivor plan.
  if (person >= people.size()) return std::nullopt;
  const auto birth = fin_core::day::parse_day(people[person].birthDate);
  const std::int64_t born = birth ? fin_core::day::year_of(*birth) : 0;
  pj::SurvivorPlan plan;
  plan.person = static_cast<std::size_t>(person);
  // Unset fields take defaults: 0.7 of spending, 0.5 of the pension and 1500000 cents of final
  // costs. An explicit 0 is kept, because only an unset value falls back.
  plan.spending_share = spendingBp.value_or(7000) / 10000.0;
  plan.pension_share = pensionBp.value_or(5000) / 10000.0;
  plan.final_costs = finalCents.value_or(1500000);
  plan.insurance = insuranceCents;
  // Counted from the birth year: someone born in 1960 with no age given dies in 2045. The sum is
  // made in 64 bits and then held to the engine's width.
  plan.death_year = year32(born + deathAge.value_or(85));
  for (const ChildRow& c : children) {
    // Grandchildren and other dependents are passed over; a child with no stated relationship
    // counts.
    if (c.relationship.value_or("child") != "child") continue;
    const std::int32_t until = year32(std::int64_t{c.birth_year()} + 18);
    // Keeps the latest year in which a child turns 18: births in 2012 and 2016 give 2030 and then
    // 2034. has_child tells the first child from later ones, so it is set after this line.
    plan.child_until = plan.has_child ? std::max(plan.child_until, until) : until;
    plan.has_child = true;
  }
  return plan;
}

std::vector<double> traditional_shares(std::size_t people, std::optional<std::int32_t> first_bp,
                                       std::span<const pj::IncomeStream> streams) {
  std::vector<double> shares(people, 0.0);
  // A chosen split applies to the first two people and leaves the others at 0: 6000 gives 0.6 and
  // 0.4. The second share is taken as the remainder so that the two make up the whole.
  if (people > 1 && first_bp) {
    shares[0] = std::clamp(*first_bp, 0, 10000) / 10000.0;
    shares[1] = 1.0 - shares[0];
    return shares;
  }
  // Without a chosen split the results are income amounts in cents, not fractions, so they only
  // have meaning relative to each other. With no positive income they all stay 0.
  for (const pj::IncomeStream& s : streams)
    if (s.amount > 0 && s.owner < people) shares[s.owner] += static_cast<double>(s.amount);
  return shares;
}

std::vector<pj::OneTimeCost> spending_steps(const Household& h, std::int32_t first,
                                            std::int32_t last) {
  // Flat spending needs no corrections, so the schedule is skipped.
  if (h.spendingChanges.empty() && std::abs(h.spendingGrowthBp.value_or(0) / 10000.0) < 1e-12)
    return {};
  std::vector<pj::OneTimeCost> out;
  const auto amounts =
      schedule_of(h.spendingCents, h.spendingGrowthBp, h.spendingLimitCents, h.spendingChanges)
          .amounts(first, last);
  for (const auto& [year, amount] : amounts) {
    // Each entry is the difference from base spending, which the plan carries separately: 5100000
    // against 5000000 adds 100000, and 4800000 gives -200000. Subtracting in 128 bits avoids
    // overflow, and the result is then held to 64 bits.
    const __int128 diff = __int128{amount} - h.spendingCents;
    if (diff != 0)
      out.push_back(pj::OneTimeCost{
          static_cast<std::int64_t>(std::clamp<__int128>(diff, INT64_MIN, INT64_MAX)), year});
  }
  return out;
}

tl::expected<std::vector<fin_plan::recurring::Occurrence>, std::string>
Household::replacement_schedule(Day today) const {
  // Also proves that there is a first person with a readable birth date, which the unchecked
  // dereference two lines down depends on.
  MARLOW_ASSIGN_OR_RETURN(auto age, age_on(today));
  const std::int32_t this_year = fin_core::day::year_of(today);
  const std::int64_t born = fin_core::day::year_of(*fin_core::day::parse_day(people[0].birthDate));
  std::vector<fin_plan::recurring::Replacement> items;
  for (const ReplacementRow& r : replacements) {
    if (r.off) continue;
    fin_plan::recurring::Replacement item;
    item.name = fin_core::text::trim(r.label);
    item.cost = r.cents;
    item.every = r.everyYears;
    // Without a first year, the next purchase is one full interval away: every 8 years from 2025
    // means 2033.
    item.next = r.firstYear ? *r.firstYear : year32(std::int64_t{this_year} + r.everyYears);
    if (r.endAge) {
      item.has_end = true;
      // The end age is that of the first person, whoever the purchase is for.
      item.end_year = year32(born + *r.endAge);
    }
    item.growth = r.growthBp.value_or(0) / 10000.0;
    items.push_back(std::move(item));
  }
  // Runs to the year in which the first person reaches 95: at age 40 in 2025 that is 2080, the
  // same end year that plan_input works out.
  return fin_plan::recurring::schedule(items, this_year,
                                       year32(std::int64_t{this_year} - age + 95));
}

tl::expected<PlanExtra, std::string> Household::plan_extra(std::int32_t this_year,
                                                           std::int32_t end_year) const {
  PlanExtra extra;
  if (glide && glide->on) {
    fin_plan::glide::Glide g;
    g.path.start_stock = glide->startStockBp / 10000.0;
    g.path.end_stock = glide->endStockBp / 10000.0;
    g.path.start_age = glide->startAge;
    g.path.end_age = glide->endAge;
    // The path is checked only once all its fields are filled in. A glide path that is switched
    // off is not checked at all.
    if (auto problem = g.path.check()) return tl::unexpected(*problem);
    g.classes = fin_plan::glide::AssetClasses{0.05, 0.17, 0.015, 0.06, 0.1};
    g.plan_return = 0.04;
    g.plan_volatility = 0.11;
    extra.glide = g;
  }
  if (taxLaw && taxLaw->on) {
    fin_plan::taxlaw::TaxLaw law;
    law.from_year = taxLaw->fromYear;
    law.rate_change = taxLaw->rateChangeBp / 10000.0;
    law.deduction_change = taxLaw->deductionChangeBp / 10000.0;
    law.pre2018_rates = taxLaw->pre2018Rates;
    if (auto problem = fin_plan::taxlaw::check(law)) return tl::unexpected(*problem);
    extra.tax_law = law;
  }
  for (const EventRow& e : events) {
    // Events skipped here have no account to record, but plan_input still adds each one that is
    // not off to the one-time costs.
    if (e.off || e.cents <= 0 || !e.payFrom || e.payFrom->empty()) continue;
    std::optional<pj::Pot> pot;
    if (*e.payFrom == "cash") pot = pj::Pot::Cash;
    if (*e.payFrom == "taxable") pot = pj::Pot::Taxable;
    if (*e.payFrom == "traditional") pot = pj::Pot::Traditional;
    if (*e.payFrom == "roth") pot = pj::Pot::Roth;
    // Tested before the year, so an unknown account type is reported even for an event outside the
    // plan.
    if (!pot) return tl::unexpected(e.label + ": choose an account type to pay from.");
    // Events before this year or after the end year are left out without an error; both end years
    // are kept.
    if (e.year < this_year || e.year > end_year) continue;
    extra.paid_from.push_back(pj::PaidFrom{e.cents, e.year, *pot});
  }
  return extra;
}

tl::expected<pj::PlanInput, std::string> Household::plan_input(Day today) const {
  // 1-2. The check and the filing status.
  if (auto problem = validate(today)) return tl::unexpected(*problem);
  const auto filing_status = filing_of(filing);
  if (!filing_status) return tl::unexpected(std::string("Choose a filing status."));
  const std::int32_t this_year = fin_core::day::year_of(today);
  pj::PlanInput in;
  in.filing = *filing_status;

  // 3. People, their last working years and Social Security.
  std::vector<std::int32_t> last_working;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const PersonRow& p = people[i];
    const auto birth = fin_core::day::parse_day(p.birthDate);
    if (!birth) return tl::unexpected(std::string("Enter birth dates as YYYY-MM-DD."));
    const std::int32_t age = fin_core::person::age_on(*birth, today);
    in.people.push_back(pj::Person{fmt::format("p{}", i), fin_core::text::trim(p.name), *birth});
    // Someone aged 60 in 2025 who retires at 65 has 2029 as the last working year. Entries must be
    // added in the order of people, since streams_of finds them by index.
    last_working.push_back(year32(std::int64_t{this_year} + p.retireAge - age - 1));
    if (p.ssAnnualCents >= 1)
      in.social_security.push_back(pj::SocialSecurity{i, p.ssAnnualCents, 67});
  }
  const std::int32_t first_age = in.people[0].age_on(today);
  // The whole plan ends when the first person is 95, whatever the ages of the others.
  const std::int32_t end_year = year32(std::int64_t{this_year} - first_age + 95);

  // 4. Income streams.
  for (const StreamRow& s : streams) {
    // A stream can give no runs, one or several, so in.streams does not match the household's
    // streams by position.
    MARLOW_ASSIGN_OR_RETURN(auto runs, streams_of(s, this_year, last_working));
    append(in.streams, std::move(runs));
  }

  // 5. Home.
  std::vector<pj::OneTimeCost> home_cost;
  if (home) {
    MARLOW_ASSIGN_OR_RETURN(auto costs, home_costs(*home, in.filing, this_year, end_year));
    home_cost = std::move(costs);
  }

  // 6-7. Children.
  std::vector<fin_plan::family::Child> kids;
  for (const ChildRow& c : children) {
    if (auto problem = check_child(c)) return tl::unexpected(*problem);
    // College defaults to starting at 18 and lasting 4 years. This comes after check_child, so
    // ages and lengths that were entered are already within range.
    kids.push_back(fin_plan::family::Child{c.childcareCents, c.collegeCents, c.birth_year(),
                                           c.collegeAge.value_or(18), c.collegeYears.value_or(4)});
  }
  std::vector<pj::OneTimeCost> child_cost =
      fin_plan::family::yearly_costs(kids, in.filing, this_year, end_year, in.streams);

  // 8. Recurring purchases.
  MARLOW_ASSIGN_OR_RETURN(auto occurrences, replacement_schedule(today));

  // 9. Locality.
  if (locality && !locality->empty()) {
    // A local tax must be known and must belong to the home state. The state comparison ignores
    // case because in.state is put in capitals only near the end.
    const auto entry = fin_plan::local::find(*locality);
    if (!entry) return tl::unexpected(fmt::format("Unknown city or county tax: {}.", *locality));
    if (!same_letters(entry->state, state))
      return tl::unexpected(fmt::format("{} is a {} tax, but the household's state is {}.",
                                        entry->name, entry->state, state));
    in.locality = *locality;
  }

  // 10. Health.
  std::vector<pj::OneTimeCost> health_cost;
  if (health) {
    MARLOW_ASSIGN_OR_RETURN(auto costs, health_costs(healthDetail, in.people, this_year));
    health_cost = std::move(costs);
  }

  // 11. Survivor.
  if (survivor && survivor->on && people.size() > 1)
    in.survivor = survivor->to_engine(people, children);

  // 12. Shares of the pre-tax balance.
  in.traditional_shares = traditional_shares(people.size(), traditionalFirstBp, in.streams);

  // 13. Student loans.
  auto loans = student_loans::plan_flows(*this, in.streams, this_year, end_year);

  // 14. One-time costs, in their order.
  for (const EventRow& e : events)
    if (!e.off) in.one_time_costs.push_back(pj::OneTimeCost{e.cents, e.year});
  // Spending differences are added as one-time costs on top of in.spending, which holds the base
  // amount; dropping either would change the yearly total.
  append(in.one_time_costs, spending_steps(*this, this_year, end_year));
  append(in.one_time_costs, std::move(loans.costs));
  append(in.one_time_costs, std::move(health_cost));
  append(in.one_time_costs, std::move(home_cost));
  append(in.one_time_costs, std::move(child_cost));
  for (const auto& o : occurrences) in.one_time_costs.push_back(pj::OneTimeCost{o.cost, o.year});
  // The loan streams join only now, after family costs, the pre-tax shares and the loan flows were
  // worked out from the household's own income. Adding them earlier would feed them into those
  // results.
  append(in.streams, std::move(loans.streams));

  // 15. Spending rule and withdrawal order.
  MARLOW_ASSIGN_OR_RETURN(auto rule, spending_rule_value());
  in.spending_rule = rule;
  MARLOW_ASSIGN_OR_RETURN(auto order, withdrawal_order_value(withdrawalOrder));
  in.withdrawal_order = order;

  // 16. Move.
  if (moveTo && !same_letters(moveTo->state, state))
    in.move_to = std::pair{upper(moveTo->state), moveTo->year};

  // 17. Glide path, accounts paying events, tax law.
  MARLOW_ASSIGN_OR_RETURN(auto extra, plan_extra(this_year, end_year));
  // Unlike the one-time costs, these may be empty: a glide path or tax law that is missing or off
  // stays unset.
  in.glide = std::move(extra.glide);
  in.paid_from = std::move(extra.paid_from);
  in.tax_law = extra.tax_law;

  // 19. The rest.
  in.state = upper(state);
  in.cash = cashCents;
  in.taxable = taxableCents;
  in.traditional = traditionalCents;
  in.roth = rothCents;
  in.taxable_gain_share = 0.3;
  in.spending = spendingCents;
  // validate does not check giving, so a negative amount is raised to 0 here.
  in.giving = std::max<std::int64_t>(givingCents, 0);
  in.start_year = this_year;
  // Must agree with the 95 used for end_year and in replacement_schedule, or costs and the plan's
  // horizon would end in different years.
  in.horizon_age = 95;
  in.medicare = medicare;
  if (hold) in.draw_start_ages = pj::DrawStartAges{hold->taxable, hold->traditional, hold->roth};
  return in;
}

}  // namespace fin_app::household
