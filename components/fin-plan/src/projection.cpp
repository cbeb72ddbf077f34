// projection.cpp: the yearly projection and the pieces of each year: taxes, Social Security,
// required distributions, Medicare premiums and the sizing of Roth conversions.
#include "fin_plan/projection.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "cents.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/local.hpp"
#include "fin_plan/survivor.hpp"
#include "fin_plan/tax/federal/extras.hpp"
#include "fin_plan/tax/state.hpp"

namespace fin_plan::projection {

namespace {

using tax::federal::FederalIncome;
using tax::federal::FederalTax;
using tax::federal::FederalTaxYear;
using tax::state::StateTaxYear;

// ---- Tables of the year's pieces ----

struct SsThresholds {
  // Provisional income up to this amount leaves the benefits untaxed; like the other two fields it
  // is in cents.
  std::int64_t first;
  // Between `first` and this, half of the excess is taxable; above it, 85%.
  std::int64_t second;
  // The most that the half-rate band adds once income is past `second`: 4,500 dollars is half of
  // the 9,000 between the single thresholds.
  std::int64_t cap;
};
// Rows are matched to statuses by position. Zeros for separate filers put any positive provisional
// income straight into the 85% branch.
constexpr tax::federal::PerStatus<SsThresholds> kSsThresholds{{
    {2500000, 3400000, 450000},  // single
    {3200000, 4400000, 600000},  // married filing jointly
    {0, 0, 0},                   // married filing separately
    {2500000, 3400000, 450000},  // head of household
}};

// The uniform lifetime table, ages 72 to 120.
constexpr std::array<double, 49> kRmdDivisors{
    27.4, 26.5, 25.5, 24.6, 23.7, 22.9, 22.0, 21.1,                    // 72-79
    20.2, 19.4, 18.5, 17.7, 16.8, 16.0, 15.2, 14.4, 13.7, 12.9,        // 80-89
    12.2, 11.5, 10.8, 10.1, 9.5,  8.9,  8.4,  7.8,  7.3,  6.8,         // 90-99
    6.4,  6.0,  5.6,  5.2,  4.9,  4.6,  4.3,  4.1,  3.9,  3.7,         // 100-109
    3.5,  3.4,  3.3,  3.1,  3.0,  2.9,  2.8,  2.7,  2.5,  2.3,  2.0};  // 110-120

// One surcharge step. Income must exceed the limit, not just reach it, and a tier's amounts
// replace those of the tiers below instead of adding to them.
struct MedicareTier {
  std::int64_t above;        // other statuses
  std::int64_t above_joint;  // married filing jointly
  std::int64_t part_b;       // monthly
  std::int64_t part_d;       // monthly surcharge
};
// Must stay in ascending order, because `medicare_premium` keeps the last tier passed. The top
// limits end in 99 cents so that the strict comparison includes the round figure: 500,000 dollars
// exactly is in the last tier.
constexpr std::array<MedicareTier, 5> kMedicareTiers{{
    {10900000, 21800000, 28410, 1450},
    {13700000, 27400000, 40580, 3750},
    {17100000, 34200000, 52750, 6040},
    {20500000, 41000000, 64920, 8330},
    {49999999, 74999999, 68990, 9100},
}};
// Separate filers skip the lower tiers: above this they go straight to index 3, and above the next
// limit to index 4.
constexpr std::int64_t kSeparateTier4Above = 10900000;
constexpr std::int64_t kSeparateTier5Above = 39099999;
constexpr std::int64_t kMedicareBaseYear = 290268;  // a year with no surcharge
constexpr std::int64_t kPartDBaseYear = 46788;      // 12 × 3,899

constexpr double kQbiRate = 0.2;
constexpr std::int64_t kQbiThreshold = 20175000;
constexpr std::int64_t kQbiThresholdJoint = 40350000;
constexpr std::int64_t kQcdLimit = 11100000;
constexpr std::int32_t kQcdAge = 71;
constexpr std::int32_t kSeniorDeductionUntil = 2029;  // the flag holds for years before it
constexpr std::int64_t kShortfallCents = 101;         // a need or a gap below this counts as met
// Bounds the withdrawal solver; if the estimate hasn't settled by then, the last pass stands.
constexpr int kSolverPasses = 12;
// Equal to the first tier limits in `kMedicareTiers`, so a conversion that stops at this income
// triggers no surcharge. Change them together.
constexpr std::int64_t kIrmaaCeiling = 10900000;
constexpr std::int64_t kIrmaaCeilingJoint = 21800000;

using cents::add;
using cents::sub;

std::int64_t round_times(double factor, std::int64_t amount) {
  return cents::round(factor * static_cast<double>(amount));
}

bool married(FilingStatus s) {
  return s == FilingStatus::MarriedJoint || s == FilingStatus::MarriedSeparate;
}

// ---- One year's tax ----

// What the tax of a year needs besides the ordinary income and gains it is asked about.
struct YearTax {
  const FederalTaxYear* federal = nullptr;
  const tax::state::StateRules* state_rules = nullptr;  // none for a state not in the table
  FilingStatus status = FilingStatus::Single;
  std::string_view state;
  std::optional<local::LocalTax> local;  // only when it is the year's state's
  std::int64_t benefits = 0;
  unsigned aged = 0;  // at most 2
  bool senior = false;
  std::int64_t qbi = 0;
  // Ordinary income before any conversion or withdrawal. `tax` treats whatever it is asked about
  // beyond this as money out of the traditional pot, so it must match the figure the caller
  // started from.
  std::int64_t base_income = 0;
  std::int64_t rmd = 0;
  std::int64_t earnings = 0;  // wages and self-employment income
  // The state's view of the year; `distributions` is set on every call.
  mutable tax::state::RetirementIncome retirement;

  FederalTax federal_tax(std::int64_t ordinary, std::int64_t gains, std::int64_t ss_taxable) const {
    FederalIncome in;
    in.ordinary = cents::for_tax(add(ordinary, ss_taxable));
    in.gains = cents::for_tax(gains);
    in.aged = static_cast<std::uint8_t>(aged);
    in.senior_deduction = senior;
    in.qbi_allowed = qbi;
    return federal->income_tax(status, in);
  }

  std::int64_t ss_taxable(std::int64_t other_income) const {
    return taxable_social_security(status, benefits, other_income);
  }

