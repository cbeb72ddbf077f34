// state_reader.cpp: the readers of the state table's records, each key with how it may be left
// out, in declared order (the order of a record's array form).
#include <array>

#include "fin_plan/tax/state.hpp"
#include "table_reader.hpp"
#include "variant_text.hpp"

namespace fin_plan::tax::state {

namespace {

using table::At;
using table::Context;
using table::Fields;
using table::Fill;
using table::Json;
using table::Key;
using table::Need;
using table::Read;

// The marks go with the Fill call used for the same key: R with `required`, D with `defaulted`,
// and both O and L with `optional`. A key's mark and its call have to be changed together.
constexpr Need R = Need::Required;
constexpr Need D = Need::Defaulted;
constexpr Need O = Need::Optional;
constexpr Need L = Need::Loose;

// Opens the record and gives the error of one that does not open.
#define OPEN_RECORD(keys)                                        \
  auto opened = Fields::open(v, at, cx, keys);                   \
  if (!opened) return tl::unexpected(std::move(opened.error())); \
  Fill fill(*opened)

// An empty list has a meaning for the recapture tops read through here: recapture_tax then leaves
// the tax as it is, and state_rules does not ask for a bracket on its account.
Read<std::vector<std::int64_t>> cents_list(const Json& v, const At& at, const Context& cx) {
  return table::list<std::int64_t>(v, at, cx, &table::cents);
}

Read<AgeCap> age_cap(const Json& v, const At& at, const Context& cx) {
  // A key's position in this table is its index in the array form, so putting a new key before an
  // existing one changes what arrays already written mean. The same holds for each key table
  // below.
  static constexpr Key keys[] = {{"age", R}, {"cap", R}};
  OPEN_RECORD(keys);
  AgeCap out;
  // `done` ends the chain because the object expression of a call is evaluated before its
  // arguments in C++17. The fields are therefore filled by the time `out` is handed over.
  return fill.required("age", out.age, &table::age)
      .required("cap", out.cap, &table::cents)
      .done(out);
}

Read<std::vector<AgeCap>> age_caps(const Json& v, const At& at, const Context& cx) {
  return table::list<AgeCap>(v, at, cx, &age_cap);
}

// Only `to` is an amount in cents; the three values by status are plain numbers. There is no key
// for head of household, so code that uses a step has to choose one of these three for that
// status.
Read<IncomeStep> income_step(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {{"to", R}, {"single", R}, {"joint", R}, {"separate", R}};
  OPEN_RECORD(keys);
  IncomeStep out;
  return fill.required("to", out.to, &table::cents)
      .required("single", out.single, &table::number)
      .required("joint", out.joint, &table::number)
      .required("separate", out.separate, &table::number)
      .done(out);
}

Read<std::vector<IncomeStep>> income_steps(const Json& v, const At& at, const Context& cx) {
  return table::list<IncomeStep>(v, at, cx, &income_step);
}

// The unnamed context keeps the signature that the chain in state_rules expects of a reader. The
// kind matters beyond its label: `none` makes tax_of return before it looks at any other field of
// the record.
Read<StateKind> kind(const Json& v, const At& at, const Context&) {
  static constexpr std::array<std::pair<StateKind, std::string_view>, 3> names{{
      {StateKind::None, "none"},
      {StateKind::Flat, "flat"},
      {StateKind::Progressive, "progressive"},
  }};
  auto got = read_variant(v, names);
  // The error from read_variant carries no position, so it is wrapped with `at` here to say where
  // in the table the bad name stands.
  if (!got) return table::fail(at, got.error());
  return *got;
}

// The order of start and end is not checked here. tax_of applies the phase-down only when the end
// is above the start, and the fade of the floor only when its start is above zero and its width is
// at least 1.
Read<StdPhaseDown> std_phase_down(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"start_single", R},     {"end_single", R},        {"floor_single", R},
      {"start_joint", R},      {"end_joint", R},         {"floor_joint", R},
      {"floor_head", O},       {"floor_fade_single", D}, {"floor_fade_joint", D},
      {"floor_fade_width", D},
  };
  // `floor_head` is the one optional key because absence and zero differ: without it a head of
  // household takes `floor_single`, while a written 0 is used as a floor of zero.
  OPEN_RECORD(keys);
  StdPhaseDown out;
  return fill.required("start_single", out.start_single, &table::cents)
      .required("end_single", out.end_single, &table::cents)
      .required("floor_single", out.floor_single, &table::cents)
      .required("start_joint", out.start_joint, &table::cents)
      .required("end_joint", out.end_joint, &table::cents)
      .required("floor_joint", out.floor_joint, &table::cents)
      .optional("floor_head", out.floor_head, &table::cents)
      .defaulted("floor_fade_single", out.floor_fade_single, &table::cents)
      .defaulted("floor_fade_joint", out.floor_fade_joint, &table::cents)
      .defaulted("floor_fade_width", out.floor_fade_width, &table::cents)
      .done(out);
}

