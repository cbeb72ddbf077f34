// fin_plan/tax/state_rules.hpp: the records of the state income-tax table: one `StateRules` per
// jurisdiction with its schedule, deductions and the optional rules of its income-tax step and of
// its treatment of retirement income, and `RetirementIncome`, the household year those rules
// read. Plain values; the computations are in state.hpp.
//
// Money is int64 cents; rates and shares are doubles holding fractions; ages are whole years.
// A key ending in `single`, `joint`, `separate` or `head` holds that filing status's figure;
// which status takes which figure when its own is missing is said at each key.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fin_plan/tax/brackets.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::tax::state {

using brackets::BracketTable;
using federal::FilingStatus;

using CentsPair = std::pair<std::int64_t, std::int64_t>;
using SharePair = std::pair<std::int64_t, double>;

enum class StateKind { None, Flat, Progressive };

// What a household year passes in. People are matched by position across the lists.
struct RetirementIncome {
  std::vector<std::int32_t> ages;  // each person's age in the tax year
  std::vector<std::int32_t> birth_years;
  std::vector<std::int64_t> military_pay;   // per person; empty when nobody has any
  std::vector<std::int64_t> earned_income;  // per person
  std::int64_t pensions = 0;                // military pay and government pensions included
  std::int64_t public_pensions = 0;         // the part of `pensions` paid for government employment
  std::int64_t distributions = 0;           // withdrawals from retirement accounts
  std::int64_t ss_benefits = 0;             // the whole benefit
  std::int64_t ss_subtracted = 0;           // filled by the computation; callers pass 0
  std::int64_t military_excluded = 0;       // filled by the computation; callers pass 0
  std::int64_t federal_tax = 0;             // the year's federal income tax
};

// A cap from an age: a person takes the cap of the entry with the highest age at or below the
// person's (of equal ages the later entry).
struct AgeCap {
  std::uint8_t age = 0;
  std::int64_t cap = 0;
  bool operator==(const AgeCap&) const = default;
};

// One band of a household exclusion's phase-out: incomes up to and including `to`.
struct IncomeStep {
  std::int64_t to = 0;
  double single = 0;  // single and head of household
  double joint = 0;
  double separate = 0;
  bool operator==(const IncomeStep&) const = default;
};

// The deduction shrinks linearly from a start income to a floor at an end income; the floor can
// fade away at higher incomes still. Single figures serve separate filers and heads of household.
struct StdPhaseDown {
  std::int64_t start_single = 0;
  std::int64_t end_single = 0;
  std::int64_t floor_single = 0;
  std::int64_t start_joint = 0;
  std::int64_t end_joint = 0;
  std::int64_t floor_joint = 0;
  std::optional<std::int64_t> floor_head;
  std::int64_t floor_fade_single = 0;  // 0: the floor never fades
  std::int64_t floor_fade_joint = 0;
  std::int64_t floor_fade_width = 0;  // below 1: no fading
  bool operator==(const StdPhaseDown&) const = default;
};

// Takes back the benefit of the lower brackets from higher incomes, phased in by income.
struct Recapture {
  std::int64_t agi_over = 0;
  std::int64_t agi_full = 0;     // above it the whole taxable income is taxed at the top rate
  std::int64_t phase_width = 0;  // positive
  std::vector<std::int64_t> tops_single;  // ascending; also separate and head of household
  std::vector<std::int64_t> tops_joint;
  bool operator==(const Recapture&) const = default;
};

// Per status name ("single", "joint", "separate", "head"), pairs of an income and a value in
// ascending income; every list holds all four and at least one pair.
template <class V>
struct ByStatusName {
  std::vector<std::pair<std::int64_t, V>> single, joint, separate, head;
  const std::vector<std::pair<std::int64_t, V>>& of(FilingStatus status) const;
  bool operator==(const ByStatusName&) const = default;
};

// A state whose tax follows printed income tables.
struct AgiTables {
  ByStatusName<std::int64_t> exemption;
  ByStatusName<std::int64_t> addback;
  ByStatusName<std::int64_t> recapture;
  ByStatusName<double> credit;  // share of the tax given back

  // The tax of the income-table path from its bracket tax: add-back and recapture added, the
  // credit share taken off; at least 0.
  std::int64_t tax(FilingStatus status, std::int64_t income, std::int64_t bracket_tax) const;
  bool operator==(const AgiTables&) const = default;
};

// A minimum tax: above `agi_over` the tax is at least `rate` times the income.
struct AgiFloorTax {
  std::int64_t agi_over = 0;
  double rate = 0;
  bool operator==(const AgiFloorTax&) const = default;
};

// How a capped exclusion fades with income.
struct ExclusionPhaseout {
  std::int64_t start_single = 0;
  std::int64_t start_joint = 0;
  std::int64_t width = 0;  // below 1 counts as 1
  bool dollar = false;     // one cent less per cent of base income above the start instead
  bool operator==(const ExclusionPhaseout&) const = default;
};