  // Federal, state and local income tax on ordinary income `ordinary` and gains `gains`.
  std::int64_t tax(std::int64_t ordinary, std::int64_t gains, FederalTax* federal_out = nullptr,
                   std::int64_t* ss_out = nullptr) const {
    // The order in this method is fixed by its data: the taxable benefits depend on income and
    // gains, the federal tax needs those benefits, the state tax starts from the federal AGI, and
    // the local tax takes the state's results.
    const std::int64_t s = ss_taxable(add(ordinary, gains));
    const FederalTax fed = federal_tax(ordinary, gains, s);
    // Distributions are the required one plus all ordinary income above the base. With a base of
    // 40,000, an RMD of 10,000 and ordinary income of 55,000, the state sees 25,000.
    retirement.distributions =
        cents::for_tax(add(rmd, std::max<std::int64_t>(sub(ordinary, base_income), 0)));
    std::optional<tax::state::StateTax> st;
    if (state_rules != nullptr) {
      st =
          tax::state::with_retirement(*state_rules, status, fed.agi, cents::for_tax(s), retirement);
    }
    std::int64_t total = fed.total;
    if (st) total = add(total, st->tax);
    if (local) {
      // Without state rules the local tax is still worked out, on a state tax and state taxable
      // income of 0.
      total = add(total, local::tax_with_state(*local, status, cents::for_tax(earnings),
                                               st ? st->taxable : 0, st ? st->tax : 0));
    }
    if (federal_out != nullptr) *federal_out = fed;
    if (ss_out != nullptr) *ss_out = s;
    return total;
  }
};

// ---- The plan's fixed facts ----

struct Tables {
  const FederalTaxYear* base = &FederalTaxYear::y2026();
  std::optional<FederalTaxYear> changed;
  std::int32_t changed_from = 0;

  // The returned reference may point into `changed`, so the tables have to outlive the year
  // contexts that keep its address.
  const FederalTaxYear& federal(std::int64_t year) const {
    return changed && year >= changed_from ? *changed : *base;
  }
};

// Needs at least one person. Missing, negative and NaN shares count as 0 and extra ones are
// ignored: {3, 1} for three people gives 0.75, 0.25 and 0.
std::vector<double> normalised_shares(const std::vector<double>& given, std::size_t people) {
  std::vector<double> shares(people, 0.0);
  double sum = 0;
  for (std::size_t i = 0; i < people && i < given.size(); ++i) {
    const double s = given[i];
    shares[i] = std::isnan(s) || s < 0 ? 0.0 : s;
    sum += shares[i];
  }
  // Without a usable total the first person owns the whole traditional pot.
  if (!(sum > 0) || !std::isfinite(sum)) {
    std::fill(shares.begin(), shares.end(), 0.0);
    shares[0] = 1.0;
    return shares;
  }
  for (double& s : shares) s /= sum;
  return shares;
}

// Takes the first other person who isn't a dependent; the result is empty when there is none, and
// callers must handle that.
std::optional<std::size_t> partner_of(const PlanInput& in, std::size_t deceased) {
  for (std::size_t i = 0; i < in.people.size(); ++i) {
    if (i != deceased && !in.people[i].dependent) return i;
  }
  return std::nullopt;
}

// The year of death keeps the plan's own status. For a married plan with a death in 2030 and a
// child until 2035, 2031 and 2032 are joint, 2033 to 2035 head of household, and 2036 single.
FilingStatus status_of_year(const PlanInput& in, std::int64_t year) {
  const auto& s = in.survivor;
  if (!s || year <= s->death_year) return in.filing;
  const bool child = s->has_child && year <= s->child_until;
  if (married(in.filing)) {
    if (!child) return FilingStatus::Single;
    return year <= static_cast<std::int64_t>(s->death_year) + 2 ? FilingStatus::MarriedJoint
                                                                : FilingStatus::HeadOfHousehold;
  }
  return child ? FilingStatus::HeadOfHousehold : in.filing;
}

std::int64_t one_time_costs(const PlanInput& in, std::int64_t year) {
  std::int64_t sum = 0;
  for (const OneTimeCost& c : in.one_time_costs) {
    if (c.year == year) sum = add(sum, c.amount);
  }
  return sum;
}

struct Pots {
  std::int64_t cash = 0;
  std::int64_t taxable = 0;
  std::int64_t traditional = 0;
  std::int64_t roth = 0;

  std::int64_t total() const { return add(add(cash, taxable), add(traditional, roth)); }
  std::int64_t& of(Pot pot) {
    switch (pot) {
      case Pot::Cash:
        return cash;
      case Pot::Taxable:
        return taxable;
      case Pot::Traditional:
        return traditional;
      case Pot::Roth:
        return roth;
    }
    return cash;
  }
};

// Takes up to `want` (never below 0) from a pot holding `pot` (counted as 0 when negative).
std::int64_t take(std::int64_t& pot, std::int64_t want) {
  const std::int64_t got =
      std::max<std::int64_t>(std::min(std::max<std::int64_t>(pot, 0), want), 0);
  pot -= got;
  return got;
}

// The figures of one year that the conversion sizing and the withdrawal solver share.
struct YearFlows {
  std::int64_t total_income = 0;
  std::int64_t rmd = 0;
  std::int64_t pretax = 0;  // contributions and HSA
  std::int64_t payroll = 0;
  std::int64_t spending = 0;
  std::int64_t benefits = 0;
  std::int64_t base_income = 0;