// Both lists of tops are required, though either may be empty. tax_of gives the joint list to
// joint filers and the single list to every other status.
Read<Recapture> recapture(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"agi_over", R}, {"agi_full", R}, {"phase_width", R}, {"tops_single", R}, {"tops_joint", R}};
  OPEN_RECORD(keys);
  Recapture out;
  auto read = fill.required("agi_over", out.agi_over, &table::cents)
                  .required("agi_full", out.agi_full, &table::cents)
                  .required("phase_width", out.phase_width, &table::cents)
                  .required("tops_single", out.tops_single, &cents_list)
                  .required("tops_joint", out.tops_joint, &cents_list)
                  .done(out);
  // phase_fraction divides by this width, so zero has to be refused before the record reaches the
  // tax step. `read` is tested first because a failed read has no record to look into; its own
  // error is returned below.
  if (read && read->phase_width < 1)
    return table::fail(at, "`recapture` needs a positive `phase_width`");
  return read;
}

// The lists of an income table by status name; all four names, each with at least one pair.
template <class V>
Read<ByStatusName<V>> by_status_name(
    const Json& v, const At& at,
    Read<std::vector<std::pair<std::int64_t, V>>> (*read)(const Json&, const At&, const Context&),
    const Context& cx) {
  // The order must match the numeric values of FilingStatus. The status is cast to an index for
  // `seen` and for the choice of slot, and the same index finds the name in the error for a
  // missing status. Reordering either side alone would file lists under the wrong status.
  static constexpr std::array<std::pair<FilingStatus, std::string_view>, 4> names{{
      {FilingStatus::Single, "single"},
      {FilingStatus::MarriedJoint, "joint"},
      {FilingStatus::MarriedSeparate, "separate"},
      {FilingStatus::HeadOfHousehold, "head"},
  }};
  ByStatusName<V> out;
  // Records which statuses were given, since the map itself may leave some out and an empty list
  // in `out` would not say why it is empty.
  std::array<bool, 4> seen{};
  auto done = table::map(
      v, at, [&](const std::string& key, const Json& value, const At& here) -> Read<void> {
        // The key arrives as a plain string and is wrapped as a JSON value so that read_variant
        // can match it like any other name.
        auto status = read_variant(Json(key), names);
        if (!status) return table::fail(here, status.error());
        auto list = read(value, here, cx);
        if (!list) return tl::unexpected(std::move(list.error()));
        // `below` takes the front of the exemption, add-back and recapture lists without a test,
        // so an empty list has to be stopped here. The same rule covers the credit lists.
        if (list->empty()) return table::fail(here, "an income table needs at least one pair");
        const auto i = static_cast<std::size_t>(*status);
        seen[i] = true;
        auto& slot = i == 0 ? out.single : i == 1 ? out.joint : i == 2 ? out.separate : out.head;
        // Assigning rather than appending makes a repeated status keep its later list, in line
        // with what is_map allows for these objects.
        slot = std::move(*list);
        return {};
      });
  if (!done) return tl::unexpected(std::move(done.error()));
  // The first missing status in table order is the one reported: with only `single` and `head`
  // given, the error names `joint`.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) return table::fail(at, fmt::format("missing status `{}`", names[i].second));
  }
  return out;
}

// Fixes the value type and the pair reader, which leaves the three-parameter form that the chain
// in agi_tables takes. The value type must be one that state.cpp instantiates for ByStatusName.
Read<ByStatusName<std::int64_t>> cents_tables(const Json& v, const At& at, const Context& cx) {
  return by_status_name<std::int64_t>(v, at, &table::cents_pairs, cx);
}
Read<ByStatusName<double>> share_tables(const Json& v, const At& at, const Context& cx) {
  return by_status_name<double>(v, at, &table::share_pairs, cx);
}

