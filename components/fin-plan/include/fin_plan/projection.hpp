// fin_plan/projection.hpp: the planning engine's input for one household plan and the yearly
// projection over it, with the year's taxes, Social Security, required distributions, Medicare
// premiums and Roth conversion sizing. Pure and synchronous: plain values in, rows out; many
// projections may run at once on different threads.
//
// Amounts are int64 cents in today's money (returns are real returns, nothing inflates); rates
// and shares are doubles holding fractions; years are calendar years. Sums and growth of the
// input's amounts saturate at the 64-bit limits, and the tax of a year is computed on amounts
// held to the tax model's range (a hundred trillion cents either way).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fin_core/person.hpp"
#include "fin_plan/glide.hpp"
#include "fin_plan/tax/federal.hpp"
#include "fin_plan/taxlaw.hpp"

namespace fin_plan::projection {

using fin_core::person::Person;
using tax::federal::FilingStatus;

struct IncomeStream {
  std::string name;
  std::size_t owner = 0;  // index into `people`; past the end counts as the last person
  std::int64_t amount = 0;
  std::int64_t contribution = 0;    // pre-tax, into the traditional pot
  std::int64_t employer_match = 0;  // not income; into the traditional pot
  std::int64_t hsa = 0;             // pre-tax, into the Roth pot
  std::int32_t first_year = 0;      // both inclusive
  std::int32_t last_year = 0;
  bool self_employed = false;
  bool not_earned = false;  // pensions and other income: no payroll tax, not earned
  bool pension = false;
  bool public_pension = false;
  bool military_pension = false;
  bool operator==(const IncomeStream&) const = default;
};

struct SocialSecurity {
  std::size_t person = 0;
  std::int64_t benefit = 0;  // a year, at full retirement age
  std::int32_t claim_age = 67;
  bool operator==(const SocialSecurity&) const = default;
};

struct OneTimeCost {
  std::int64_t amount = 0;
  std::int32_t year = 0;
  bool operator==(const OneTimeCost&) const = default;
};

enum class Pot { Cash, Taxable, Traditional, Roth };

struct PaidFrom {
  std::int64_t amount = 0;  // only amounts of at least a cent take effect
  std::int32_t year = 0;
  Pot pot = Pot::Cash;
  bool operator==(const PaidFrom&) const = default;
};

// How spending follows the portfolio in years without earned income.
struct SpendingRule {
  enum class Kind { Fixed, Percent, Vpw, Guardrails };
  Kind kind = Kind::Fixed;
  double rate = 0;         // percent, vpw
  std::int64_t floor = 0;  // percent, guardrails
  double band = 0;         // guardrails
  double adjust = 0;       // guardrails
  bool operator==(const SpendingRule&) const = default;
};

enum class WithdrawalOrder { Standard, TraditionalFirst, RothFirst, Blended };

// "standard", "traditional_first", "roth_first", "blended".
std::string_view order_text(WithdrawalOrder order);

struct RothConversion {
  enum class Kind { Fixed, FillBracket, BelowIrmaa };
  Kind kind = Kind::Fixed;
  std::int64_t amount = 0;      // fixed: converted each year
  double rate = 0;              // fill_bracket: up to the top of the highest bracket at this rate
  std::int32_t first_year = 0;  // both inclusive
  std::int32_t last_year = 0;
  bool operator==(const RothConversion&) const = default;
};

struct SurvivorPlan {
  bool has_child = false;
  std::int32_t child_until = 0;  // last year a child counts for the filing status
  std::size_t person = 0;        // who dies
  double spending_share = 0.7;
  double pension_share = 0.5;
  std::int64_t final_costs = 1500000;
  std::int64_t insurance = 0;
  std::int32_t death_year = 0;
  bool operator==(const SurvivorPlan&) const = default;
};

// Ages before which the withdrawal order leaves a pot alone.
struct DrawStartAges {
  std::optional<std::int32_t> taxable;
  std::optional<std::int32_t> traditional;
  std::optional<std::int32_t> roth;
  bool operator==(const DrawStartAges&) const = default;
};

struct PlanInput {
  std::vector<Person> people;  // people[0] is the primary person; `dependent` leaves adult counts
  FilingStatus filing = FilingStatus::Single;
  std::string state;                                            // two-letter code
  std::optional<std::pair<std::string, std::int32_t>> move_to;  // state code and first year
  std::optional<std::string> locality;                          // key of a local income tax
  std::vector<IncomeStream> streams;
  std::vector<SocialSecurity> social_security;
  std::vector<OneTimeCost> one_time_costs;
  std::vector<PaidFrom> paid_from;
  std::int64_t cash = 0;
  std::int64_t taxable = 0;
  double taxable_gain_share = 0;
  std::int64_t traditional = 0;
  std::int64_t roth = 0;
  std::vector<double> traditional_shares;  // per person; normalised when used
  std::int64_t spending = 0;
  SpendingRule spending_rule;
  WithdrawalOrder withdrawal_order = WithdrawalOrder::Standard;
  std::int64_t giving = 0;
  std::int32_t start_year = 0;
  std::int32_t horizon_age = 95;
  bool medicare = false;
  std::optional<glide::Glide> glide;
  std::optional<taxlaw::TaxLaw> tax_law;
  std::optional<RothConversion> roth_conversion;
  std::optional<SurvivorPlan> survivor;
  DrawStartAges draw_start_ages;
  bool operator==(const PlanInput&) const = default;
};

struct YearRow {
  std::int64_t earned = 0;
  std::int64_t social_security = 0;
  std::int64_t spending = 0;
  std::int64_t taxes = 0;  // income taxes, the early-withdrawal penalty and payroll taxes
  std::int64_t withdrawals = 0;
  std::int64_t conversion = 0;
  std::int64_t rmd = 0;
  std::int64_t agi = 0;
  std::int64_t income_tax = 0;
  double marginal_rate = 0;
  std::int64_t medicare = 0;
  std::int64_t end_balance = 0;
  std::int64_t cash = 0;
  std::int64_t taxable = 0;
  double taxable_gain_share = 0;
  std::int64_t traditional = 0;
  std::int64_t roth = 0;
  std::int32_t year = 0;
  std::int32_t age = 0;
  bool operator==(const YearRow&) const = default;
};

struct ProjectionSummary {
  bool ran_out = false;
  std::int32_t ran_out_year = 0;  // meaningful only when `ran_out`
  std::int64_t cash = 0;
  std::int64_t taxable = 0;
  double taxable_gain_share = 0;
  std::int64_t traditional = 0;
  std::int64_t roth = 0;
  std::optional<std::int32_t> depleted_year() const {
    return ran_out ? std::optional<std::int32_t>(ran_out_year) : std::nullopt;
  }
  bool operator==(const ProjectionSummary&) const = default;
};

struct Projection {
  std::vector<YearRow> rows;
  ProjectionSummary summary;
  bool operator==(const Projection&) const = default;
};

// The caller's return of each year, by year index (0 for the start year). A reference to a
// callable, held only for the call.
class Returns {
 public:
  template <class F>
  Returns(const F& f)  // NOLINT: converts any callable from index to rate
      : context_(&f),
        call_([](const void* c, std::size_t i) { return (*static_cast<const F*>(c))(i); }) {}
  double operator()(std::size_t i) const { return call_(context_, i); }