  // What the year needs beyond its income for `tax`.
  std::int64_t need(std::int64_t tax) const {
    // Positive when the year has to draw on the pots, negative when money is left over.
    // Contributions count as a cost because the income is gross of them: 10,000 of tax, 5,000 of
    // payroll tax, 60,000 of spending and 10,000 of contributions against 100,000 of income give
    // -15,000.
    return sub(add(add(add(tax, payroll), spending), pretax),
               add(benefits, add(total_income, rmd)));
  }
};

// The largest x in [0, room] with fits(x), by halving to within 101 cents: 0 when even 0 does
// not fit, all of it when all fits.
template <class Fits>
std::int64_t largest_fitting(std::int64_t room, Fits fits) {
  if (!fits(0)) return 0;
  if (fits(room)) return room;
  if (room < kShortfallCents) return 0;
  std::int64_t low = 0;
  std::int64_t high = room;
  // `low` always fits and `high` never does, so the answer fits but may lie up to 100 cents under
  // the true limit. This needs a test that, once it fails, keeps failing for larger amounts.
  while (high - low >= kShortfallCents) {
    const std::int64_t mid = low + (high - low) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return low;
}

// Sizes a conversion before the withdrawals are solved. For the income-limited kinds it first
// guesses how much of the traditional pot the year's spending will take, because that draw fills
// the same bracket, and then searches for the largest conversion that fits on top.
std::int64_t conversion_amount(const RothConversion& conv, const YearTax& ctx, const YearFlows& f,
                               const Pots& pots, WithdrawalOrder order) {
  const std::int64_t room_all = pots.traditional;
  // A fixed amount ignores brackets and the expected draw; the pot is its one limit here, and the
  // caller clamps the result at 0.
  if (conv.kind == RothConversion::Kind::Fixed) return std::min(room_all, conv.amount);
  // Uses the tax without any draw or conversion, so the estimate leaves out the extra tax those
  // cause.
  const std::int64_t need0 = f.need(ctx.tax(f.base_income, 0));
  std::int64_t estimate = 0;
  switch (order) {
    case WithdrawalOrder::Standard:
      // Standard order reaches the traditional pot after cash and the taxable pot, so just the
      // rest of the need falls on it.
      estimate = sub(sub(need0, pots.cash), pots.taxable);
      break;
    case WithdrawalOrder::TraditionalFirst:
      estimate = sub(need0, pots.cash);
      break;
    case WithdrawalOrder::RothFirst:
      estimate = sub(sub(sub(sub(need0, pots.cash), pots.taxable), pots.roth), room_all);
      break;
    case WithdrawalOrder::Blended: {
      const std::int64_t sum = add(add(room_all, pots.roth), pots.taxable);
      // Cash pays first and the traditional pot bears its proportion of what is left: with 600,000
      // traditional, 200,000 Roth and 200,000 taxable, a remaining 50,000 takes 30,000 from it.
      estimate =
          sum < 1
              ? 0
              : cents::round(static_cast<double>(room_all) / static_cast<double>(sum) *
                             static_cast<double>(std::max<std::int64_t>(sub(need0, pots.cash), 0)));
      break;
    }
  }
  const std::int64_t draw = std::min(room_all, std::max<std::int64_t>(estimate, 0));
  const std::int64_t room = room_all - draw;
  if (room < 1) return 0;
  const auto ordinary = [&](std::int64_t x) { return add(add(f.base_income, draw), x); };
  if (conv.kind == RothConversion::Kind::BelowIrmaa) {
    const std::int64_t ceiling =
        ctx.status == FilingStatus::MarriedJoint ? kIrmaaCeilingJoint : kIrmaaCeiling;
    return largest_fitting(room, [&](std::int64_t x) {
      const std::int64_t o = ordinary(x);
      // Taxable benefits are recomputed for each trial amount, since a conversion can make more of
      // them taxable and use up the room faster than its own size. Reaching the ceiling exactly is
      // allowed.
      return add(o, ctx.ss_taxable(o)) <= ceiling;
    });
  }
  const auto& brackets = ctx.federal->brackets(ctx.status).brackets;
  // The start of the next higher bracket is the top of the chosen one. The small margin stops a
  // rate that differs by floating-point noise from being taken as the next bracket; the search
  // expects brackets in ascending order.
  const auto above = std::find_if(brackets.begin(), brackets.end(),
                                  [&](const auto& b) { return b.rate > conv.rate + 1e-9; });
  if (above == brackets.end()) return room_all;
  const std::int64_t ceiling = above->from;
  return largest_fitting(room, [&](std::int64_t x) {
    const std::int64_t o = ordinary(x);
    // Compares taxable income, after deductions, because that is what bracket limits are measured
    // in.
    return ctx.federal_tax(o, 0, ctx.ss_taxable(o)).taxable <= ceiling;
  });
}

}  // namespace

std::string_view order_text(WithdrawalOrder order) {
  switch (order) {
    case WithdrawalOrder::Standard:
      return "standard";
    case WithdrawalOrder::TraditionalFirst:
      return "traditional_first";
    case WithdrawalOrder::RothFirst:
      return "roth_first";
    case WithdrawalOrder::Blended:
      return "blended";
  }
  return "standard";
}

// An empty result means the plan can be projected.
std::optional<std::string> refusal(const PlanInput& input) {
  if (input.people.empty()) return "Add a person to the plan first.";
  return std::nullopt;
}

// Ages go by calendar year: someone born in December 1960 counts as 66 for the whole of 2026.
std::int32_t age_at_year_end(const Person& person, std::int64_t year) {
  return cents::year32(year - fin_core::day::year_of(person.birth));
}

std::int64_t row_count(const PlanInput& in) {
  if (in.people.empty()) return 0;
  const std::int64_t horizon = in.horizon_age;
  // Rows run through the year in which the first person reaches the horizon, with at least one
  // row.
  std::int64_t n =
      std::max<std::int64_t>(horizon - age_at_year_end(in.people[0], in.start_year), 0);
  // If the first person is the one who dies, the plan runs until the partner reaches the horizon.
  // With births in 1960 and 1965, a start in 2026 and a horizon of 95, that makes 35 rows instead
  // of 30.
  if (in.survivor && std::min(in.survivor->person, in.people.size() - 1) == 0) {
    if (const auto partner = partner_of(in, 0)) {
      n = std::max(n, horizon - age_at_year_end(in.people[*partner], in.start_year));
    }
  }
  return n + 1;
}

// Works on provisional income, which is half the benefits plus other income. For a single filer
// with 30,000 of benefits, other income of 15,000 gives 30,000 provisional and 2,500 taxable;
// other income of 20,000 gives 35,000 and 850 + 4,500 = 5,350.
std::int64_t taxable_social_security(FilingStatus status, std::int64_t benefits,
                                     std::int64_t other_income) {
  if (benefits < 1) return 0;
  const SsThresholds& t = tax::federal::of(kSsThresholds, status);
  const std::int64_t half = round_times(0.5, benefits);  // round(B / 2)
  const std::int64_t provisional = add(half, std::max<std::int64_t>(other_income, 0));
  if (provisional <= t.first) return 0;
  if (provisional <= t.second) {
    return std::min(half, round_times(0.5, sub(provisional, t.first)));
  }
  // However high the income, no more than 85% of the benefits is taxed.
  return std::min(round_times(0.85, benefits),
                  add(round_times(0.85, sub(provisional, t.second)), std::min(t.cap, half)));
}

double rmd_divisor(std::int32_t age) {
  // Ages outside 72 to 120 use the nearest end of the table; age 75 reads index 3, which is 24.6.
  return kRmdDivisors[static_cast<std::size_t>(std::clamp(age - 72, 0, 48))];
}

std::int32_t rmd_start_age(std::int32_t birth_year) {
  if (birth_year < 1951) return 72;
  if (birth_year <= 1959) return 73;
  return 75;
}

std::int32_t full_retirement_months(std::int32_t birth_year) {
  if (birth_year < 1955) return 792;
  // Adds two months per birth year: 1955 gives 794 months, or 66 years and 2 months, and 1959
  // gives 802.
  if (birth_year <= 1959) return 2 * birth_year - 3116;
  return 804;
}

double claim_factor(std::int32_t birth_year, std::int32_t claim_age) {
  const std::int64_t full = full_retirement_months(birth_year);
  const std::int64_t months = 12 * static_cast<std::int64_t>(claim_age);
  // Claims count as no earlier than 62 (744 months) and no later than 70 (840 months), so waiting
  // past 70 adds nothing.
  const std::int64_t effective =
      months < 741 || claim_age == 62 ? 744 : std::min<std::int64_t>(months, 840);
  // Each month past full retirement age adds two thirds of a percent: born in 1960 and claiming at
  // 70 is 36 months, a factor of 1.24.
  if (months >= full) return 1 + static_cast<double>(effective - full) * (2.0 / 3.0) / 100;
  const std::int64_t early = full - effective;
  // The first 36 early months cost 5/9 of a percent each and further ones 5/12. Born in 1960 and
  // claiming at 62 is 60 months early: 20% plus 10%, a factor of 0.70.
  return 1 - (static_cast<double>(std::min<std::int64_t>(early, 36)) * (5.0 / 9.0) +
              static_cast<double>(std::max<std::int64_t>(early - 36, 0)) * (5.0 / 12.0)) /
                 100;
}

std::int64_t benefit_of_year(const SocialSecurity& record, const Person& person, std::int32_t year,
                             std::int32_t start_year) {
  const std::int32_t age = age_at_year_end(person, year);
  if (age < record.claim_age) return 0;
  const std::int32_t birth_year = fin_core::day::year_of(person.birth);
  double proration = 1.0;
  // The claim year pays for the months after the birth month, so a March birthday gets 9 of 12. A
  // claim that falls in the plan's first year is paid in full.
  if (age == record.claim_age && year > start_year) {
    proration = static_cast<double>(12 - fin_core::day::month_of(person.birth)) / 12.0;
  }
  return cents::round(proration * claim_factor(birth_year, record.claim_age) *
                      static_cast<double>(record.benefit));
}

// The yearly premium of one person; the caller multiplies by the number of people. Married couples
// filing separately have their own limits but share the amounts of the top two tiers.
std::int64_t medicare_premium(FilingStatus status, std::int64_t magi) {
  std::optional<std::size_t> tier;
  if (status == FilingStatus::MarriedSeparate) {
    if (magi > kSeparateTier5Above) {
      tier = 4;
    } else if (magi > kSeparateTier4Above) {
      tier = 3;
    }
  } else {
    for (std::size_t t = 0; t < kMedicareTiers.size(); ++t) {
      const MedicareTier& m = kMedicareTiers[t];
      // Later tiers overwrite earlier ones, which leaves the highest limit passed.
      if (magi > (status == FilingStatus::MarriedJoint ? m.above_joint : m.above)) tier = t;
    }
  }
  if (!tier) return kMedicareBaseYear;
  const MedicareTier& m = kMedicareTiers[*tier];
  // The tier amounts are monthly and the Part D base is yearly: the first tier costs 12 × (28,410
  // + 1,450) + 46,788 = 405,108 cents.
  return 12 * (m.part_b + m.part_d) + kPartDBaseYear;
}

Projection project_constant(const PlanInput& input, double rate) {
  return project(input, [rate](std::size_t) { return rate; });
}

// Walks the plan year by year, carrying the pots, the spending level and past incomes forward. A
// year settles deaths, the return, the required distribution, income, spending and premiums, then
// converts, adds contributions, solves the withdrawals together with their tax, and grows what is
// left. Later steps read figures that earlier ones set, so moving one changes results. `returns`
// is asked once per projected year, by index from the start.
Projection project(const PlanInput& in, Returns returns) {
  Projection out;
  ProjectionSummary& summary = out.summary;
  summary.cash = in.cash;
  summary.taxable = in.taxable;
  summary.taxable_gain_share = in.taxable_gain_share;
  summary.traditional = in.traditional;
  summary.roth = in.roth;
  // Without people there are no rows, but the summary already holds the starting balances.
  if (in.people.empty()) return out;

  Tables tables;
  if (in.tax_law) {
    // The changed law is built once from the base year; `Tables::federal` picks it from
    // `from_year` onwards.
    tables.changed = tables.base->with_change(*in.tax_law)
                         .with_deduction_scale(1 + in.tax_law->deduction_change);
    tables.changed_from = in.tax_law->from_year;
  }
  const StateTaxYear& states = StateTaxYear::y2026();
  const std::size_t np = in.people.size();
  const std::vector<double> shares = normalised_shares(in.traditional_shares, np);
  std::vector<std::int32_t> birth_years(np);
  for (std::size_t p = 0; p < np; ++p) birth_years[p] = fin_core::day::year_of(in.people[p].birth);
  const auto age_of = [&](std::size_t p, std::int64_t year) {
    return cents::year32(year - birth_years[p]);
  };

  const SurvivorPlan* survivor = in.survivor ? &*in.survivor : nullptr;
  // An index beyond the list means the last person, here and for owners of streams and benefit
  // records.
  const std::size_t deceased = survivor ? std::min(survivor->person, np - 1) : 0;
  const std::optional<std::size_t> partner =
      survivor ? partner_of(in, deceased) : std::optional<std::size_t>();
  const std::int64_t rows = row_count(in);
  // The cap limits the memory set aside up front, not the number of rows.
  out.rows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(rows, 1000)));