// The four keys and their positions are repeated in is_map, which recognises these tables by name
// or by an index below 4. A table added, renamed or moved here needs the same change there.
Read<AgiTables> agi_tables(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {{"exemption", R}, {"addback", R}, {"recapture", R}, {"credit", R}};
  OPEN_RECORD(keys);
  AgiTables out;
  // `credit` alone is read as shares, because AgiTables::tax multiplies the total by it; the other
  // three hold cents that are looked up and then added or subtracted. The record is moved out
  // since it holds sixteen lists.
  return fill.required("exemption", out.exemption, &cents_tables)
      .required("addback", out.addback, &cents_tables)
      .required("recapture", out.recapture, &cents_tables)
      .required("credit", out.credit, &share_tables)
      .done(std::move(out));
}

// The rate is a fraction, as tax_of multiplies the income by it directly: 0.05 on an income of
// 1000000 cents gives a minimum of 50000 cents.
Read<AgiFloorTax> agi_floor_tax(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {{"agi_over", R}, {"rate", R}};
  OPEN_RECORD(keys);
  AgiFloorTax out;
  return fill.required("agi_over", out.agi_over, &table::cents)
      .required("rate", out.rate, &table::number)
      .done(out);
}

// Serves both the retirement and the military records, so a key changed here changes the form of
// both. The starts are given for single and joint only, with one width between them.
Read<ExclusionPhaseout> phaseout(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"start_single", R}, {"start_joint", R}, {"width", R}, {"dollar", D}};
  OPEN_RECORD(keys);
  ExclusionPhaseout out;
  return fill.required("start_single", out.start_single, &table::cents)
      .required("start_joint", out.start_joint, &table::cents)
      .required("width", out.width, &table::cents)
      .defaulted("dollar", out.dollar, &table::flag)
      .done(out);
}

// The caps and the steps both distinguish single, joint and separate, with no entry for head of
// household. `steps` is a list of income_step records, which is why the finished record is moved.
Read<HouseholdCap> household_cap(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"min_age", R},      {"cap_single", R},       {"cap_joint", R},
      {"cap_separate", R}, {"full_to", R},          {"steps", R},
      {"pension_only", D}, {"agi_limit_single", D}, {"agi_limit_joint", D},
  };
  OPEN_RECORD(keys);
  HouseholdCap out;
  return fill.required("min_age", out.min_age, &table::age)
      .required("cap_single", out.cap_single, &table::cents)
      .required("cap_joint", out.cap_joint, &table::cents)
      .required("cap_separate", out.cap_separate, &table::cents)
      .required("full_to", out.full_to, &table::cents)
      .required("steps", out.steps, &income_steps)
      .defaulted("pension_only", out.pension_only, &table::flag)
      .defaulted("agi_limit_single", out.agi_limit_single, &table::cents)
      .defaulted("agi_limit_joint", out.agi_limit_joint, &table::cents)
      .done(std::move(out));
}

// No key is required, so a record can name just the rules a state has. The two nested records are
// optional fields, which lets code tell a missing phase-out or household cap from one filled with
// zeros.
Read<RetirementExclusion> retirement(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"pension_full", D},
      {"public_pension_full", D},
      {"public_pension_full_born_before", D},
      {"public_pension_cap", D},
      {"public_less_ss_subtracted", D},
      {"pension_any_age", D},
      {"distributions_full", D},
      {"min_age", D},
      {"caps", D},
      {"pension_only", D},
      {"less_social_security", D},
      {"less_ss_subtracted", D},
      {"phaseout", L},
      {"household", L},
  };
  OPEN_RECORD(keys);
  RetirementExclusion out;
  return fill.defaulted("pension_full", out.pension_full, &table::flag)
      .defaulted("public_pension_full", out.public_pension_full, &table::flag)
      .defaulted("public_pension_full_born_before", out.public_pension_full_born_before,
                 &table::year)
      .defaulted("public_pension_cap", out.public_pension_cap, &table::cents)
      .defaulted("public_less_ss_subtracted", out.public_less_ss_subtracted, &table::flag)
      .defaulted("pension_any_age", out.pension_any_age, &table::flag)
      .defaulted("distributions_full", out.distributions_full, &table::flag)
      .defaulted("min_age", out.min_age, &table::age)
      .defaulted("caps", out.caps, &age_caps)
      .defaulted("pension_only", out.pension_only, &table::flag)
      .defaulted("less_social_security", out.less_social_security, &table::flag)
      .defaulted("less_ss_subtracted", out.less_ss_subtracted, &table::flag)
      .optional("phaseout", out.phaseout, &phaseout)
      .optional("household", out.household, &household_cap)
      .done(std::move(out));
}

