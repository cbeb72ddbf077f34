// Payroll and self-employment tax, and the tax-law changes with their presets, pinned to the
// worked cases of the 2026 year.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fin_plan/tax/federal.hpp"
#include "fin_plan/tax/federal/extras.hpp"
#include "fin_plan/taxlaw.hpp"

namespace fin_plan {
namespace {

using tax::federal::FederalTaxYear;
using tax::federal::FilingStatus;
using tax::federal::extras::self_employment_tax_in_household;
using tax::federal::extras::SelfEmploymentTax;

// Hands out the tables by reference, so a test that needs a snapshot has to copy them.
const FederalTaxYear& year() {
  return FederalTaxYear::y2026();
}

TEST(Payroll, WagesOfOneEarner) {
  // Up to the wage base the rate is 6.2% plus 1.45%: 10,000,000 gives 620,000 + 145,000 = 765,000.
  // Above 18,450,000 the 6.2% part stays at 1,143,900 while the 1.45% goes on. Negative wages
  // count as none.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {10000000, 765000},
      {25000000, 1551400},  // 362500 + 1143900 at the wage base + 0.9% of 5000000
      {18450000, 1411425},  // the wage base exactly
      {0, 0},
      {-500000, 0},
  };
  for (const auto& [wages, want] : cases) {
    SCOPED_TRACE(wages);
    EXPECT_EQ(year().fica_for_wages(FilingStatus::Single, wages), want);
  }
  // The additional Medicare threshold is the status's.
  EXPECT_EQ(year().fica_for_wages(FilingStatus::MarriedSeparate, 25000000), 1551400 + 67500);
}

TEST(Payroll, EarnersOfOneHousehold) {
  // The earners owe 1,433,900 and 765,000 on their own wages. Together they are 5,000,000 over the
  // joint threshold of 25,000,000, which adds 45,000 and gives 2,243,900.
  const std::vector<std::int64_t> couple{20000000, 10000000};
  const std::vector<std::int64_t> under{13000000, 13000000};
  const std::vector<std::int64_t> with_loss{10000000, -4000000};
  // The wage base per earner, the additional tax on the combined wages.
  EXPECT_EQ(year().fica_for_earners(FilingStatus::MarriedJoint, couple), 2243900);
  // Neither earner alone reaches the joint threshold, but together they pass it by 1,000,000,
  // which adds 9,000.
  EXPECT_EQ(year().fica_for_earners(FilingStatus::MarriedJoint, under), 2 * 994500 + 9000);
  // One earner's loss counts as zero and does not reduce the other's wages.
  EXPECT_EQ(year().fica_for_earners(FilingStatus::MarriedJoint, with_loss), 765000);
  EXPECT_EQ(year().fica_for_earners(FilingStatus::MarriedJoint, {}), 0);
}

TEST(Payroll, SelfEmploymentTax) {
  struct Case {
    // The person's own wages use up the wage base, while the household's wages use up the
    // threshold of the additional 0.9% tax. The two are passed separately because a spouse's pay
    // affects only the second.
    std::int64_t profit, own_wages, household_wages;
    SelfEmploymentTax want;
  };
  // Taxable earnings are 92.35% of profit, so 10,000,000 gives 9,235,000. In the second case
  // 450,000 of the wage base is left: 12.4% of it is 55,800, and 2.9% of all earnings is 267,815.
  // Half of that sum rounds to 161,808. The 0.9% on 7,235,000 above the threshold adds 65,115 to
  // the tax but nothing to the deductible half.
  const Case cases[] = {
      {10000000, 0, 0, {1412955, 706478}},  // half of 1412955 rounds away from zero
      {10000000, 18000000, 18000000, {388730, 161808}},
      {10000000, 20000000, 0, {267815, 133908}},  // no wage base left
      {0, 0, 0, {0, 0}},
      {-3000000, 0, 0, {0, 0}},
      {1, 0, 0, {0, 0}},  // 0.9235 cent of earnings rounds to 1, taxed 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profit);
    EXPECT_EQ(self_employment_tax_in_household(year(), FilingStatus::Single, c.profit, c.own_wages,
                                               c.household_wages),
              c.want);
  }
}

void expect_rates(const std::vector<double>& got, const std::vector<double>& want) {
  // A fatal assertion leaves only this helper, which is enough to keep the loop from reading past
  // a shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << i;
}

TEST(TaxLaw, PresetsInOrder) {
  const auto& list = taxlaw::presets();
  ASSERT_EQ(list.size(), 3u);
  // Compared as text, so the order of the keys and the form of the numbers, such as 0.0, are fixed
  // too.
  EXPECT_EQ(
      fin_core::json::write(taxlaw::to_json(list[0])),
      R"({"key":"higher","label":"Rates 10% higher","detail":"Every federal bracket's rate is a tenth higher (22% becomes 24.2%) from 2030.","law":{"fromYear":2030,"rateChange":0.1,"pre2018Rates":false,"deductionChange":0.0}})");
  EXPECT_EQ(list[1].key, "pre2018");
  EXPECT_EQ(list[1].label, "Back to pre-2018 rates");
  EXPECT_EQ(list[2].key, "lower");
  EXPECT_EQ(taxlaw::preset("pre2018"), (taxlaw::TaxLaw{2030, 0, true, -0.15}));
  // Lookup is by exact key: neither a different case nor the label finds a preset.
  EXPECT_EQ(taxlaw::preset("Higher"), std::nullopt);
  EXPECT_EQ(taxlaw::preset("Rates 10% higher"), std::nullopt);
}

TEST(TaxLaw, RatesUnderEachPreset) {
  using taxlaw::rates;
  // The change multiplies each rate instead of adding points: 22% × 1.1 is 24.2%, not 32%.
  expect_rates(rates(*taxlaw::preset("higher"), year(), FilingStatus::Single),
               {0.11, 0.132, 0.242, 0.264, 0.352, 0.385, 0.407});
  expect_rates(rates(*taxlaw::preset("lower"), year(), FilingStatus::Single),
               {0.09, 0.108, 0.198, 0.216, 0.288, 0.315, 0.333});
  expect_rates(rates(*taxlaw::preset("pre2018"), year(), FilingStatus::HeadOfHousehold),
               {0.10, 0.15, 0.25, 0.28, 0.33, 0.35, 0.396});
  // With both set, the older rates come first and the change is applied to them: 0.396 × 1.1 =
  // 0.4356.
  const auto both = rates(taxlaw::TaxLaw{2030, 0.1, true, 0}, year(), FilingStatus::Single);
  EXPECT_DOUBLE_EQ(both.front(), 0.11);
  EXPECT_DOUBLE_EQ(both.back(), 0.4356);
  // Halved at the lowest change; doubled at the highest, still within 0.95.
  expect_rates(rates(taxlaw::TaxLaw{2030, -0.5, false, 0}, year(), FilingStatus::Single),
               {0.05, 0.06, 0.11, 0.12, 0.16, 0.175, 0.185});
  expect_rates(rates(taxlaw::TaxLaw{2030, 1, false, 0}, year(), FilingStatus::Single),
               {0.2, 0.24, 0.44, 0.48, 0.64, 0.7, 0.74});
  // Beyond the checked range the rates stay within 0 and 0.95.
  expect_rates(rates(taxlaw::TaxLaw{2030, 2, false, 0}, year(), FilingStatus::Single),
               {0.3, 0.36, 0.66, 0.72, 0.95, 0.95, 0.95});
  // A change of −2 gives a factor of −1, and the negative rates are held at 0.
  expect_rates(rates(taxlaw::TaxLaw{2030, -2, false, 0}, year(), FilingStatus::Single),
               {0, 0, 0, 0, 0, 0, 0});
}

TEST(TaxLaw, ApplyingAChangeLeavesTheYearGiven) {
  // This must be a copy. A reference would compare the tables with themselves and could not show a
  // change.
  const FederalTaxYear before = year();
  const FederalTaxYear changed = taxlaw::apply(*taxlaw::preset("pre2018"), year());
  EXPECT_EQ(year(), before);
  // The preset's −0.15 leaves 85% of each amount: the fourth status goes from 2,415,000 to
  // 2,052,750. The extra deduction for age is scaled in the same way.
  EXPECT_EQ(changed.standard_deduction,
            (tax::federal::PerStatus<std::int64_t>{1368500, 2737000, 1368500, 2052750}));
  EXPECT_EQ(changed.aged_extra_deduction,
            (tax::federal::PerStatus<std::int64_t>{174250, 140250, 140250, 174250}));
  // Bounds, gains tables and payroll figures stay.
  for (std::size_t s = 0; s < 4; ++s) {
    // Both tables are indexed together below, so differing lengths must stop the test first.
    ASSERT_EQ(changed.ordinary[s].brackets.size(), year().ordinary[s].brackets.size());
    for (std::size_t i = 0; i < changed.ordinary[s].brackets.size(); ++i) {
      EXPECT_EQ(changed.ordinary[s].brackets[i].from, year().ordinary[s].brackets[i].from);
    }
  }
  EXPECT_EQ(changed.ltcg, year().ltcg);
  EXPECT_EQ(changed.fica, year().fica);
  EXPECT_DOUBLE_EQ(
      year().with_change(*taxlaw::preset("higher")).brackets(FilingStatus::Single).brackets[2].rate,
      0.242);
}

TEST(TaxLaw, DeductionScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A negative factor would turn the deduction into added income, and NaN has no whole-cent value,
  // so both give zero.
  for (const double factor : {-0.5, nan}) {
    const FederalTaxYear scaled = year().with_deduction_scale(factor);
    EXPECT_EQ(scaled.standard_deduction, (tax::federal::PerStatus<std::int64_t>{}));
    EXPECT_EQ(scaled.aged_extra_deduction, (tax::federal::PerStatus<std::int64_t>{}));
  }
  EXPECT_EQ(year().with_deduction_scale(1.5).standard_deduction[3], 3622500);
}

TEST(TaxLaw, CheckGivesTheFirstFailingMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits themselves pass: −0.5 and 1 for the rates, −0.9 and 1 for the deduction, 2000 and
  // 2200 for the year. The law with year 1999 and rate change −0.6 breaks two rules and gets the
  // rate message, so the rate is checked before the year. NaN compares false with both limits, so
  // a test for too low or too high alone would let it pass.
  const std::pair<taxlaw::TaxLaw, std::optional<std::string>> cases[] = {
      {{2030, 0.1, false, 0}, std::nullopt},
      {{2000, -0.5, true, -0.9}, std::nullopt},
      {{2200, 1, false, 1}, std::nullopt},
      {{1999, -0.6, false, 0}, "Rate change should be between -50% and +100%."},
      {{2030, nan, false, 0}, "Rate change should be between -50% and +100%."},
      {{2030, 0, false, -0.95}, "Standard deduction change should be between -90% and +100%."},
      {{2030, 0, false, nan}, "Standard deduction change should be between -90% and +100%."},
      {{2201, 0, false, 0}, "Pick a year for the tax change."},
      {{1999, 0, false, 0}, "Pick a year for the tax change."},
  };
  for (const auto& [law, want] : cases) {
    SCOPED_TRACE(fin_core::json::write(taxlaw::to_json(law)));
    EXPECT_EQ(taxlaw::check(law), want);
  }
}

}  // namespace
}  // namespace fin_plan