  Pots pots{in.cash, in.taxable, in.traditional, in.roth};
  double gain_share = in.taxable_gain_share;
  // Carried from year to year, so a cut or raise by a spending rule lasts until the rule acts
  // again.
  std::int64_t base_spending = in.spending;
  std::optional<double> first_rate;  // guardrails' w0
  // One entry is added per projected year, so index `i - 2` is the income from two years back.
  std::vector<std::int64_t> agi_history;
  std::int64_t first_year_income = 0;
  bool death_applied = false;

  // Per person, reused from year to year.
  std::vector<std::int64_t> wages(np), self_employed(np), military(np), ss_person(np),
      wages_for_tax(np);
  std::vector<bool> dependent(np);
  std::vector<double> year_shares(np);

  YearTax ctx;
  agi_history.reserve(static_cast<std::size_t>(std::min<std::int64_t>(rows, 1000)));

  // Ages that steer the plan, such as those for the glide path and draw starts, follow the partner
  // once the first person has died.
  const auto primary_of = [&](bool after_death) {
    return after_death && deceased == 0 && partner ? *partner : std::size_t{0};
  };

  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t y = static_cast<std::int64_t>(in.start_year) + i;
    const std::int32_t year = cents::year32(y);
    // The death takes effect the year after; in the year itself both people still count in full.
    const bool after_death = survivor != nullptr && y > survivor->death_year;
    const FilingStatus status = status_of_year(in, y);
    const FederalTaxYear& federal = tables.federal(y);