// The key table runs left to right and then down, so `exempt_agi_head` is third and `caps` fourth.
// That reading order, not the columns, gives the positions in the array form.
Read<SocialSecurityRule> social_security(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"exempt_agi_single", D}, {"exempt_agi_joint", D},
      {"exempt_agi_head", L},   {"caps", D},
      {"deduction_single", D},  {"deduction_joint", D},
      {"full_age", D},          {"exempt_min_age", D},
      {"credit_rate", D},       {"credit_phaseout_rate", D},
      {"phaseout_width", D},    {"phaseout_step", D},
      {"benefit_cap_rate", D},
  };
  OPEN_RECORD(keys);
  SocialSecurityRule out;
  // `exempt_agi_head` is the only nullable field, so a missing head limit stays distinct from a
  // limit of zero. The rates are read as plain numbers and the amounts as cents.
  return fill.defaulted("exempt_agi_single", out.exempt_agi_single, &table::cents)
      .defaulted("exempt_agi_joint", out.exempt_agi_joint, &table::cents)
      .optional("exempt_agi_head", out.exempt_agi_head, &table::cents)
      .defaulted("caps", out.caps, &age_caps)
      .defaulted("deduction_single", out.deduction_single, &table::cents)
      .defaulted("deduction_joint", out.deduction_joint, &table::cents)
      .defaulted("full_age", out.full_age, &table::age)
      .defaulted("exempt_min_age", out.exempt_min_age, &table::age)
      .defaulted("credit_rate", out.credit_rate, &table::number)
      .defaulted("credit_phaseout_rate", out.credit_phaseout_rate, &table::number)
      .defaulted("phaseout_width", out.phaseout_width, &table::cents)
      .defaulted("phaseout_step", out.phaseout_step, &table::cents)
      .defaulted("benefit_cap_rate", out.benefit_cap_rate, &table::number)
      .done(std::move(out));
}

// Caps come in three shapes here: one amount per person, a list by age, and amounts by filing
// status. Each has its own key and all may be left out; nothing in this reader stops a record from
// giving more than one.
Read<MilitaryRetirement> military(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"min_age", D},     {"per_person_cap", D},          {"age_caps", D},     {"cap_single", D},
      {"cap_joint", D},   {"less_social_security", D},    {"max_age", D},      {"phaseout", L},
      {"credit_rate", D}, {"reduces_retirement_caps", D}, {"earned_extra", D},
  };
  OPEN_RECORD(keys);
  MilitaryRetirement out;
  return fill.defaulted("min_age", out.min_age, &table::age)
      .defaulted("per_person_cap", out.per_person_cap, &table::cents)
      .defaulted("age_caps", out.age_caps, &age_caps)
      .defaulted("cap_single", out.cap_single, &table::cents)
      .defaulted("cap_joint", out.cap_joint, &table::cents)
      .defaulted("less_social_security", out.less_social_security, &table::flag)
      .defaulted("max_age", out.max_age, &table::age)
      .optional("phaseout", out.phaseout, &phaseout)
      .defaulted("credit_rate", out.credit_rate, &table::number)
      .defaulted("reduces_retirement_caps", out.reduces_retirement_caps, &table::flag)
      .defaulted("earned_extra", out.earned_extra, &table::cents)
      .done(std::move(out));
}

// All four keys are required, so there is no partial form. The record holds only single values, so
// it is passed to `done` as it is rather than moved.
Read<AgeDeduction> age_deduction(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"age", R}, {"amount", R}, {"phase_start_single", R}, {"phase_start_joint", R}};
  OPEN_RECORD(keys);
  AgeDeduction out;
  return fill.required("age", out.age, &table::age)
      .required("amount", out.amount, &table::cents)
      .required("phase_start_single", out.phase_start_single, &table::cents)
      .required("phase_start_joint", out.phase_start_joint, &table::cents)
      .done(out);
}

