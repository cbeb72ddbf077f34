// state_retirement.cpp: the state tax of a household year with retirement income: the Social
// Security rule and its benefit cap, the age rules, the military and retirement exclusions, the
// birth-year deductions, the federal-tax deduction, the per-person amounts and the credits. The
// step order is part of the rules: what one step leaves out feeds the later ones.
//
// Runs for every projected year of every simulated trial, so it reads the record in place and
// copies only the retirement income it changes.
#include <algorithm>
#include <cmath>

#include "fin_plan/tax/state.hpp"

namespace fin_plan::tax::state {

namespace {

using I64 = std::int64_t;

I64 at_least_zero(I64 v) {
  return std::max<I64>(v, 0);
}

// Only MarriedJoint counts as joint. Separate filers and heads of household fall to the single
// figures wherever a rule does not test for them itself.
bool is_joint(FilingStatus s) {
  return s == FilingStatus::MarriedJoint;
}

// How many people are at least `age` old.
I64 aged(const std::vector<std::int32_t>& ages, int age) {
  return std::count_if(ages.begin(), ages.end(), [age](std::int32_t a) { return a >= age; });
}

bool someone_aged(const std::vector<std::int32_t>& ages, int age) {
  return aged(ages, age) > 0;
}

// The cap of the entry with the highest age at or below `age`, the later of equal ages; none for
// a person younger than every entry.
std::optional<I64> tier(const std::vector<AgeCap>& caps, std::int32_t age) {
  // The whole list is scanned, so the entries need no order. With caps of 200 from age 55 and 240
  // from age 65, age 60 gets 200, age 70 gets 240 and age 50 gets none, which callers treat
  // differently from a cap of 0.
  const AgeCap* best = nullptr;
  for (const AgeCap& c : caps) {
    if (c.age <= age && (best == nullptr || c.age >= best->age)) best = &c;
  }
  if (best == nullptr) return std::nullopt;
  return best->cap;
}

// The sum of the people's tier caps, 0 for those without a tier.
I64 tier_room(const std::vector<AgeCap>& caps, const std::vector<std::int32_t>& ages) {
  I64 room = 0;
  for (const std::int32_t a : ages) room += tier(caps, a).value_or(0);
  return room;
}

// The second value of the last pair whose first is at most `at`.
template <class V>
std::optional<V> last_at_or_below(const std::vector<std::pair<I64, V>>& pairs, I64 at) {
  // The scan does not stop at the first larger key, so the pairs must be ascending for the result
  // to be the nearest one below. With (0, 1.0) and (5000, 0.5), 6000 gives 0.5 and -1 gives none.
  std::optional<V> value;
  for (const auto& [from, v] : pairs) {
    if (from <= at) value = v;
  }
  return value;
}

// Whole cuts of `width` in the income above `start`, rounded up; 0 at or below the start.
I64 started_cuts(I64 income, I64 start, I64 width) {
  // The width test also guards the division below. Income 250 above the start with a width of 100
  // gives 2 full cuts and a started one, so 3.
  if (income <= start || width <= 0) return 0;
  const I64 over = income - start;
  return over / width + (over % width != 0 ? 1 : 0);
}

// `amount` less `cuts` × `step`, not below 0, without overflow for any number of cuts.
I64 less_cuts(I64 amount, I64 cuts, I64 step) {
  // The product is formed in 128 bits because a narrow width can give a huge number of cuts. The
  // upper bound keeps a negative step from raising the amount.
  const __int128 left = static_cast<__int128>(amount) - static_cast<__int128>(cuts) * step;
  return left <= 0 ? 0 : static_cast<I64>(std::min<__int128>(left, amount));
}

}  // namespace

// ---- Social Security ----

I64 SocialSecurityRule::threshold(FilingStatus status) const {
  if (is_joint(status)) return exempt_agi_joint;
  // A head of household without a figure of their own uses the single one, as separate filers do.
  if (status == FilingStatus::HeadOfHousehold && exempt_agi_head) return *exempt_agi_head;
  return exempt_agi_single;
}

I64 SocialSecurityRule::taxed(FilingStatus status, I64 income, I64 b,
                              const std::vector<std::int32_t>& ages) const {
  // A state that gives a credit taxes the whole benefit here; with_retirement takes the relief off
  // the tax instead.
  if (credit_rate > 0) return b;
  const I64 e = threshold(status);
  // A threshold of 0 means there is none, so nobody is below it. Income equal to the threshold
  // still counts as below.
  const bool below = e > 0 && income <= e;
  const I64 n = static_cast<I64>(ages.size());
  // A full_age of 0 selects the rule for the household as a whole; otherwise each person's share
  // is judged by age further down.
  if (full_age == 0) {
    if (below) {
      if (n == 0 || exempt_min_age == 0) return 0;
      // The shares of the younger people stay taxed.
      const I64 k = aged(ages, exempt_min_age);
      // Multiplying before dividing keeps the precision. With b of 1000 and one of three people
      // old enough, 1000 × 2 / 3 leaves 666 taxed.
      return static_cast<I64>(static_cast<__int128>(b) * (n - k) / n);
    }
    // Income is above the threshold here, and the taxed part grows with the distance. For a
    // threshold of 100000, a width of 50000 and income of 120000 the part is 0.4; with steps of
    // 15000 the distance rounds up to 30000 and the part is 0.6. The limit of 1.0 matters because
    // a rounded-up distance can pass the width.
    if (e > 0 && phaseout_width > 0 && income < e + phaseout_width) {
      I64 x = income - e;
      if (phaseout_step > 0) x = started_cuts(income, e, phaseout_step) * phaseout_step;
      const double part =
          std::min(static_cast<double>(x) / static_cast<double>(phaseout_width), 1.0);
      return round_cents(part * static_cast<double>(b));
    }
    // Reached when there is no threshold or the income is beyond any phase-out: only the age caps
    // and the flat deduction still lower the taxed benefit.
    const I64 deduction = is_joint(status) ? deduction_joint : deduction_single;
    return at_least_zero(b - tier_room(caps, ages) - deduction);
  }
  if (n == 0) return b;
  // The benefit is split evenly by head, whoever received it, because the rule gets only one
  // household amount.
  const I64 share = b / n;
  I64 sum = 0;
  for (const std::int32_t a : ages) {
    if (a >= full_age) continue;
    const auto cap = caps.empty() ? std::nullopt : tier(caps, a);
    // Someone with no tier is taxed on the whole share even when the household is below the
    // threshold. Someone with a tier pays nothing below it and the share less the cap above it.
    if (!cap) {
      sum += share;
    } else if (!below) {
      sum += at_least_zero(share - *cap);
    }
  }
  return sum;
}

I64 SocialSecurityRule::capped(FilingStatus status, I64 income, I64 base_income, I64 taxed_ss,
                               I64 benefits) const {
  if (benefits <= 0 || benefit_cap_rate <= 0 || income <= threshold(status)) return taxed_ss;
  const I64 base = is_joint(status) ? 3200000 : 2500000;
  // A single filer with a base_income of 3000000 and benefits of 2000000 gets 3000000 - 2500000 +
  // 1000000 = 1500000. At a rate of 0.5 at most 750000 is then taxed; the cap can lower taxed_ss
  // but never raise it.
  const I64 provisional = at_least_zero(base_income - base + benefits / 2);
  return std::min(taxed_ss, round_cents(benefit_cap_rate *
                                        static_cast<double>(std::min(provisional, benefits))));
}

// ---- Military retirement pay ----

I64 MilitaryRetirement::excluded(FilingStatus status, I64 income, const RetirementIncome& r) const {
  // The limits apply in turn: each person's own, then the household's, then the phase-out, and
  // last the pensions. Moving one changes the result, since each works on what the one before
  // left.
  I64 total = 0;
  for (std::size_t i = 0; i < r.military_pay.size(); ++i) {
    // The lists run in parallel by person. A person without a listed age counts as 0 and so fails
    // any positive min_age.
    const std::int32_t age = i < r.ages.size() ? r.ages[i] : 0;
    if (age < min_age || (max_age != 0 && age > max_age)) continue;
    I64 u = at_least_zero(r.military_pay[i]);
    if (per_person_cap > 0) {
      const I64 earned = i < r.earned_income.size() ? r.earned_income[i] : 0;
      // The figure earned_extra is both the line to pass and the amount added. With a cap of 1000
      // and an extra of 500, earnings of 600 give 1500, while earnings of exactly 500 leave 1000.
      const I64 limit =
          per_person_cap + (earned_extra > 0 && earned > earned_extra ? earned_extra : 0);
      u = std::min(u, limit);
    }
    if (const auto cap = tier(age_caps, age)) u = std::min(u, *cap);
    total += u;
  }
  I64 limit = is_joint(status) ? cap_joint : cap_single;
  // A limit of 0 means no household cap. The test comes before the Social Security reduction, so a
  // cap that the reduction brings to 0 excludes nothing instead of becoming unlimited.
  if (limit > 0) {
    if (less_social_security) limit = at_least_zero(limit - at_least_zero(r.ss_benefits));
    total = std::min(total, limit);
  }
  if (phaseout) {
    const I64 start = is_joint(status) ? phaseout->start_joint : phaseout->start_single;
    double share = std::max(1.0 - static_cast<double>(at_least_zero(income - start)) /
                                      static_cast<double>(std::max<I64>(phaseout->width, 1)),
                            0.0);
    // The share is kept in whole percents: income 1234 over the start with a width of 10000 gives
    // 0.8766, rounded to 0.88.
    share = std::round(share * 100) / 100;
    total = round_cents(share * static_cast<double>(total));
  }
  // The caller subtracts this result from the pensions, so it must not exceed them.
  return std::min(total, at_least_zero(r.pensions));
}

// ---- Retirement exclusions ----

I64 RetirementExclusion::excluded(const RetirementIncome& r) const {
  // One person of min_age is enough for the whole household; an empty list of ages never
  // qualifies.
  const bool old_enough = someone_aged(r.ages, min_age);
  I64 p = at_least_zero(r.pensions);
  I64 d = at_least_zero(r.distributions);
  // Government pensions are then out of the caps' reach; the government-pension part has them.
  if (public_pension_full || public_pension_cap > 0)
    p -= std::min(p, at_least_zero(r.public_pensions));
  // Money that is fully excluded moves from p or d into this sum and its source is set to 0, so
  // the capped part below cannot count it again.
  I64 full = 0;
  if (pension_full) {
    if (old_enough) {
      full = p;
      if (distributions_full) {
        full += d;
        d = 0;
      }
      p = 0;
    } else if (pension_any_age) {
      full = p;
      p = 0;
    }
  } else if (distributions_full && old_enough) {
    full = d;
    d = 0;
  }
  I64 room = tier_room(caps, r.ages);
  if (less_social_security) room = at_least_zero(room - at_least_zero(r.ss_benefits));
  if (less_ss_subtracted) room = at_least_zero(room - at_least_zero(r.ss_subtracted));
  // Each reduction stops at 0. Room of 2000 less 500 of benefits and 300 of military pay leaves
  // 1200, so 1000 of pensions and 900 of distributions give 1200.
  room = at_least_zero(room - at_least_zero(r.military_excluded));
  return full + std::min(pension_only ? p : p + d, room);
}

namespace {

bool born_before_test(const RetirementExclusion& x, const RetirementIncome& r) {
  if (x.public_pension_full_born_before <= 0) return false;
  return std::any_of(r.birth_years.begin(), r.birth_years.end(), [&](std::int32_t y) {
    // Years below 1 do not count as birth years, so a 0 in the list cannot pass as a very early
    // birth.
    return y >= 1 && y < x.public_pension_full_born_before;
  });
}

}  // namespace

I64 RetirementExclusion::household_excluded(FilingStatus status, I64 income, I64 base_income,
                                            const RetirementIncome& r) const {
  if (!household || !someone_aged(r.ages, household->min_age)) return 0;
  const HouseholdCap& h = *household;
  const I64 limit = is_joint(status) ? h.agi_limit_joint : h.agi_limit_single;
  // This limit looks at income with Social Security in it, while the steps below use base_income
  // without it. A limit below 1 means no limit.
  if (limit >= 1 && income > limit) return 0;
  const I64 cap = is_joint(status)
                      ? h.cap_joint
                      : (status == FilingStatus::MarriedSeparate ? h.cap_separate : h.cap_single);
  const I64 pensions = at_least_zero(r.pensions);
  I64 amount = pensions;
  // public_part excludes these pensions in full for the same birth years, and total adds both
  // results, so they must leave this amount.
  if (born_before_test(*this, r)) amount -= std::min(at_least_zero(r.public_pensions), pensions);
  if (!h.pension_only) amount += at_least_zero(r.distributions);
  I64 e = std::min(cap, amount);
  if (base_income > h.full_to) {
    // The first step that reaches the income wins, so the steps must be ascending. With shares of
    // 0.5 up to 125 and 0.25 up to 150, an income of 120 gets 0.5, 150 gets 0.25 and 151 gets
    // nothing.
    const auto step = std::find_if(h.steps.begin(), h.steps.end(),
                                   [&](const IncomeStep& s) { return s.to >= base_income; });
    if (step == h.steps.end()) return 0;
    const double share = is_joint(status)                          ? step->joint
                         : status == FilingStatus::MarriedSeparate ? step->separate
                                                                   : step->single;
    e = round_cents(share * static_cast<double>(e));
  }
  return e;
}

I64 RetirementExclusion::public_part(const RetirementIncome& r) const {
  const I64 f = std::min(at_least_zero(r.pensions), at_least_zero(r.public_pensions));
  if (public_pension_full || born_before_test(*this, r)) return f;
  if (public_pension_cap < 1) return 0;
  const I64 people = std::max<I64>(static_cast<I64>(r.ages.size()), 1);
  const I64 lowered = public_less_ss_subtracted ? r.ss_subtracted : 0;
  // The cap counts once per person, at least once for an empty household, and the Social Security
  // already left out comes off after it. A cap of 1000 for two people, pensions of 2500 and 300
  // left out give 2000 - 300 = 1700.
  return at_least_zero(std::min(public_pension_cap * people, f) - lowered);
}

I64 RetirementExclusion::total(FilingStatus status, I64 income, I64 base_income,
                               const RetirementIncome& r) const {
  I64 capped = excluded(r);
  // The phase-out touches only the result of excluded; the household and government parts are
  // added unreduced. With 1000 excluded and income 500 over the start, the dollar form leaves 500,
  // and a width of 2000 takes a quarter and leaves 750.
  if (phaseout) {
    const I64 start = is_joint(status) ? phaseout->start_joint : phaseout->start_single;
    if (phaseout->dollar) {
      capped = at_least_zero(capped - at_least_zero(base_income - start));
    } else {
      const double gone = std::min(static_cast<double>(at_least_zero(income - start)) /
                                       static_cast<double>(std::max<I64>(phaseout->width, 1)),
                                   1.0);
      capped = round_cents((1 - gone) * static_cast<double>(capped));
    }
  }
  return capped + household_excluded(status, income, base_income, r) + public_part(r);
}

// ---- The household year ----

std::optional<StateTax> StateTaxYear::with_retirement(std::string_view code, FilingStatus status,
                                                      I64 income, I64 taxable_ss,
                                                      const RetirementIncome& r) const {
  const StateRules* found = rules(code);
  if (found == nullptr) return std::nullopt;
  return state::with_retirement(*found, status, income, taxable_ss, r);
}

StateTax with_retirement(const StateRules& rules, FilingStatus status, I64 income, I64 taxable_ss,
                         const RetirementIncome& r) {
  const bool joint = is_joint(status);
  const I64 b = at_least_zero(taxable_ss);
  // Income without Social Security, the measure that many of the later limits use in place of the
  // full income.
  const I64 base = at_least_zero(income - b);

  // Social Security the state taxes.
  I64 taxed_ss = 0;
  if (rules.taxes_social_security) {
    taxed_ss = b;
    if (const auto& ss = rules.social_security) {
      taxed_ss =
          ss->capped(status, income, base, ss->taxed(status, income, b, r.ages), r.ss_benefits);
    }
  }
  const I64 ss_left_out = at_least_zero(b - taxed_ss);
  // From here y carries only the Social Security that the state taxes.
  I64 y = at_least_zero(income - b + taxed_ss);

  if (const auto& a = rules.age_deduction) {
    const I64 line = joint ? a->phase_start_joint : a->phase_start_single;
    // The people's amounts are added first and the household total then shrinks one for one: two
    // people at 1000 with base 500 over the line keep 1500.
    const I64 reduction =
        at_least_zero(a->amount * aged(r.ages, a->age) - at_least_zero(base - line));
    y = at_least_zero(y - reduction);
  }
  if (const auto& a = rules.age_exemption) {
    // The joint figures are the default, so a head of household uses them here, unlike in the
    // rules that go by is_joint.
    I64 start = a->start_joint;
    I64 width = a->width_joint;
    if (status == FilingStatus::Single) {
      start = a->start_single;
      width = a->width_single;
    } else if (status == FilingStatus::MarriedSeparate) {
      start = a->start_separate;
      width = a->width_separate;
    }
    // With an amount of 1500, a width of 100 and a step of 400, income 250 over the start makes 3
    // cuts and leaves 300 per person.
    const I64 per_person = less_cuts(a->amount, started_cuts(income, start, width), a->step);
    y = at_least_zero(y - per_person * aged(r.ages, a->age));
  }

  // Military pay, and the working copy of the retirement income without it.
  I64 military = rules.military ? rules.military->excluded(status, income, r) : 0;
  // A plan asks this many times a year: the working copy keeps its lists' storage between calls.
  thread_local RetirementIncome w;
  // The copy persists between calls on a thread, so it must be overwritten whole before use, or
  // the last household's figures would stay in it.
  w = r;
  // Taking the military pay out of the pensions keeps the retirement exclusions from leaving the
  // same pay out a second time.
  w.pensions = at_least_zero(r.pensions - military);
  w.public_pensions = std::min(r.public_pensions, w.pensions);
  I64 military_credit = 0;
  if (rules.military) {
    if (rules.military->reduces_retirement_caps) w.military_excluded = military;
    if (rules.military->credit_rate > 0) {
      // The pay stays in income and earns the credit instead.
      military_credit = round_cents(rules.military->credit_rate * static_cast<double>(military));
      // Setting it to 0 must follow the credit and the cap reduction, which need the amount. The
      // pay stays out of w.pensions, so it does not also earn a retirement exclusion.
      military = 0;
    }
  }
  I64 s = at_least_zero(y - military);

  if (const auto& a = rules.age_allowance) {
    I64 left_out = military + ss_left_out;
    if (rules.retirement) left_out += rules.retirement->public_part(w);
    const I64 people = std::max<I64>(static_cast<I64>(r.ages.size()), 1);
    // What was already left out is averaged over everyone, but only the old enough get the
    // allowance. With an amount of 1000 and 600 left out for two people, each qualifying person
    // gets 700.
    const I64 per_person = at_least_zero(a->amount - at_least_zero(left_out) / people);
    s = at_least_zero(s - per_person * aged(r.ages, a->age));
  }

  I64 h = 0;
  if (rules.retirement) {
    // The exclusions read this through excluded and public_part, so it has to be set before total
    // is called.
    w.ss_subtracted = ss_left_out;
    h = rules.retirement->total(status, income, base, w);
  }
  if (!rules.birth_year_deductions.empty() && !r.birth_years.empty() && !r.ages.empty()) {
    const std::int32_t earliest = *std::min_element(r.birth_years.begin(), r.birth_years.end());
    const std::int32_t oldest = *std::max_element(r.ages.begin(), r.ages.end());
    for (const BirthYearDeduction& d : rules.birth_year_deductions) {
      // The earliest birth year picks the deduction, both ends included, and the oldest person's
      // age has to meet its minimum.
      if (earliest < d.born_from || earliest > d.born_to || oldest < d.min_age) continue;
      I64 amount = joint ? d.joint : d.single;
      if (d.less_taxable_ss) amount -= b;
      if (d.less_exemptions) amount -= joint ? rules.std_joint : rules.std_single;
      // A birth-year deduction competes with the exclusions instead of adding to them; the largest
      // stands.
      h = std::max(h, amount);
    }
  }
  if (const auto& a = rules.age_floor) {
    const I64 floor = a->amount * aged(r.ages, a->age);
    // Military pay counts toward the floor because it has already left s. A floor of 2000 with 500
    // of military pay raises h to 1500.
    if (floor > h + military) h = floor - military;
  }

  I64 federal_tax_deduction = 0;
  if (const auto& f = rules.federal_tax_deduction) {
    // The share is looked up by income without the military pay, the limit below by the full
    // income. No matching share means the whole federal tax counts; no matching limit means no
    // cap.
    const double share =
        last_at_or_below(f->shares, at_least_zero(income - military)).value_or(1.0);
    I64 amount = round_cents(share * static_cast<double>(at_least_zero(r.federal_tax)));
    const bool use_joint = joint || (status == FilingStatus::HeadOfHousehold && f->head_uses_joint);
    if (const auto limit =
            last_at_or_below(use_joint ? f->limits_joint : f->limits_single, income)) {
      amount = std::min(amount, *limit);
    }
    federal_tax_deduction = at_least_zero(amount);
  }
  const I64 older = aged(r.ages, 65);
  // Separate filers take the joint extra amount here, since only single filers and heads of
  // household use the single one.
  const bool single_figures =
      status == FilingStatus::Single || status == FilingStatus::HeadOfHousehold;
  const I64 subtract = federal_tax_deduction + older * ((single_figures ? rules.aged_extra_single
                                                                        : rules.aged_extra_joint) +
                                                        rules.aged_subtraction);

  const I64 state_income = at_least_zero(s - h);
  const StateTax step = tax_of(rules, status, state_income, subtract);

  // Credits.
  I64 credits = military_credit;
  if (rules.taxes_social_security && rules.social_security &&
      rules.social_security->credit_rate > 0) {
    const SocialSecurityRule& ss = *rules.social_security;
    // The credit shrinks with state income above the threshold. At a rate of 0.06, b of 10000
    // earns 600; state income 4000 over the line at 0.025 costs 100 and leaves 500.
    const I64 c =
        round_cents(ss.credit_rate * static_cast<double>(b)) -
        round_cents(ss.credit_phaseout_rate *
                    static_cast<double>(at_least_zero(state_income - ss.threshold(status))));
    credits = at_least_zero(c) + military_credit;
  }
  credits += older * rules.aged_credit;
  if (const auto& c = rules.birth_year_credit) {
    const I64 counted = std::count_if(r.birth_years.begin(), r.birth_years.end(),
                                      [&](std::int32_t y) { return y <= c->born_by; });
    I64 credit = 0;
    if (counted > 0) {
      const I64 line = joint ? c->start_joint : c->start_single;
      // Two people at 2000 make 4000; income 100000 over the line at a rate of 0.01 takes 1000 and
      // leaves 3000. The result is then compared with all credits gathered so far, the military
      // and aged ones included.
      credit =
          at_least_zero(counted * c->per_person -
                        round_cents(c->rate * static_cast<double>(at_least_zero(income - line))));
    }
    credits = std::max(credits, credit);  // the larger of the two, never both
  }
  // The working copy's pensions are used, so excluded or credited military pay earns no retirement
  // credit.
  const I64 retirement_income = at_least_zero(at_least_zero(r.distributions) + w.pensions);
  I64 retirement_credit = 0;
  if (const auto& c = rules.retirement_credit; c && base < c->income_limit) {
    const auto band = std::find_if(c->steps.begin(), c->steps.end(), [&](const CentsPair& p) {
      return p.first >= retirement_income;
    });
    // Income above the last step still gets the last step's credit, while an empty list gives
    // none. The senior credit below is added either way.
    if (!c->steps.empty())
      retirement_credit = band != c->steps.end() ? band->second : c->steps.back().second;
    if (c->senior_age > 0 && someone_aged(r.ages, c->senior_age))
      retirement_credit += c->senior_credit;
  }
  I64 low_income_credit = 0;
  if (const auto& c = rules.low_income_retirement_credit; c && someone_aged(r.ages, c->min_age)) {
    const I64 benefits = at_least_zero(r.ss_benefits);
    const I64 limit = joint ? c->income_limit_joint : c->income_limit_single;
    if (base < limit && base + benefits < limit) {
      // With a base of 30000, benefits of 12000 and other income 5000 over its line, the room is
      // 18000 - 5000 = 13000. Retirement income of 10000 is smaller, so the rate applies to that.
      const I64 room = at_least_zero(
          at_least_zero((joint ? c->base_joint : c->base_single) - benefits) -
          at_least_zero(base - (joint ? c->income_base_joint : c->income_base_single)));
      low_income_credit =
          round_cents(c->rate * static_cast<double>(std::min(room, retirement_income)));
    }
  }
  // Credits can bring the tax to 0 but not below, and they leave the taxable income as tax_of gave
  // it.
  return StateTax{at_least_zero(step.tax - (credits + retirement_credit + low_income_credit)),
                  step.taxable};
}

}  // namespace fin_plan::tax::state