    // People of the year.
    for (std::size_t p = 0; p < np; ++p) dependent[p] = in.people[p].dependent;
    // Starts afresh from the fixed shares, so moving the deceased's share to the partner below
    // doesn't pile up over the years.
    year_shares = shares;
    if (after_death) {
      // Marking the deceased as a dependent drops them from the aged count and from the people
      // passed to the state tax.
      dependent[deceased] = true;
      if (partner) {
        year_shares[*partner] += year_shares[deceased];
        year_shares[deceased] = 0;
      }
    }
    const std::size_t primary = primary_of(after_death);
    const std::int32_t age = age_of(primary, y);
    // Applied once. Without the flag, spending would shrink and the gain share halve again every
    // year: a gain share of 0.4 becomes 0.2 and stays there.
    if (after_death && !death_applied) {
      base_spending = round_times(survivor->spending_share, base_spending);
      gain_share *= 0.5;
      death_applied = true;
    }

    // Return of the year.
    double r = returns(static_cast<std::size_t>(i));
    if (in.glide) {
      const glide::Glide& g = *in.glide;
      const double s = g.path.share_at(age);
      const double mix = g.classes.stock_return * s + g.classes.bond_return * (1 - s);
      const double base = 0.6 * g.classes.stock_return + 0.4 * g.classes.bond_return;
      // Shifts the return by the gap between this age's mix and a 60/40 mix, and scales its
      // distance from the plan return. With a plan return of 0.04, a draw of 0.10, a scale of 0.5,
      // a mix of 0.036 and a 60/40 return of 0.044, the result is 0.062.
      r = std::max((r - g.plan_return) * g.scale(age) + g.plan_return + mix - base, -0.95);
    }
    // Kept from before the required distribution, because the spending rules measure the whole
    // starting balance.
    const Pots start = pots;

    // Required distribution, at the start of the year.
    std::int64_t rmd_sum = 0;
    for (std::size_t p = 0; p < np; ++p) {
      if (!(year_shares[p] > 0)) continue;
      const std::int32_t a = age_of(p, y);
      if (a < rmd_start_age(birth_years[p])) continue;
      const std::int64_t balance = round_times(year_shares[p], pots.traditional);
      // Each person past their start age draws on their own share of the pot: 500,000 at age 75
      // gives 500,000 / 24.6, about 20,325. The pot is reduced after the loop, so one person's
      // draw doesn't shrink the next one's base.
      rmd_sum = add(rmd_sum, cents::round((1.0 / rmd_divisor(a)) *
                                          static_cast<double>(std::max<std::int64_t>(balance, 0))));
    }
    const std::int64_t rmd =
        std::clamp<std::int64_t>(rmd_sum, 0, std::max<std::int64_t>(pots.traditional, 0));
    pots.traditional -= rmd;

    // Income streams.
    std::fill(wages.begin(), wages.end(), 0);
    std::fill(self_employed.begin(), self_employed.end(), 0);
    std::fill(military.begin(), military.end(), 0);
    std::int64_t total_income = 0;
    std::int64_t non_earned = 0;
    std::int64_t pretax = 0;
    std::int64_t match = 0;
    std::int64_t hsa = 0;
    std::int64_t pensions = 0;
    std::int64_t public_pensions = 0;
    for (const IncomeStream& s : in.streams) {
      // Both end years are included.
      if (y < s.first_year || y > s.last_year) continue;
      std::size_t owner = std::min(s.owner, np - 1);
      std::int64_t amount = s.amount;
      bool own = true;
      if (after_death && owner == deceased) {
        // Wages of the deceased stop. With a partner, pensions go on at the survivor's share and
        // other unearned income passes over in full; without one, all of it ends.
        if (!partner || !(s.pension || s.not_earned)) continue;
        if (s.pension) amount = round_times(survivor->pension_share, amount);
        owner = *partner;
        own = false;
      }
      if (amount < 1) continue;
      total_income = add(total_income, amount);
      if (s.self_employed) {
        self_employed[owner] = add(self_employed[owner], amount);
      } else if (!s.not_earned) {
        wages[owner] = add(wages[owner], amount);
      }
      if (s.not_earned) non_earned = add(non_earned, amount);
      if (s.pension) pensions = add(pensions, amount);
      if (s.public_pension) public_pensions = add(public_pensions, amount);
      if (s.military_pension) military[owner] = add(military[owner], amount);
      // Contributions and the employer's match belong to the original earner's pay, so an
      // inherited stream brings none.
      if (own) {
        // `pretax` includes the HSA part, which is also summed separately so that it can go to a
        // different pot later. The match is kept out because it doesn't come from pay.
        pretax = add(pretax, add(s.contribution, s.hsa));
        match = add(match, s.employer_match);
        hsa = add(hsa, s.hsa);
      }
    }
    const std::int64_t earned = sub(total_income, non_earned);
    std::int64_t se_total = 0;
    std::int64_t wage_total = 0;
    for (std::size_t p = 0; p < np; ++p) {
      se_total = add(se_total, self_employed[p]);
      wage_total = add(wage_total, wages[p]);
    }