// Each of single, joint and separate has its own start and width, while `step` and `amount` are
// shared. Head of household has no pair of its own.
Read<AgeExemptionSteps> age_exemption(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"age", R},          {"amount", R},         {"step", R},
      {"start_single", R}, {"width_single", R},   {"start_joint", R},
      {"width_joint", R},  {"start_separate", R}, {"width_separate", R},
  };
  OPEN_RECORD(keys);
  AgeExemptionSteps out;
  return fill.required("age", out.age, &table::age)
      .required("amount", out.amount, &table::cents)
      .required("step", out.step, &table::cents)
      .required("start_single", out.start_single, &table::cents)
      .required("width_single", out.width_single, &table::cents)
      .required("start_joint", out.start_joint, &table::cents)
      .required("width_joint", out.width_joint, &table::cents)
      .required("start_separate", out.start_separate, &table::cents)
      .required("width_separate", out.width_separate, &table::cents)
      .done(out);
}

// state_rules uses this reader for two keys, `age_allowance` and `age_floor`, which share one
// form. A key added for one of them becomes part of the other as well.
Read<AgeAllowance> age_allowance(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {{"age", R}, {"amount", R}};
  OPEN_RECORD(keys);
  AgeAllowance out;
  return fill.required("age", out.age, &table::age)
      .required("amount", out.amount, &table::cents)
      .done(out);
}

// The steps are pairs of cents amounts, read by the same reader as `exemption_steps`. The two
// senior keys may be left out separately, and this reader does not check that they come together.
Read<RetirementCredit> retirement_credit(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"income_limit", R}, {"steps", R}, {"senior_age", D}, {"senior_credit", D}};
  OPEN_RECORD(keys);
  RetirementCredit out;
  return fill.required("income_limit", out.income_limit, &table::cents)
      .required("steps", out.steps, &table::cents_pairs)
      .defaulted("senior_age", out.senior_age, &table::age)
      .defaulted("senior_credit", out.senior_credit, &table::cents)
      .done(std::move(out));
}

// The base, the income base and the income limit each come as a single and joint pair, and every
// key is required. Only `rate` is a plain number; the other amounts are in cents.
Read<LowIncomeRetirementCredit> low_income_credit(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"min_age", R},
      {"base_single", R},
      {"base_joint", R},
      {"income_base_single", R},
      {"income_base_joint", R},
      {"income_limit_single", R},
      {"income_limit_joint", R},
      {"rate", R},
  };
  OPEN_RECORD(keys);
  LowIncomeRetirementCredit out;
  return fill.required("min_age", out.min_age, &table::age)
      .required("base_single", out.base_single, &table::cents)
      .required("base_joint", out.base_joint, &table::cents)
      .required("income_base_single", out.income_base_single, &table::cents)
      .required("income_base_joint", out.income_base_joint, &table::cents)
      .required("income_limit_single", out.income_limit_single, &table::cents)
      .required("income_limit_joint", out.income_limit_joint, &table::cents)
      .required("rate", out.rate, &table::number)
      .done(out);
}

// The birth bounds are calendar years and go through `table::year`, while `min_age` is an age and
// goes through `table::age`. Swapping the two readers would still compile if the fields share a
// type, so check them when adding a key.
Read<BirthYearDeduction> birth_year_deduction(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"born_from", R}, {"born_to", R},         {"min_age", D},         {"single", R},
      {"joint", R},     {"less_taxable_ss", D}, {"less_exemptions", D},
  };
  OPEN_RECORD(keys);
  BirthYearDeduction out;
  return fill.required("born_from", out.born_from, &table::year)
      .required("born_to", out.born_to, &table::year)
      .defaulted("min_age", out.min_age, &table::age)
      .required("single", out.single, &table::cents)
      .required("joint", out.joint, &table::cents)
      .defaulted("less_taxable_ss", out.less_taxable_ss, &table::flag)
      .defaulted("less_exemptions", out.less_exemptions, &table::flag)
      .done(out);
}

// A state may have several of these, one for each range of birth years, so the key holds a list.
// It is read as defaulted rather than optional, which leaves the field a plain list with no null
// state.
Read<std::vector<BirthYearDeduction>> birth_year_deductions(const Json& v, const At& at,
                                                            const Context& cx) {
  return table::list<BirthYearDeduction>(v, at, cx, &birth_year_deduction);
}

