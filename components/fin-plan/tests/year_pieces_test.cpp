// The pieces of a projected year: taxable Social Security, claiming factors and the benefit of
// a year, survivor benefits, required distributions, Medicare premiums and the sizing of Roth
// conversions.
#include <gtest/gtest.h>

#include "fin_plan/projection.hpp"
#include "fin_plan/survivor.hpp"
#include "plan_fixture.hpp"

namespace fin_plan::projection {
namespace {

using testing::born;
using testing::pension;
using testing::plan_aged;

TEST(YearPieces, TaxableSocialSecurity) {
  const struct {
    FilingStatus status;
    std::int64_t benefits;
    std::int64_t other;
    std::int64_t taxable;
  } cases[] = {
      {FilingStatus::Single, 0, 90000000, 0},
      {FilingStatus::Single, 2000000, 0, 0},
      {FilingStatus::Single, 2000000, 2000000, 250000},   // between the bases: half the excess
      {FilingStatus::Single, 2000000, 2800000, 790000},   // above: 85% plus the half band
      {FilingStatus::Single, 2000000, 5000000, 1700000},  // at most 85% of the benefits
      {FilingStatus::Single, 2000000, -5000000, 0},       // a loss counts as no income
      {FilingStatus::MarriedJoint, 3000000, 2000000, 150000},
      {FilingStatus::MarriedSeparate, 2000000, 100, 850085},  // 85% of any provisional income
      {FilingStatus::HeadOfHousehold, 2000000, 2000000, 250000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(taxable_social_security(c.status, c.benefits, c.other), c.taxable);
  }
}

TEST(YearPieces, ClaimFactors) {
  const struct {
    std::int32_t birth;
    std::int32_t claim;
    double factor;
  } cases[] = {
      {1960, 62, 0.70},  {1960, 67, 1.0},  {1960, 70, 1.24},
      {1960, 72, 1.24},  {1960, 60, 0.70},  // before 62 counts as 62
      {1957, 62, 0.725}, {1957, 70, 1.28}, {1957, 66, 1 - 6 * (5.0 / 9.0) / 100},
      {1950, 66, 1.0},   {1950, 70, 1.32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.birth * 100 + c.claim);
    EXPECT_NEAR(claim_factor(c.birth, c.claim), c.factor, 1e-12);
  }
  EXPECT_EQ(full_retirement_months(1954), 792);
  EXPECT_EQ(full_retirement_months(1957), 798);
  EXPECT_EQ(full_retirement_months(1960), 804);
}

TEST(YearPieces, BenefitOfAYearIsProratedInTheClaimYear) {
  const Person march = born(1960, false, 3);
  const SocialSecurity record{0, 1200000, 62};
  const struct {
    std::int32_t year;
    std::int32_t start;
    std::int64_t amount;
  } cases[] = {
      {2021, 2020, 0},       // before the claim age
      {2022, 2020, 630000},  // 9 of 12 months after March, at 70%
      {2023, 2020, 840000},
      {2022, 2022, 840000},  // the claim year is the start year: in full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(benefit_of_year(record, march, c.year, c.start), c.amount);
  }
}

TEST(YearPieces, SurvivorBenefits) {
  const struct {
    std::int32_t deceased_claim;
    std::int32_t death_age;
    std::int32_t survivor_birth;
    std::int32_t survivor_claim;
    std::int64_t benefit;
  } cases[] = {
      {67, 80, 1962, 67, 2000000},  // the record itself
      {62, 80, 1962, 60, 1179750},  // 82.5% of the record, then 71.5% for claiming at 60
      {70, 80, 1962, 67, 2480000},  // the delayed amount
      {67, 60, 1962, 67, 2000000},  // died before claiming, before full retirement age
      {70, 69, 1962, 67, 2320000},  // died before claiming, after it: the delay to 69
      {67, 80, 1958, 62, 1610000},  // survivor's full age 796 months
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deceased_claim * 100 + c.death_age);
    EXPECT_EQ(survivor::survivor_benefit(2000000, 1960, c.deceased_claim, c.death_age,
                                         c.survivor_birth, c.survivor_claim),
              c.benefit);
  }
}

TEST(YearPieces, SurvivorDrawsTheLargerBenefitAfterTheDeath) {
  // Both born in 1954 (full retirement age 66), both claimed at 66.
  PlanInput in = plan_aged(72, 74);
  in.people.push_back(born(1954));
  in.filing = FilingStatus::MarriedJoint;
  in.cash = 100000000;
  in.social_security = {{0, 1000000, 66}, {1, 3000000, 66}};
  in.medicare = true;
  SurvivorPlan s;
  s.person = 1;
  s.death_year = 2026;
  s.final_costs = 0;
  in.survivor = s;
  const Projection p = project_constant(in, 0.0);
  // Both benefits in the year of death; then the survivor's own benefit is raised to the
  // deceased's (claimed at full retirement age, survivor past it).
  EXPECT_EQ(p.rows[0].social_security, 4000000);
  EXPECT_EQ(p.rows[1].social_security, 3000000);
  // The one who died pays no Medicare premium after the death.
  EXPECT_EQ(p.rows[0].medicare, 2 * 290268);
  EXPECT_EQ(p.rows[1].medicare, 290268);
}

TEST(YearPieces, RequiredDistributions) {
  EXPECT_EQ(rmd_start_age(1950), 72);
  EXPECT_EQ(rmd_start_age(1951), 73);
  EXPECT_EQ(rmd_start_age(1959), 73);
  EXPECT_EQ(rmd_start_age(1960), 75);
  EXPECT_EQ(rmd_divisor(72), 27.4);
  EXPECT_EQ(rmd_divisor(100), 6.4);
  EXPECT_EQ(rmd_divisor(120), 2.0);
  EXPECT_EQ(rmd_divisor(121), 2.0);

  const struct {
    int birth;
    int year;
    std::int64_t rmd;  // of 10,000,000
  } cases[] = {
      {1950, 2022, 364964},  // 72: divisor 27.4
      {1951, 2023, 0},       // 72, starts at 73
      {1951, 2024, 377358},  // 73: 26.5
      {1960, 2034, 0},       // 74, starts at 75
      {1960, 2035, 406504},  // 75: 24.6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    PlanInput in = plan_aged(0, 0);
    in.people = {born(c.birth)};
    in.start_year = c.year;
    in.horizon_age = c.year - c.birth;
    in.traditional = 10000000;
    EXPECT_EQ(project_constant(in, 0.0).rows[0].rmd, c.rmd);
  }
  PlanInput none = plan_aged(80, 80);
  none.people.push_back(born(1946));
  none.traditional = 10000000;
  none.traditional_shares = {0, 1};
  none.people[1].birth = *fin_core::day::make_day(1990, 1, 1);  // the owner is 36
  EXPECT_EQ(project_constant(none, 0.0).rows[0].rmd, 0);
}

TEST(YearPieces, MedicarePremiums) {
  const struct {
    FilingStatus status;
    std::int64_t magi;
    std::int64_t premium;
  } cases[] = {
      {FilingStatus::Single, 10900000, 290268},  // strictly above a threshold
      {FilingStatus::Single, 10900001, 405108},
      {FilingStatus::Single, 49999999, 925788},
      {FilingStatus::Single, 50000000, 983868},
      {FilingStatus::MarriedJoint, 10900001, 290268},
      {FilingStatus::MarriedJoint, 21800001, 405108},
      {FilingStatus::MarriedSeparate, 10900001, 925788},  // its own split
      {FilingStatus::MarriedSeparate, 39100000, 983868},
      {FilingStatus::HeadOfHousehold, 13700001, 578748},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magi);
    EXPECT_EQ(medicare_premium(c.status, c.magi), c.premium);
  }
  PlanInput in = plan_aged(66, 66);
  in.cash = 1000000;
  in.medicare = true;
  EXPECT_EQ(project_constant(in, 0.0).rows[0].medicare, 290268);
}

TEST(YearPieces, ConversionsStopAtTheirCeiling) {
  const auto converted = [](RothConversion::Kind kind, double rate, std::int64_t amount,
                            std::int64_t pension_income) {
    PlanInput in = plan_aged(60, 60);
    in.cash = 100000000;
    in.traditional = 50000000;
    if (pension_income > 0) in.streams.push_back(pension(pension_income, 2026, 2026));
    in.roth_conversion = RothConversion{kind, amount, rate, 2026, 2026};
    return project_constant(in, 0.0).rows[0].conversion;
  };
  using Kind = RothConversion::Kind;
  // Below the first surcharge: modified income at most 10,900,000, within 101 cents.
  const std::int64_t irmaa = converted(Kind::BelowIrmaa, 0, 0, 0);
  EXPECT_LE(irmaa, 10900000);
  EXPECT_GT(irmaa, 10900000 - 101);
  // Filling the 12% bracket: taxable income up to 5,040,000 after the 1,610,000 deduction.
  const std::int64_t fill = converted(Kind::FillBracket, 0.12, 0, 0);
  EXPECT_LE(fill, 6650000);
  EXPECT_GT(fill, 6650000 - 101);
  EXPECT_EQ(converted(Kind::FillBracket, 0.40, 0, 0), 50000000);  // no bracket above: all
  EXPECT_EQ(converted(Kind::BelowIrmaa, 0, 0, 20000000), 0);      // already above
  EXPECT_EQ(converted(Kind::Fixed, 0, 1234567, 0), 1234567);
  EXPECT_EQ(converted(Kind::Fixed, 0, 90000000, 0), 50000000);  // at most the pot
}

}  // namespace
}  // namespace fin_plan::projection