// A further exclusion per return.
struct HouseholdCap {
  std::uint8_t min_age = 0;
  std::int64_t cap_single = 0;  // single and head of household
  std::int64_t cap_joint = 0;
  std::int64_t cap_separate = 0;
  std::int64_t full_to = 0;  // base income up to which the whole cap applies
  std::vector<IncomeStep> steps;
  bool pension_only = false;
  std::int64_t agi_limit_single = 0;  // 0: no limit
  std::int64_t agi_limit_joint = 0;
  bool operator==(const HouseholdCap&) const = default;
};

// How much of the federally taxable Social Security the state still taxes.
struct SocialSecurityRule {
  std::int64_t exempt_agi_single = 0;  // 0: no such threshold
  std::int64_t exempt_agi_joint = 0;
  std::optional<std::int64_t> exempt_agi_head;
  std::vector<AgeCap> caps;
  std::int64_t deduction_single = 0;
  std::int64_t deduction_joint = 0;
  std::uint8_t full_age = 0;        // 0: no such age
  std::uint8_t exempt_min_age = 0;  // 0: all
  double credit_rate = 0;           // above 0: taxed in full, with a credit instead
  double credit_phaseout_rate = 0;
  std::int64_t phaseout_width = 0;
  std::int64_t phaseout_step = 0;
  double benefit_cap_rate = 0;

  // The threshold of a status.
  std::int64_t threshold(FilingStatus status) const;
  // The part of `taxable_ss` (at least 0) the state taxes, before the benefit cap.
  std::int64_t taxed(FilingStatus status, std::int64_t income, std::int64_t taxable_ss,
                     const std::vector<std::int32_t>& ages) const;
  // `taxed` held to the benefit cap, for the year's benefits and base income.
  std::int64_t capped(FilingStatus status, std::int64_t income, std::int64_t base_income,
                      std::int64_t taxed, std::int64_t benefits) const;
  bool operator==(const SocialSecurityRule&) const = default;
};

// The exclusion of, or credit for, military retirement pay. All defaults: a full exclusion at
// every age.
struct MilitaryRetirement {
  std::uint8_t min_age = 0;
  std::int64_t per_person_cap = 0;  // 0 or less: no limit
  std::vector<AgeCap> age_caps;     // a person younger than every entry has no limit
  std::int64_t cap_single = 0;      // per return; 0 or less: no limit
  std::int64_t cap_joint = 0;
  bool less_social_security = false;
  std::uint8_t max_age = 0;  // 0: no upper age
  std::optional<ExclusionPhaseout> phaseout;
  double credit_rate = 0;  // above 0: a credit of this share instead of the exclusion
  bool reduces_retirement_caps = false;
  std::int64_t earned_extra = 0;

  // The military pay left out, at most the pensions.
  std::int64_t excluded(FilingStatus status, std::int64_t income, const RetirementIncome& r) const;
  bool operator==(const MilitaryRetirement&) const = default;
};

// The exclusion of pensions, government pensions and retirement-account distributions.
struct RetirementExclusion {
  bool pension_full = false;
  bool public_pension_full = false;
  std::int32_t public_pension_full_born_before = 0;  // 0: not used
  std::int64_t public_pension_cap = 0;
  bool public_less_ss_subtracted = false;
  bool pension_any_age = false;
  bool distributions_full = false;
  std::uint8_t min_age = 0;
  std::vector<AgeCap> caps;
  bool pension_only = false;
  bool less_social_security = false;
  bool less_ss_subtracted = false;
  std::optional<ExclusionPhaseout> phaseout;
  std::optional<HouseholdCap> household;

  // The fully excluded amounts plus the capped amount, before the phase-out, on the working copy
  // (pensions less the military pay left out).
  std::int64_t excluded(const RetirementIncome& r) const;
  // The household-cap amount.
  std::int64_t household_excluded(FilingStatus status, std::int64_t income,
                                  std::int64_t base_income, const RetirementIncome& r) const;
  // The government-pension part.
  std::int64_t public_part(const RetirementIncome& r) const;
  // The whole exclusion of the year: the capped part after its phase-out, the household cap and
  // the government-pension part.
  std::int64_t total(FilingStatus status, std::int64_t income, std::int64_t base_income,
                     const RetirementIncome& r) const;
  bool operator==(const RetirementExclusion&) const = default;
};

// A deduction for each person from an age, less the income above a line.
struct AgeDeduction {
  std::uint8_t age = 0;
  std::int64_t amount = 0;
  std::int64_t phase_start_single = 0;  // also separate and head of household
  std::int64_t phase_start_joint = 0;
  bool operator==(const AgeDeduction&) const = default;
};