// Unlike the deductions by birth year, this is a single record with one bound, `born_by`. All its
// keys are required, so a state without the credit leaves out the whole record.
Read<BirthYearCredit> birth_year_credit(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"born_by", R}, {"per_person", R}, {"start_single", R}, {"start_joint", R}, {"rate", R}};
  OPEN_RECORD(keys);
  BirthYearCredit out;
  return fill.required("born_by", out.born_by, &table::year)
      .required("per_person", out.per_person, &table::cents)
      .required("start_single", out.start_single, &table::cents)
      .required("start_joint", out.start_joint, &table::cents)
      .required("rate", out.rate, &table::number)
      .done(out);
}

// `shares` pairs an amount with a fraction, while the two limit lists pair amounts with amounts,
// hence the different readers. Every key may be left out, so an empty list must be an acceptable
// value for code that uses these fields.
Read<FederalTaxDeduction> federal_tax_deduction(const Json& v, const At& at, const Context& cx) {
  static constexpr Key keys[] = {
      {"shares", D}, {"limits_single", D}, {"limits_joint", D}, {"head_uses_joint", D}};
  OPEN_RECORD(keys);
  FederalTaxDeduction out;
  return fill.defaulted("shares", out.shares, &table::share_pairs)
      .defaulted("limits_single", out.limits_single, &table::cents_pairs)
      .defaulted("limits_joint", out.limits_joint, &table::cents_pairs)
      .defaulted("head_uses_joint", out.head_uses_joint, &table::flag)
      .done(std::move(out));
}

// The position of `agi_tables`, 15 counting from zero, is written into is_map. Adding or removing
// a key above it means changing that number too, or the array form of its status maps is no longer
// recognised.
constexpr Key kStateKeys[] = {
    {"name", R},
    {"kind", R},
    {"brackets", R},
    {"std_single", R},
    {"std_joint", R},
    {"std_head", O},
    {"exemption_steps", O},
    {"std_phase_down", O},
    {"joint_multiplier", R},
    {"joint_brackets", O},
    {"credit_single", D},
    {"credit_joint", D},
    {"recapture", O},
    {"agi_floor_tax", O},
    {"head_brackets", O},
    {"agi_tables", O},
    {"taxes_social_security", D},
    {"retirement", O},
    {"age_deduction", O},
    {"age_exemption", O},
    {"age_allowance", O},
    {"age_floor", O},
    {"retirement_credit", O},
    {"low_income_retirement_credit", O},
    {"social_security", O},
    {"birth_year_deductions", D},
    {"birth_year_credit", O},
    {"military", O},
    {"federal_tax_deduction", O},
    {"aged_extra_single", D},
    {"aged_extra_joint", D},
    {"aged_subtraction", D},
    {"aged_credit", D},
    {"approximate", R},
    {"notes", R},
};

// `joint_multiplier` is required even where it has no effect: schedule_of ignores it when the
// record has `joint_brackets` or is taxed through income tables.
Read<StateRules> state_rules(const Json& v, const At& at, const Context& cx) {
  OPEN_RECORD(kStateKeys);
  StateRules out;
  auto read =
      fill.required("name", out.name, &table::text)
          .required("kind", out.kind, &kind)
          .required("brackets", out.brackets, &table::bracket_table)
          .required("std_single", out.std_single, &table::cents)
          .required("std_joint", out.std_joint, &table::cents)
          .optional("std_head", out.std_head, &table::cents)
          .optional("exemption_steps", out.exemption_steps, &table::cents_pairs)
          .optional("std_phase_down", out.std_phase_down, &std_phase_down)
          .required("joint_multiplier", out.joint_multiplier, &table::number)
          .optional("joint_brackets", out.joint_brackets, &table::bracket_table)
          .defaulted("credit_single", out.credit_single, &table::cents)
          .defaulted("credit_joint", out.credit_joint, &table::cents)
          .optional("recapture", out.recapture, &recapture)
          .optional("agi_floor_tax", out.agi_floor_tax, &agi_floor_tax)
          .optional("head_brackets", out.head_brackets, &table::bracket_table)
          .optional("agi_tables", out.agi_tables, &agi_tables)
          .defaulted("taxes_social_security", out.taxes_social_security, &table::flag)
          .optional("retirement", out.retirement, &retirement)
          .optional("age_deduction", out.age_deduction, &age_deduction)
          .optional("age_exemption", out.age_exemption, &age_exemption)
          .optional("age_allowance", out.age_allowance, &age_allowance)
          .optional("age_floor", out.age_floor, &age_allowance)
          .optional("retirement_credit", out.retirement_credit, &retirement_credit)
          .optional("low_income_retirement_credit", out.low_income_retirement_credit,
                    &low_income_credit)
          .optional("social_security", out.social_security, &social_security)
          .defaulted("birth_year_deductions", out.birth_year_deductions, &birth_year_deductions)
          .optional("birth_year_credit", out.birth_year_credit, &birth_year_credit)
          .optional("military", out.military, &military)
          .optional("federal_tax_deduction", out.federal_tax_deduction, &federal_tax_deduction)
          .defaulted("aged_extra_single", out.aged_extra_single, &table::cents)
          .defaulted("aged_extra_joint", out.aged_extra_joint, &table::cents)
          .defaulted("aged_subtraction", out.aged_subtraction, &table::cents)
          .defaulted("aged_credit", out.aged_credit, &table::cents)
          .required("approximate", out.approximate, &table::flag)
          .required("notes", out.notes, &table::text)
          .done(std::move(out));
  // This rule spans two fields, so it can be checked only once the whole record is read.
  // recapture_tax asks the schedule for marginal rates as soon as it has tops to work with; with
  // both lists empty it returns first, and a record without brackets is accepted.
  if (read && read->recapture && read->brackets.brackets.empty() &&
      !(read->recapture->tops_single.empty() && read->recapture->tops_joint.empty())) {
    return table::fail(at, "a record with `recapture` needs a bracket");
  }
  return read;
}