    // Social Security; the one who died draws nothing of their own after the death.
    std::fill(ss_person.begin(), ss_person.end(), 0);
    std::int64_t benefits = 0;
    const SocialSecurity* deceased_record = nullptr;
    const SocialSecurity* partner_record = nullptr;
    for (const SocialSecurity& rec : in.social_security) {
      const std::size_t p = std::min(rec.person, np - 1);
      // Remembered before the skip below, since the survivor benefit is worked out from the
      // deceased's own record.
      if (survivor && p == deceased && deceased_record == nullptr) deceased_record = &rec;
      if (partner && p == *partner && partner_record == nullptr) partner_record = &rec;
      if (after_death && p == deceased) continue;
      const std::int64_t amount = benefit_of_year(rec, in.people[p], year, in.start_year);
      benefits = add(benefits, amount);
      ss_person[p] = add(ss_person[p], amount);
    }
    if (after_death && partner && deceased_record != nullptr && married(in.filing)) {
      const std::int32_t f = birth_years[*partner];
      // The survivor's claim comes no earlier than their own claim age (67 without a record),
      // their age in the year after the death, and 60.
      const std::int32_t claim =
          std::max({partner_record != nullptr ? partner_record->claim_age : 67,
                    age_of(*partner, static_cast<std::int64_t>(survivor->death_year) + 1), 60});
      if (age_of(*partner, y) >= claim) {
        const std::int64_t result = survivor::survivor_benefit(
            deceased_record->benefit, birth_years[deceased], deceased_record->claim_age,
            age_of(deceased, survivor->death_year), f, claim);
        // The survivor benefit tops up the partner's own instead of adding to it: with 18,000 of
        // their own and a result of 27,000, 9,000 is added.
        const std::int64_t extra = sub(result, ss_person[*partner]);
        if (extra > 0) {
          benefits = add(benefits, extra);
          ss_person[*partner] = add(ss_person[*partner], extra);
        }
      }
    }

    // Payroll and self-employment tax, the business deduction and charitable distributions.
    const std::int64_t household_wages = wage_total;
    std::int64_t se_tax = 0;
    std::int64_t se_half = 0;
    for (std::size_t p = 0; p < np; ++p) {
      if (self_employed[p] == 0) continue;
      const auto t = tax::federal::extras::self_employment_tax_in_household(
          federal, status, cents::for_tax(self_employed[p]), cents::for_tax(wages[p]),
          cents::for_tax(household_wages));
      se_tax = add(se_tax, t.tax);
      se_half = add(se_half, t.deductible_half);
    }
    for (std::size_t p = 0; p < np; ++p) wages_for_tax[p] = cents::for_tax(wages[p]);
    const std::int64_t payroll = add(federal.fica_for_earners(status, wages_for_tax), se_tax);
    unsigned aged = 0;
    for (std::size_t p = 0; p < np; ++p) {
      if (!dependent[p] && age_of(p, y) > 64) ++aged;
    }
    // The tax side takes at most two aged people; the Medicare premiums below use the uncapped
    // count.
    const unsigned aged_capped = std::min(aged, 2u);
    std::int64_t qbi = 0;
    if (se_total >= 1) {
      // An estimate of taxable income before the business deduction. It leaves out withdrawals,
      // conversions and Social Security, which aren't known or added yet.
      const std::int64_t z = sub(sub(sub(add(total_income, rmd), pretax), se_half),
                                 federal.standard_with_aged(status, aged_capped));
      const std::int64_t threshold =
          status == FilingStatus::MarriedJoint ? kQbiThresholdJoint : kQbiThreshold;
      if (z <= threshold) {
        // The deduction is 20% of the smaller of net business income and taxable income: with
        // 93,000 net and 80,000 taxable it is 16,000. Above the threshold it stays 0.
        qbi = std::min(round_times(kQbiRate, std::max<std::int64_t>(sub(se_total, se_half), 0)),
                       round_times(kQbiRate, std::max<std::int64_t>(z, 0)));
      }
    }
    // A charitable distribution can't exceed the year's required distribution, the planned giving
    // or the limit; it is taken off taxable income on the next line.
    const std::int64_t qcd = age >= kQcdAge
                                 ? std::min({std::max<std::int64_t>(rmd, 0),
                                             std::max<std::int64_t>(in.giving, 0), kQcdLimit})
                                 : 0;
    const std::int64_t base_income =
        std::max<std::int64_t>(sub(sub(sub(add(total_income, rmd), pretax), se_half), qcd), 0);

    // Spending rule, in years without earned income.
    if (earned == 0) {
      const std::int64_t t = start.total();
      const SpendingRule& rule = in.spending_rule;
      switch (rule.kind) {
        case SpendingRule::Kind::Fixed:
          break;
        case SpendingRule::Kind::Percent:
          // The floor is a minimum: 4% of 1,000,000 is 40,000, but a floor of 45,000 would win.
          base_spending = std::max(round_times(rule.rate, t), rule.floor);
          break;
        case SpendingRule::Kind::Vpw: {
          // Counts the years left, this one included, plus one, so it is 2 in the last row and
          // that year doesn't spend everything.
          const double k = static_cast<double>(rows - i + 1);
          // The level payment that would use up the pot over `k` years. At a rate near zero the
          // formula becomes 0/0, hence 1/k: 20 years give 5% at a zero rate and about 7.36% at 4%.
          const double factor =
              std::fabs(rule.rate) < 1e-9 ? 1.0 / k : rule.rate / (1 - std::pow(1 + rule.rate, -k));
          base_spending = round_times(factor, t);
          break;
        }
        case SpendingRule::Kind::Guardrails:
          if (t >= 1) {
            const double w = static_cast<double>(base_spending) / static_cast<double>(t);
            // The first year without earnings sets the reference rate, which then stays fixed.
            if (!first_rate) first_rate = w;
            if (w > (1 + rule.band) * *first_rate) {
              // A cut stops at the floor, and spending already under the floor is left as it is.
              // With a 10% cut and a floor of 47,000, 50,000 becomes 47,000 and 46,000 stays. At a
              // first rate of 4% and a band of 0.2, cuts start above 4.8% and raises below 3.2%.
              base_spending = std::max(std::min(base_spending, rule.floor),
                                       round_times(1 - rule.adjust, base_spending));
            } else if (w < (1 - rule.band) * *first_rate) {
              base_spending = round_times(1 + rule.adjust, base_spending);
            }
          }
          break;
      }
    }

    // Medicare premiums, on the income of two years before.
    std::int64_t medicare = 0;
    if (in.medicare && aged > 0) {
      std::int64_t magi = 0;
      if (i == 0) {
        // No earlier income is known in the first year, so this year's base plus 85% of the
        // benefits stands in.
        magi = add(base_income, round_times(0.85, benefits));
      } else if (i == 1) {
        // The second year uses the first year's income without its conversion, so a one-off
        // conversion doesn't raise the premium a year early.
        magi = first_year_income;
      } else {
        magi = agi_history[static_cast<std::size_t>(i - 2)];
      }
      medicare = cents::mul(static_cast<std::int64_t>(aged), medicare_premium(status, magi));
    }

    std::int64_t spending = add(add(base_spending, one_time_costs(in, y)), medicare);
    if (survivor != nullptr && y == survivor->death_year) {
      // Insurance beyond the final costs lowers that year's spending.
      spending = add(spending, sub(survivor->final_costs, survivor->insurance));
    }