 private:
  const void* context_;
  double (*call_)(const void*, std::size_t);
};

// What the engine's entry points answer for a plan they cannot run: "Add a person to the plan
// first." for a plan without people; none for a plan they can.
std::optional<std::string> refusal(const PlanInput& input);

// The person's age on 31 December of `year`: the year less the birth year (every birthday of
// the year has come by then), held to the 32-bit range.
std::int32_t age_at_year_end(const Person& person, std::int64_t year);

// The primary person's age on 31 December of the start year, and the number of projected rows:
// max(horizon − age, 0) + 1, a survivor plan whose deceased is the primary person counting the
// partner's remaining years when they are more. No people: age 0 and no rows.
std::int64_t row_count(const PlanInput& input);

// Projects from the start year to the horizon, one row a year; `returns` is called once a year
// with increasing indexes and not after the plan runs out. A plan without people gives no rows
// and its starting pots as the summary.
Projection project(const PlanInput& input, Returns returns);
Projection project_constant(const PlanInput& input, double rate);

// ---- The year's pieces ----

// The taxable part of `benefits` with `other_income` (ordinary income and gains) beside it.
std::int64_t taxable_social_security(FilingStatus status, std::int64_t benefits,
                                     std::int64_t other_income);

// The required-distribution divisor at an age from 72 (ages above 120 use 120's); the age at
// which distributions start for a birth year.
double rmd_divisor(std::int32_t age);
std::int32_t rmd_start_age(std::int32_t birth_year);

// Full retirement age in months for a birth year, and the benefit factor of claiming at
// `claim_age` (62 counts as 744 months, before that too, and 70 at most).
std::int32_t full_retirement_months(std::int32_t birth_year);
double claim_factor(std::int32_t birth_year, std::int32_t claim_age);

// The benefit of `record` in `year`: nothing before the claim age, the claim year prorated by
// the months after the birth month (when that year is after the start year).
std::int64_t benefit_of_year(const SocialSecurity& record, const Person& person, std::int32_t year,
                             std::int32_t start_year);

// Medicare premiums of one adult for a year at a modified adjusted gross income.
std::int64_t medicare_premium(FilingStatus status, std::int64_t magi);

}  // namespace fin_plan::projection