// The codes are stored as written and are not checked here. StateTaxYear::rules raises the code it
// looks for to capitals, so a key such as `ca` would never be matched while `CA` is.
Read<std::map<std::string, StateRules, std::less<>>> state_map(const Json& v, const At& at,
                                                               const Context& cx) {
  std::map<std::string, StateRules, std::less<>> out;
  auto done = table::map(
      v, at, [&](const std::string& code, const Json& value, const At& here) -> Read<void> {
        auto record = state_rules(value, here, cx);
        if (!record) return tl::unexpected(std::move(record.error()));
        // A code given twice keeps its later record, which matches the entry for `states` in
        // is_map. The first record that fails to read ends the whole map with its error.
        out.insert_or_assign(code, std::move(*record));
        return {};
      });
  if (!done) return tl::unexpected(std::move(done.error()));
  return out;
}

Read<StateTaxYear> state_year(const Json& v, const Context& cx) {
  static constexpr Key keys[] = {{"year", R}, {"source", R}, {"states", R}};
  const At top;
  // OPEN_RECORD expands to code that uses the names `v`, `at` and `cx`. This reader has no
  // position parameter because it starts at the root, so it has to supply an `at` itself.
  const At& at = top;
  OPEN_RECORD(keys);
  StateTaxYear out;
  return fill.required("year", out.year, &table::year)
      .required("source", out.source, &table::text)
      .required("states", out.states, &state_map)
      .done(std::move(out));
}

#undef OPEN_RECORD

// A step into an array form has an empty key and is matched by index; a step into an object is
// matched by name. Each caller passes both, so `states` is found as the key or as position 2.
bool step_is(const table::Step& s, std::string_view key, std::size_t index) {
  return s.key.empty() ? s.index == index : s.key == key;
}

// The objects whose repeated keys keep the later value: the map of codes, and the status maps of
// the income tables.
bool is_map(const table::Path& path) {
  // One step deep is the map of codes itself. Four steps deep is a path such as `states`, `CA`,
  // `agi_tables`, `credit`, or 2, `CA`, 15, 3 when the records are arrays. The code in `path[1]`
  // is not tested, as any state may have these tables.
  if (path.size() == 1) return step_is(path[0], "states", 2);
  if (path.size() != 4 || !step_is(path[0], "states", 2) || !step_is(path[2], "agi_tables", 15)) {
    return false;
  }
  const table::Step& s = path[3];
  return s.key.empty() ? s.index < 4
                       : (s.key == "exemption" || s.key == "addback" || s.key == "recapture" ||
                          s.key == "credit");
}

}  // namespace

// Ties the two halves together: is_map says where a repeated key is allowed to win, and state_year
// turns the parsed text into records. Failure comes back as text, which StateTaxYear::y2026 passes
// to `table::stop`.
tl::expected<StateTaxYear, std::string> read_state_year(std::string_view text) {
  return table::read_text<StateTaxYear>(text, &is_map, &state_year);
}

}  // namespace fin_plan::tax::state