    // The year's tax context; the retirement lists keep their storage from year to year.
    ctx.federal = &federal;
    ctx.status = status;
    const std::string_view year_state = in.move_to && y >= in.move_to->second
                                            ? std::string_view(in.move_to->first)
                                            : std::string_view(in.state);
    // Rules are looked up in the first year and again when a move changes the state.
    if (i == 0 || year_state != ctx.state) {
      ctx.state = year_state;
      ctx.state_rules = states.rules(year_state);
    }
    ctx.local.reset();
    if (in.locality) {
      const auto entry = local::find(*in.locality);
      // A local tax applies only while the plan lives in the locality's state, so moving away ends
      // it.
      if (entry && fin_core::text::iequals_ascii(entry->state, ctx.state)) ctx.local = entry;
    }
    ctx.benefits = benefits;
    ctx.aged = aged_capped;
    ctx.senior = y < kSeniorDeductionUntil;
    ctx.qbi = qbi;
    ctx.base_income = base_income;
    ctx.rmd = rmd;
    ctx.earnings = add(wage_total, se_total);
    auto& ret = ctx.retirement;
    // The lists are rebuilt in step, one entry per non-dependent person, so an index means the
    // same person in each. `military_pay` is the exception: it is emptied when nobody has any.
    ret.ages.clear();
    ret.birth_years.clear();
    ret.military_pay.clear();
    ret.earned_income.clear();
    bool any_military = false;
    for (std::size_t p = 0; p < np; ++p) {
      if (dependent[p]) continue;
      ret.ages.push_back(age_of(p, y));
      ret.birth_years.push_back(birth_years[p]);
      ret.military_pay.push_back(cents::for_tax(military[p]));
      ret.earned_income.push_back(cents::for_tax(add(wages[p], self_employed[p])));
      any_military = any_military || military[p] > 0;
    }
    if (!any_military) ret.military_pay.clear();
    ret.pensions = cents::for_tax(pensions);
    ret.public_pensions = cents::for_tax(public_pensions);
    ret.ss_benefits = cents::for_tax(benefits);

    YearFlows flows;
    flows.total_income = total_income;
    flows.rmd = rmd;
    flows.pretax = pretax;
    flows.payroll = payroll;
    flows.spending = spending;
    flows.benefits = benefits;
    flows.base_income = base_income;

    // Roth conversion.
    std::int64_t conversion = 0;
    if (in.roth_conversion && y >= in.roth_conversion->first_year &&
        y <= in.roth_conversion->last_year && pots.traditional >= 1) {
      conversion = std::clamp<std::int64_t>(
          conversion_amount(*in.roth_conversion, ctx, flows, pots, in.withdrawal_order), 0,
          pots.traditional);
      // The full amount moves to Roth; its tax isn't withheld but raises the year's need.
      // Converting before the contributions are added keeps this year's contributions out of it.
      pots.traditional -= conversion;
      pots.roth = add(pots.roth, conversion);
    }

    // The year's contributions are in the accounts before anything is drawn, so a working year
    // whose pay falls short draws on them in the plan's order, and runs out only when every pot
    // is empty.
    pots.traditional = add(sub(add(pots.traditional, pretax), hsa), match);
    pots.roth = add(pots.roth, hsa);

    const std::int64_t ordinary0 = add(base_income, conversion);
    FederalTax fed;
    std::int64_t ss_taxable = 0;
    // The tax before any withdrawal; the solver later swaps it for the tax including withdrawals.
    const std::int64_t tax0 = ctx.tax(ordinary0, 0, &fed, &ss_taxable);
    const std::int64_t need = flows.need(tax0);
    bool has_paid_from = false;
    for (const PaidFrom& p : in.paid_from)
      has_paid_from = has_paid_from || (p.year == y && p.amount >= 1);