// An exemption for each person from an age that steps down as income rises. Heads of household
// take the joint start and width.
struct AgeExemptionSteps {
  std::uint8_t age = 0;
  std::int64_t amount = 0;
  std::int64_t step = 0;
  std::int64_t start_single = 0;
  std::int64_t width_single = 0;
  std::int64_t start_joint = 0;
  std::int64_t width_joint = 0;
  std::int64_t start_separate = 0;
  std::int64_t width_separate = 0;
  bool operator==(const AgeExemptionSteps&) const = default;
};

// An amount for each person from an age (as `age_allowance` and as `age_floor`).
struct AgeAllowance {
  std::uint8_t age = 0;
  std::int64_t amount = 0;
  bool operator==(const AgeAllowance&) const = default;
};

// A credit by bands of retirement income, with a senior credit.
struct RetirementCredit {
  std::int64_t income_limit = 0;
  std::vector<CentsPair> steps;  // [retirement income up to, credit]
  std::uint8_t senior_age = 0;
  std::int64_t senior_credit = 0;
  bool operator==(const RetirementCredit&) const = default;
};

// A credit on the retirement income of older households with low incomes.
struct LowIncomeRetirementCredit {
  std::uint8_t min_age = 0;
  std::int64_t base_single = 0;
  std::int64_t base_joint = 0;
  std::int64_t income_base_single = 0;
  std::int64_t income_base_joint = 0;
  std::int64_t income_limit_single = 0;
  std::int64_t income_limit_joint = 0;
  double rate = 0;
  bool operator==(const LowIncomeRetirementCredit&) const = default;
};

// A subtraction by the birth year of the oldest person.
struct BirthYearDeduction {
  std::int32_t born_from = 0;
  std::int32_t born_to = 0;  // inclusive
  std::uint8_t min_age = 0;
  std::int64_t single = 0;  // also separate and head of household
  std::int64_t joint = 0;
  bool less_taxable_ss = false;
  bool less_exemptions = false;
  bool operator==(const BirthYearDeduction&) const = default;
};

// A credit for each person born in or before a year, reduced as income rises.
struct BirthYearCredit {
  std::int32_t born_by = 0;
  std::int64_t per_person = 0;
  std::int64_t start_single = 0;
  std::int64_t start_joint = 0;
  double rate = 0;
  bool operator==(const BirthYearCredit&) const = default;
};

// The deduction of federal income tax paid.
struct FederalTaxDeduction {
  std::vector<SharePair> shares;         // [income from, share]
  std::vector<CentsPair> limits_single;  // [income from, limit]; also separate filers
  std::vector<CentsPair> limits_joint;
  bool head_uses_joint = false;
  bool operator==(const FederalTaxDeduction&) const = default;
};

// The rules of one jurisdiction, in declared order (the order of the array form).
struct StateRules {
  std::string name;
  StateKind kind = StateKind::None;
  BracketTable brackets;  // single; also separate, heads and joint filers without their own
  std::int64_t std_single = 0;
  std::int64_t std_joint = 0;
  std::optional<std::int64_t> std_head;
  std::optional<std::vector<CentsPair>> exemption_steps;  // [income limit, amount]
  std::optional<StdPhaseDown> std_phase_down;
  double joint_multiplier = 1.0;
  std::optional<BracketTable> joint_brackets;
  std::int64_t credit_single = 0;  // also separate and head of household
  std::int64_t credit_joint = 0;
  std::optional<Recapture> recapture;
  std::optional<AgiFloorTax> agi_floor_tax;
  std::optional<BracketTable> head_brackets;
  std::optional<AgiTables> agi_tables;
  bool taxes_social_security = false;
  std::optional<RetirementExclusion> retirement;
  std::optional<AgeDeduction> age_deduction;
  std::optional<AgeExemptionSteps> age_exemption;
  std::optional<AgeAllowance> age_allowance;
  std::optional<AgeAllowance> age_floor;
  std::optional<RetirementCredit> retirement_credit;
  std::optional<LowIncomeRetirementCredit> low_income_retirement_credit;
  std::optional<SocialSecurityRule> social_security;
  std::vector<BirthYearDeduction> birth_year_deductions;
  std::optional<BirthYearCredit> birth_year_credit;
  std::optional<MilitaryRetirement> military;
  std::optional<FederalTaxDeduction> federal_tax_deduction;
  std::int64_t aged_extra_single = 0;  // per person 65 or older; also head of household
  std::int64_t aged_extra_joint = 0;   // also separate
  std::int64_t aged_subtraction = 0;
  std::int64_t aged_credit = 0;
  bool approximate = false;  // a simplified schedule, shown to the user as an estimate
  std::string notes;
  bool operator==(const StateRules&) const = default;
};

}  // namespace fin_plan::tax::state
