// The state tax of a household year with retirement income, and the Social Security, military
// and retirement rules it applies, on the bundled 2026 records.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fin_plan/tax/state.hpp"

namespace fin_plan::tax::state {
namespace {

constexpr FilingStatus S = FilingStatus::Single;
constexpr FilingStatus J = FilingStatus::MarriedJoint;
constexpr FilingStatus M = FilingStatus::MarriedSeparate;
constexpr FilingStatus H = FilingStatus::HeadOfHousehold;

const StateTaxYear& table() {
  return StateTaxYear::y2026();
}
// The code must be in the bundled table: `rules` gives a null pointer for an unknown one, and this
// dereferences it.
const StateRules& rules(const char* code) {
  return *table().rules(code);
}

// People of the given ages, born 2026 − age.
RetirementIncome people(std::vector<std::int32_t> ages) {
  // Ages and birth years are parallel lists, one entry a person, so age 66 goes with 1960. Rules
  // may read either, so an edit that changes only one of them tests that one alone.
  RetirementIncome r;
  for (const std::int32_t a : ages) r.birth_years.push_back(2026 - a);
  // Moved last, since the loop above still reads `ages`.
  r.ages = std::move(ages);
  return r;
}

// Takes the income by value, so the edit changes a copy and a shared base such as `nj` or `couple`
// can serve several checks.
RetirementIncome with(RetirementIncome r, const std::function<void(RetirementIncome&)>& edit) {
  edit(r);
  return r;
}

std::string outcome(const StateTaxYear& year, const char* code, FilingStatus status,
                    std::int64_t income, std::int64_t taxable_ss, const RetirementIncome& r) {
  // No result, as for an unknown code, becomes "none". Otherwise tax and taxable income are
  // compared together, both in cents.
  const auto got = year.with_retirement(code, status, income, taxable_ss, r);
  if (!got) return "none";
  return std::to_string(got->tax) + " on " + std::to_string(got->taxable);
}

std::string outcome(const char* code, FilingStatus status, std::int64_t income,
                    std::int64_t taxable_ss, const RetirementIncome& r) {
  return outcome(table(), code, status, income, taxable_ss, r);
}

// A table of one bundled record changed by `edit`, to make one rule's effect plain.
StateTaxYear only(const char* code, const std::function<void(StateRules&)>& edit) {
  StateTaxYear year;
  // A copy, because the bundled table is shared by all the tests and must not change. The new
  // table holds this one record, so other codes find nothing in it.
  StateRules r = rules(code);
  edit(r);
  year.states.emplace(code, std::move(r));
  return year;
}

// The record without its deductions and credits, taxed at a flat 10%: the taxable income then
// shows every exclusion, and the tax every credit.
StateTaxYear bare(const char* code) {
  // The Social Security, military and retirement rules stay, and so do credits tied to retirement
  // income, such as Ohio's and Oregon's. A new field of the record that lowers income or tax has
  // to be cleared here too, or the sums in the tests below stop holding.
  return only(code, [](StateRules& r) {
    r.kind = StateKind::Flat;
    r.brackets = BracketTable{{{0, 0.10}}};
    // With these left in, joint and head filers could be taxed by their own brackets instead of
    // the flat 10%.
    r.joint_brackets.reset();
    r.head_brackets.reset();
    r.std_single = r.std_joint = 0;
    r.std_head.reset();
    r.exemption_steps.reset();
    r.std_phase_down.reset();
    r.recapture.reset();
    r.agi_floor_tax.reset();
    r.agi_tables.reset();
    r.credit_single = r.credit_joint = 0;
    r.aged_extra_single = r.aged_extra_joint = r.aged_subtraction = 0;
  });
}

struct Case {
  const char* name;
  const char* code;
  FilingStatus status;
  std::int64_t income;
  std::int64_t taxable_ss;
  RetirementIncome r;
  const char* want;  // "tax on taxable"
};

TEST(StateRetirement, WorkedCasesOnTheRecords) {
  // Some rows work in pairs. Virginia's income rises by 200000 and its taxable income by 400000,
  // because the last 200000 of the age deduction goes as well. Missouri takes off 1610000 plus a
  // share of the 200000 federal tax: 25% is 50000, leaving 1340000 of 3000000, and 35% is 70000,
  // leaving 820000 of 2500000.
  const Case cases[] = {
      {"PA leaves taxable Social Security out", "PA", S, 5000000, 1000000, {}, "122800 on 4000000"},
      {"MT keeps it in", "MT", S, 5000000, 1000000, {}, "159330 on 3390000"},
      {"IL's aged extra stays above the line", "IL", S, 30000000, 0, people({66}),
       "1480050 on 29900000"},
      {"VA age deduction", "VA", S, 6000000, 0, people({66}), "247490 on 4752000"},
      {"VA age deduction gone", "VA", S, 6200000, 0, people({66}), "270490 on 5152000"},
      {"OK head measured on the joint start", "OK", H, 2000000, 0, people({65}),
       "30950 on 1165000"},
      {"OK single", "OK", S, 2000000, 0, people({65}), "35450 on 1265000"},
      {"WV allowance and government pension", "WV", S, 5000000, 300000,
       with(people({66}), [](auto& r) { r.pensions = r.public_pensions = 200000; }),
       "116550 on 4000000"},
      {"SC age floor", "SC", S, 5000000, 0,
       with(people({66}), [](auto& r) { r.pensions = 400000; }), "39870 on 1685000"},
      {"MI born 1950", "MI", J, 10000000, 0,
       with(people({76, 70}),
            [](auto& r) {
              // The years match the ages, 2026 − 76 = 1950 and 2026 − 70 = 1956. Michigan's rule
              // depends on birth year, so change both together.
              r.birth_years = {1950, 1956};
            }),
       "204850 on 4820000"},
      {"MI born 1955", "MI", J, 10000000, 1000000,
       with(people({71, 68}),
            [](auto& r) {
              r.birth_years = {1955, 1958};
            }),
       "255000 on 6000000"},
      {"MO 25% of federal tax", "MO", S, 3000000, 0,
       with({}, [](auto& r) { r.federal_tax = 200000; }), "45386 on 1340000"},
      {"MO 35% at the line", "MO", S, 2500000, 0, with({}, [](auto& r) { r.federal_tax = 200000; }),
       "21144 on 820000"},
      {"OR single limit", "OR", S, 13000000, 0, with({}, [](auto& r) { r.federal_tax = 2000000; }),
       "1009912 on 12199000"},
      {"OR head uses the joint limits", "OR", H, 13000000, 0,
       with({}, [](auto& r) { r.federal_tax = 2000000; }), "980162 on 11859000"},
      {"CO joint, one person 65", "CO", J, 10000000, 0, people({65, 64}), "291060 on 6615000"},
      {"CO separate takes the joint amount", "CO", M, 10000000, 0, people({65}),
       "361900 on 8225000"},
      {"CO single", "CO", S, 10000000, 0, people({65}), "360140 on 8185000"},
      {"OR low-income credit takes the tax to 0", "OR", J, 2000000, 0,
       with(people({66, 66}),
            [](auto& r) {
              // The same benefits and pensions earn a credit of 90000 in the `Credits` test. Here
              // the tax is smaller than the credit, and it stops at 0 instead of going negative.
              r.ss_benefits = 500000;
              r.pensions = 1000000;
            }),
       "0 on 1218000"},
      {"unknown code", "ZZ", S, 1, 0, {}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.code, c.status, c.income, c.taxable_ss, c.r), c.want);
  }
}

// Each pair of rows sits on both sides of a limit. Indiana's exemption drops on reaching 4000000,
// New Mexico's only on passing 1950000 by a cent, so the two states compare differently at the
// limit.
TEST(StateRetirement, AgeExemptionSteps) {
  // Taxable income, with no other deduction, shows the exemption.
  const std::tuple<const char*, FilingStatus, std::int64_t, std::int64_t> cases[] = {
      {"IN", S, 3999999, 150000}, {"IN", S, 4000000, 100000}, {"IN", M, 2000000, 100000},
      {"NM", S, 1950000, 700000}, {"NM", S, 1950001, 600000}, {"NM", S, 2100000, 600000},
      {"NM", S, 2850001, 0},      {"NM", H, 3300000, 700000}, {"NM", J, 3300001, 600000},
  };
  for (const auto& [code, status, income, exemption] : cases) {
    SCOPED_TRACE(std::string(code) + " " + std::to_string(income));
    // Adding 5 before dividing by 10 rounds the flat 10% to the nearest cent, half up: 3999999 −
    // 150000 = 3849999 gives 385000. Plain division would give 384999.
    EXPECT_EQ(outcome(bare(code), code, status, income, 0, people({65})),
              std::to_string((income - exemption + 5) / 10) + " on " +
                  std::to_string(income - exemption));
  }
}

TEST(StateRetirement, Credits) {
  // The same pension at 60 and at 65, so the 5000 between the first two Ohio rows is the senior
  // credit alone. The band credit is 8000: 2.75% of 4785000 − 2605000 is 59950, and 51950 is left.
  const RetirementIncome pension400 = with(people({60}), [](auto& r) { r.pensions = 400000; });
  const RetirementIncome pension400_65 = with(people({65}), [](auto& r) { r.pensions = 400000; });
  const Case cases[] = {
      // Ohio: 2.75% over 2605000 after the exemption, less the retirement credit by band.
      {"OH band", "OH", S, 5000000, 0, pension400, "51950 on 4785000"},
      {"OH band and senior", "OH", S, 5000000, 0, pension400_65, "46950 on 4785000"},
      {"OH none at the income limit", "OH", S, 10000000, 0, pension400_65, "198138 on 9810000"},
      // Utah: the Social Security credit, or the birth-year credit when larger, never both.
      {"UT Social Security credit", "UT", S, 6000000, 1000000, people({74}), "237000 on 6000000"},
      {"UT birth-year credit wins", "UT", S, 3000000, 100000, people({74}), "101000 on 3000000"},
      {"UT born 1953 does not count", "UT", S, 3000000, 100000, people({73}), "129000 on 3000000"},
      // Utah's military credit replaces the exclusion: the pay stays in income.
      {"UT military credit", "UT", S, 3000000, 0,
       with(people({50}),
            [](auto& r) {
              // Military pay is listed per person and is also part of `pensions`, so both are set.
              r.military_pay = {1000000};
              r.pensions = 1000000;
            }),
       "88500 on 3000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.code, c.status, c.income, c.taxable_ss, c.r), c.want);
  }
  // Ohio's bands: 150000 gives 2500, 150001 5000, above 800000 20000 (tax 0.10 × 5000000).
  for (const auto& band :
       {std::pair{150000, 2500}, std::pair{150001, 5000}, std::pair{900000, 20000}}) {
    // The money is a distribution, not a pension, and still earns the credit. Age 60 keeps the
    // senior credit out of the sums.
    const auto r = with(people({60}), [&](auto& x) { x.distributions = band.first; });
    EXPECT_EQ(outcome(bare("OH"), "OH", S, 5000000, 0, r),
              std::to_string(500000 - band.second) + " on 5000000");
  }
  // Oregon's low-income credit: 9% of min(1500000 − 500000, 1000000); none once base income
  // and benefits reach the limit.
  const auto couple = with(people({66, 66}), [](auto& r) {
    r.ss_benefits = 500000;
    r.pensions = 1000000;
  });
  // The flat tax is 200000 and the credit 90000, which leaves 110000.
  EXPECT_EQ(outcome(bare("OR"), "OR", J, 2000000, 0, couple), "110000 on 2000000");
  EXPECT_EQ(outcome(bare("OR"), "OR", J, 4000000, 0, couple), "400000 on 4000000");
  EXPECT_EQ(outcome(bare("OR"), "OR", J, 2000000, 0,
                    with(couple,
                         [](auto& r) {
                           // Incomes are unchanged and only the ages fall; at 61 neither person
                           // gets the credit, so the full 200000 is due.
                           r.ages = {61, 61};
                         })),
            "200000 on 2000000");
}

TEST(StateRetirement, SocialSecurityRule) {
  // Asks the rule directly for the part of benefits `b` that stays taxed, without the rest of the
  // household year. The state's record must have such a rule.
  const auto taxed = [](const char* code, FilingStatus status, std::int64_t income, std::int64_t b,
                        std::vector<std::int32_t> ages) {
    return rules(code).social_security->taxed(status, income, b, ages);
  };
  EXPECT_EQ(taxed("CO", S, 9000000, 2000000, {60}), 0);
  // At 60 the first 2000000 is free at this income, so 1000000 of 3000000 is taxed. At 50, or with
  // no ages given, nothing is free; at an income of 7000000 everything is.
  EXPECT_EQ(taxed("CO", S, 9000000, 3000000, {60}), 1000000);
  EXPECT_EQ(taxed("CO", S, 9000000, 2000000, {66}), 0);
  EXPECT_EQ(taxed("CO", S, 9000000, 2000000, {50}), 2000000);
  EXPECT_EQ(taxed("CO", S, 7000000, 3000000, {60}), 0);
  EXPECT_EQ(taxed("CO", S, 9000000, 2000000, {}), 2000000);
  // Only the person of 70 qualifies, so half the benefits of the couple are exempt.
  EXPECT_EQ(taxed("RI", J, 9000000, 2000000, {70, 60}), 1000000);
  EXPECT_EQ(taxed("RI", J, 13375001, 2000000, {70, 60}), 2000000);
  EXPECT_EQ(taxed("RI", J, 9000000, 2000001, {70, 60}), 1000000);  // truncated
  EXPECT_EQ(taxed("MN", S, 9000000, 1000000, {70}), 100000);
  // A step is 10% of the benefits, and it is added only once income passes the limit by a cent.
  EXPECT_EQ(taxed("MN", S, 9041000, 1000000, {70}), 100000);
  EXPECT_EQ(taxed("MN", S, 9041001, 1000000, {70}), 200000);
  // The taxed share rises evenly from 0 at 5500000 to all at 6500000, so the midpoint taxes half.
  EXPECT_EQ(taxed("VT", S, 6000000, 1000000, {70}), 500000);
  EXPECT_EQ(taxed("VT", S, 6500000, 1000000, {70}), 1000000);
  EXPECT_EQ(taxed("VT", S, 5500000, 1000000, {70}), 0);
  EXPECT_EQ(taxed("UT", S, 100, 1000000, {70}), 1000000);
  EXPECT_EQ(taxed("NM", H, 15000000, 1000000, {70}), 0);
  EXPECT_EQ(taxed("NM", H, 15000001, 1000000, {70}), 1000000);
  // Connecticut: all taxed, then held to 25% of the smaller of benefits and provisional income.
  const SocialSecurityRule& ct = *rules("CT").social_security;
  EXPECT_EQ(ct.taxed(S, 10000000, 3400000, {70}), 3400000);
  // 6600000 is the income without the 3400000 of taxable benefits. A quarter of the 4000000 in
  // benefits is 1000000, which replaces the 3400000, so the household year below taxes 6600000 +
  // 1000000 = 7600000.
  EXPECT_EQ(ct.capped(S, 10000000, 6600000, 3400000, 4000000), 1000000);
  EXPECT_EQ(ct.capped(S, 7500000, 4100000, 0, 4000000), 0);
  // Through the household year, the cap keeps 1000000 of the 3400000 in income.
  EXPECT_EQ(outcome(bare("CT"), "CT", S, 10000000, 3400000,
                    with(people({70}), [](auto& r) { r.ss_benefits = 4000000; })),
            "760000 on 7600000");
}

TEST(StateRetirement, MilitaryRule) {
  const auto excluded = [](const char* code, FilingStatus status, std::int64_t income,
                           std::int32_t age, std::int64_t pay, std::int64_t earned,
                           std::int64_t benefits) {
    RetirementIncome r = people({age});
    r.military_pay = {pay};
    r.earned_income = {earned};
    // The exclusion is held to the pensions, so without this line every result would be 0.
    r.pensions = pay;
    r.ss_benefits = benefits;
    return rules(code).military->excluded(status, income, r);
  };
  // Georgia gives 1750000, and as much again when earned income is above 1750000. Earning exactly
  // that, as in the next check, isn't enough.
  EXPECT_EQ(excluded("GA", S, 9000000, 55, 5000000, 2000000, 0), 3500000);
  EXPECT_EQ(excluded("GA", S, 9000000, 55, 5000000, 1750000, 0), 1750000);
  EXPECT_EQ(excluded("GA", S, 9000000, 62, 5000000, 2000000, 0), 0);
  // Benefits lower the cap: 4821600 − 2000000 = 2821600. Benefits of 5000000 exceed it, and the
  // result is 0, not negative.
  EXPECT_EQ(excluded("ID", S, 9000000, 65, 6000000, 0, 2000000), 2821600);
  EXPECT_EQ(excluded("ID", S, 9000000, 65, 6000000, 0, 5000000), 0);
  EXPECT_EQ(excluded("ID", S, 9000000, 61, 6000000, 0, 0), 0);
  // The exclusion fades from 12500000 to 17500000 of income, so halfway 500000 of 1000000 is left.
  EXPECT_EQ(excluded("VT", S, 15000000, 70, 1000000, 0, 0), 500000);
  EXPECT_EQ(excluded("VT", S, 17500000, 70, 1000000, 0, 0), 0);
  EXPECT_EQ(excluded("VT", S, 12500000, 70, 1000000, 0, 0), 1000000);
  EXPECT_EQ(excluded("MD", S, 9000000, 54, 3000000, 0, 0), 1250000);
  EXPECT_EQ(excluded("MD", S, 9000000, 55, 3000000, 0, 0), 2000000);
  EXPECT_EQ(excluded("VA", J, 9000000, 40, 5000000, 0, 0), 4000000);
  EXPECT_EQ(excluded("NC", S, 9000000, 36, 5000000, 0, 0), 0);
  EXPECT_EQ(excluded("NC", S, 9000000, 37, 5000000, 0, 0), 5000000);
  // Never more than the pensions, of which military pay is part.
  RetirementIncome r = people({70});
  r.military_pay = {3000000};
  r.pensions = 1000000;
  EXPECT_EQ(rules("AZ").military->excluded(S, 9000000, r), 1000000);
  // A rule that uses up the retirement caps: Delaware under 60, 12500 a person of each.
  const auto de = with(people({50}), [](auto& x) {
    // The 1000000 of pay is inside the 1500000 of pensions. Once it is excluded, no cap is left
    // for the other 500000, so 4000000 stays taxable.
    x.military_pay = {1000000};
    x.pensions = 1500000;
  });
  EXPECT_EQ(outcome(bare("DE"), "DE", S, 5000000, 0, de), "400000 on 4000000");
}

TEST(StateRetirement, RetirementExclusions) {
  // `income` and `base` are separate arguments because limits may be measured on base income, as
  // the second Missouri check does with 9000000 and 3200000.
  const auto total = [](const char* code, FilingStatus status, std::int64_t income,
                        std::int64_t base, const RetirementIncome& r) {
    return rules(code).retirement->total(status, income, base, r);
  };
  // New Jersey's household cap by band of base income.
  const auto nj = with(people({62, 50}), [](auto& r) {
    r.pensions = 5000000;
    r.distributions = 3000000;
  });
  // The couple has 8000000 of retirement income, and one member of 62 is enough to open the
  // exclusion. At 61 and 50 nobody does, and the last check gives 0.
  EXPECT_EQ(total("NJ", J, 12000000, 12000000, nj), 4000000);
  EXPECT_EQ(total("NJ", J, 9000000, 9000000, nj), 8000000);
  EXPECT_EQ(total("NJ", J, 15000001, 15000001, nj), 0);
  EXPECT_EQ(total("NJ", J, 9000000, 9000000, with(nj, [](auto& r) { r.ages = {61, 50}; })), 0);
  // Pennsylvania: pensions at any age, distributions from 60.
  const auto pa = with(people({59}), [](auto& r) {
    r.pensions = 1000000;
    r.distributions = 700000;
  });
  EXPECT_EQ(total("PA", S, 9000000, 9000000, pa), 1000000);
  EXPECT_EQ(total("PA", S, 9000000, 9000000, with(pa, [](auto& r) { r.ages = {60}; })), 1700000);
  // Missouri: the capped 600000 falls cent for cent over 2500000 of base income.
  const auto mo = with(people({70}), [](auto& r) { r.pensions = 800000; });
  // Base income is 300000 over the line, so 600000 − 300000 is left. In the next check it is
  // 700000 over, and the exclusion stops at 0.
  EXPECT_EQ(total("MO", S, 2800000, 2800000, mo), 300000);
  EXPECT_EQ(total("MO", S, 9000000, 3200000, mo), 0);
  // Missouri's public pensions: out of the caps, up to the cap per person.
  EXPECT_EQ(total("MO", S, 2000000, 2000000, with(mo, [](auto& r) { r.public_pensions = 500000; })),
            500000 + 300000);
  // Caps by age tier, whatever their order; nobody without a tier.
  const auto ga = [](std::int32_t age) {
    // 9000000 is above both of the caps reached below, so each result is the cap itself.
    return with(people({age}), [](auto& r) { r.distributions = 9000000; });
  };
  EXPECT_EQ(total("GA", S, 9000000, 9000000, ga(61)), 0);
  EXPECT_EQ(total("GA", S, 9000000, 9000000, ga(64)), 3500000);
  EXPECT_EQ(total("GA", S, 9000000, 9000000, ga(65)), 6500000);
  // Maryland's cap is lowered by the benefits and covers pensions only.
  const auto md = with(people({66}), [](auto& r) {
    r.pensions = 5000000;
    r.distributions = 1000000;
    r.ss_benefits = 2000000;
  });
  // The cap before benefits is 4120000, so 4120000 − 2000000 = 2120000. The 1000000 of
  // distributions adds nothing, though the pensions alone already pass the cap.
  EXPECT_EQ(total("MD", S, 9000000, 9000000, md), 2120000);
  // Maine fades the capped part over 10000000 from 12500000.
  const auto me = with(people({66}), [](auto& r) { r.pensions = 3000000; });
  // Income is 5000000 past the start, half of the fade, so half of the 3000000 goes.
  EXPECT_EQ(total("ME", S, 17500000, 17500000, me), 1500000);
  // Michigan: government pensions in full for those born before 1946.
  const auto mi = with(people({81}), [](auto& r) {
    // Public pensions are counted inside `pensions`, so the two are equal when all of it is from
    // government. Moving only the birth year to 1946, with the age still 81, brings the cap of
    // 6589700 into play.
    r.pensions = r.public_pensions = 9000000;
    r.birth_years = {1945};
  });
  EXPECT_EQ(total("MI", S, 9000000, 9000000, mi), 9000000);
  EXPECT_EQ(total("MI", S, 9000000, 9000000, with(mi, [](auto& r) { r.birth_years = {1946}; })),
            6589700);
}

}  // namespace
}  // namespace fin_plan::tax::state