    std::int64_t ordinary = ordinary0;
    std::int64_t gains = 0;
    std::int64_t withdrawn = 0;
    std::int64_t penalty = 0;
    std::int64_t tax = tax0;
    std::int64_t shortfall = 0;
    if (need < 1 && !has_paid_from) {
      // `need` is zero or negative here, so subtracting it puts the surplus into the taxable pot.
      pots.taxable = sub(pots.taxable, need);
    } else {
      const auto& ages = in.draw_start_ages;
      const auto skipped = [&](const std::optional<std::int32_t>& from) {
        // Without a start age the pot is open from the beginning.
        return from && age < *from;
      };
      const bool skip_taxable = skipped(ages.taxable);
      const bool skip_traditional = skipped(ages.traditional);
      const bool skip_roth = skipped(ages.roth);
      std::int64_t estimate = need;
      Pots solved;
      // Withdrawals raise the tax and the tax raises the withdrawals, so the amount is found by
      // repetition. Each pass starts from untouched pots, draws the current estimate, taxes that
      // draw and derives the next estimate.
      for (int pass = 1; pass <= kSolverPasses; ++pass) {
        Pots p = pots;
        ordinary = ordinary0;
        gains = 0;
        withdrawn = 0;
        std::int64_t remaining = estimate;
        const auto from_taxable = [&](std::int64_t& pot, std::int64_t want) {
          const std::int64_t got = take(pot, want);
          // Just the gain part of a sale is taxed: drawing 10,000 at a gain share of 0.4 adds
          // 4,000 of gains.
          gains = add(gains, round_times(gain_share, got));
          return got;
        };
        const auto from_traditional = [&](std::int64_t& pot, std::int64_t want) {
          const std::int64_t got = take(pot, want);
          ordinary = add(ordinary, got);
          return got;
        };
        const auto took = [&](std::int64_t got) {
          withdrawn = add(withdrawn, got);
          remaining = sub(remaining, got);
        };
        // Payments tied to a pot come first and ignore the draw start ages. They may exceed the
        // need; `remaining` then goes negative and the later takes yield 0.
        for (const PaidFrom& pf : in.paid_from) {
          if (pf.year != y || pf.amount < 1) continue;
          switch (pf.pot) {
            case Pot::Taxable:
              took(from_taxable(p.taxable, pf.amount));
              break;
            case Pot::Traditional:
              took(from_traditional(p.traditional, pf.amount));
              break;
            case Pot::Cash:
              took(take(p.cash, pf.amount));
              break;
            case Pot::Roth:
              took(take(p.roth, pf.amount));
              break;
          }
        }
        took(take(p.cash, remaining));
        // Pots not yet drawn by age are set aside for the order's takes.
        std::int64_t zero = 0;
        std::int64_t& taxable = skip_taxable ? zero : p.taxable;
        std::int64_t& traditional = skip_traditional ? zero : p.traditional;
        std::int64_t& roth = skip_roth ? zero : p.roth;
        switch (in.withdrawal_order) {
          case WithdrawalOrder::Standard:
            took(from_taxable(taxable, remaining));
            took(from_traditional(traditional, remaining));
            took(take(roth, remaining));
            break;
          case WithdrawalOrder::TraditionalFirst:
            took(from_traditional(traditional, remaining));
            took(from_taxable(taxable, remaining));
            took(take(roth, remaining));
            break;
          case WithdrawalOrder::RothFirst:
            took(take(roth, remaining));
            took(from_taxable(taxable, remaining));
            took(from_traditional(traditional, remaining));
            break;
          case WithdrawalOrder::Blended: {
            // All three balances are read before any take, so the proportions don't shift as the
            // pots empty.
            const std::int64_t at = std::max<std::int64_t>(taxable, 0);
            const std::int64_t atr = std::max<std::int64_t>(traditional, 0);
            const std::int64_t ar = std::max<std::int64_t>(roth, 0);
            const __int128 total = static_cast<__int128>(at) + atr + ar;
            if (total >= 1 && remaining >= 1) {
              const __int128 wanted = std::min<__int128>(total, remaining);
              const auto part = [&](std::int64_t avail) {
                // Rounded down, with a 128-bit product because two large cent amounts can exceed
                // 64 bits. Pots of 600, 200 and 200 asked for 500 give 300, 100 and 100.
                return static_cast<std::int64_t>(std::min<__int128>(avail * wanted / total, avail));
              };
              const std::int64_t want_t = part(at);
              const std::int64_t want_tr = part(atr);
              const std::int64_t want_r = part(ar);
              took(from_taxable(taxable, want_t));
              took(from_traditional(traditional, want_tr));
              took(take(roth, want_r));
              // Picks up the few cents that rounding down leaves over.
              if (remaining >= 1 && remaining <= 100) took(from_taxable(taxable, remaining));
            }
            break;
          }
        }
        // The early-withdrawal penalty on this pass's traditional draws.
        const std::int64_t traditional_drawn = sub(ordinary, ordinary0);
        penalty = 0;
        for (std::size_t q = 0; q < np; ++q) {
          // People who reach 60 by year end pay no penalty. For the others it is 10% of their
          // share of the draws: with equal shares and ages 55 and 62, 20,000 costs 1,000. Required
          // distributions and conversions are already in `ordinary0` and stay out.
          if (age_of(q, y) >= 60) continue;
          penalty = add(penalty,
                        round_times(0.1, std::max<std::int64_t>(
                                             round_times(year_shares[q], traditional_drawn), 0)));
        }
        tax = ctx.tax(ordinary, gains, &fed, &ss_taxable);
        // Replaces the old tax in the need with the new tax and penalty: a need of 50,000 that
        // included 5,000 of tax becomes 56,000 if the draw raises the tax to 11,000.
        const std::int64_t next = add(add(tax, penalty), sub(need, tax0));
        // Stored before the test below, so the pots match the tax and withdrawals of the last pass
        // run.
        solved = p;
        const std::int64_t change = sub(next, estimate);
        if ((change < 0 ? -static_cast<__int128>(change) : change) < kShortfallCents) break;
        estimate = next;
      }
      pots = solved;
      // Recounted from the final figures instead of the estimate, so it shows what the pots really
      // failed to cover.
      shortfall =
          sub(sub(sub(sub(add(add(add(add(tax, penalty), spending), payroll), pretax), benefits),
                      total_income),
                  rmd),
              withdrawn);
      // Payments tied to a pot can bring in more than the year needs; the excess goes to the
      // taxable pot.
      if (shortfall < 0 && has_paid_from) pots.taxable = sub(pots.taxable, shortfall);
    }

    // The year's final figures.
    const std::int64_t taxes = add(add(tax, penalty), payroll);
    const std::int64_t agi = add(add(ordinary, gains), ss_taxable);
    agi_history.push_back(agi);
    if (i == 0) {
      // Leaves out the conversion and the taxable benefits; the premium of the second year reads
      // it.
      first_year_income = add(std::max<std::int64_t>(sub(ordinary, conversion), 0), gains);
    }

    // Growth.
    const double g = 1 + r;
    // Growth comes after the year's withdrawals and contributions. Cash earns nothing.
    pots.taxable = round_times(g, pots.taxable);
    pots.traditional = round_times(g, pots.traditional);
    pots.roth = round_times(g, pots.roth);

    YearRow row;
    row.earned = earned;
    row.social_security = benefits;
    row.spending = spending;
    row.taxes = taxes;
    row.withdrawals = withdrawn;
    row.conversion = conversion;
    row.rmd = rmd;
    row.agi = agi;
    // Includes the early-withdrawal penalty but no payroll tax.
    row.income_tax = std::max<std::int64_t>(sub(taxes, payroll), 0);
    row.marginal_rate = fed.marginal_rate;
    row.medicare = medicare;
    row.end_balance = pots.total();
    row.cash = pots.cash;
    row.taxable = pots.taxable;
    row.taxable_gain_share = gain_share;
    row.traditional = pots.traditional;
    row.roth = pots.roth;
    row.year = year;
    row.age = age;
    out.rows.push_back(row);

    // A gap of up to 100 cents is put down to the solver's tolerance and doesn't count as running
    // out.
    if (shortfall >= kShortfallCents) {
      summary.ran_out = true;
      summary.ran_out_year = year;
      // The remaining years are still listed, with year, age and the last spending, so the number
      // of rows doesn't depend on the returns. The Monte Carlo bands rely on that to line up
      // trials by index.
      for (std::int64_t k = i + 1; k < rows; ++k) {
        const std::int64_t later = static_cast<std::int64_t>(in.start_year) + k;
        YearRow empty;
        empty.year = cents::year32(later);
        empty.age = age_of(primary_of(survivor != nullptr && later > survivor->death_year), later);
        empty.spending = spending;
        out.rows.push_back(empty);
      }
      break;
    }
  }
  // Closing balances replace the starting ones; after a depletion they are those of the year the
  // money ran out.
  summary.cash = pots.cash;
  summary.taxable = pots.taxable;
  summary.taxable_gain_share = gain_share;
  summary.traditional = pots.traditional;
  summary.roth = pots.roth;
  return out;
}

}  // namespace fin_plan::projection
