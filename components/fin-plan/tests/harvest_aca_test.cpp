// Gain harvesting in the 0% bracket and the marketplace premium credit.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/aca.hpp"
#include "fin_plan/harvest.hpp"

namespace fin_plan {
namespace {

using tax::federal::FilingStatus;

std::string harvest_outcome(FilingStatus filing, std::int64_t income, std::int64_t gains,
                            std::int64_t household) {
  const auto got = harvest::plan(filing, income, gains, household);
  return got ? fin_core::json::write(harvest::to_json(*got)) : got.error();
}

TEST(GainHarvest, Cases) {
  const struct {
    FilingStatus filing;
    std::int64_t income, gains, household;
    const char* want;
  } cases[] = {
      // $30,000 of wages: $13,900 taxable, so about $35,550 of gain fits under $49,450.
      {FilingStatus::Single, 3000000, 0, 1,
       R"({"zeroRateRoomCents":3554900,"taxSavedCents":533235,"acaCliffCents":6260000,"acaRoomCents":-294900,"gainCrossesAcaCliff":true})"},
      // Gains already planned stack first; a household of 4 has a cliff of $128,600.
      {FilingStatus::MarriedJoint, 8000000, 2000000, 4,
       R"({"zeroRateRoomCents":3109900,"taxSavedCents":466485,"acaCliffCents":12860000,"acaRoomCents":-249900,"gainCrossesAcaCliff":true})"},
      // Already above the 0% bracket: no room; a household of 3 has its cliff at $106,600, and
      // income exactly there is not past it.
      {FilingStatus::Single, 10660000, 0, 3,
       R"({"zeroRateRoomCents":0,"taxSavedCents":0,"acaCliffCents":10660000,"acaRoomCents":0,"gainCrossesAcaCliff":false})"},
      // No income: the gains also fill the standard deduction at 0%.
      {FilingStatus::Single, 0, 0, 10,
       R"({"zeroRateRoomCents":6554900,"taxSavedCents":983235,"acaCliffCents":26060000,"acaRoomCents":19505100,"gainCrossesAcaCliff":false})"},
      {FilingStatus::Single, -1, 0, 1, "Income and gains cannot be negative."},
      {FilingStatus::Single, 0, -1, 0, "Income and gains cannot be negative."},
      {FilingStatus::Single, 0, 0, 0, "Household size should be between 1 and 10."},
      {FilingStatus::Single, 0, 0, 11, "Household size should be between 1 and 10."},
      {FilingStatus::Single, 100'000'000'000'001, 0, 1, "That amount is too large."},
      {FilingStatus::Single, 0, std::numeric_limits<std::int64_t>::max(), 1,
       "That amount is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(harvest_outcome(c.filing, c.income, c.gains, c.household), c.want);
  }
}

std::string aca_outcome(const std::vector<std::int32_t>& ages, std::int64_t household,
                        std::int64_t income, std::int64_t benchmark = 62500) {
  const auto got = aca::estimate(ages, household, income, benchmark);
  return got ? fin_core::json::write(aca::to_json(*got)) : got.error();
}

TEST(PremiumCredit, Cases) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::int32_t> twenty(20, 40);
  const std::vector<std::int32_t> twenty_one(21, 40);
  const struct {
    std::vector<std::int32_t> ages;
    std::int64_t household, income, benchmark;
    const char* want;
  } cases[] = {
      // One person aged 40 on $30,000: 191.7% of the line, between 4.19% and 6.60% of income.
      {{40},
       1,
       3000000,
       62500,
       R"({"benchmarkCents":750000,"fplPercent":191.7,"expectedCents":185988,"creditCents":564012,"netCents":185988,"netPerPersonCents":185988,"cliffCents":6260000,"medicaidLikely":false})"},
      {{40},
       1,
       3000000,
       50000,
       R"({"benchmarkCents":600000,"fplPercent":191.7,"expectedCents":185988,"creditCents":414012,"netCents":185988,"netPerPersonCents":185988,"cliffCents":6260000,"medicaidLikely":false})"},
      // Past 400% there is no credit.
      {{40},
       1,
       6275650,
       62500,
       R"({"benchmarkCents":750000,"fplPercent":401.0,"expectedCents":750000,"creditCents":0,"netCents":750000,"netPerPersonCents":750000,"cliffCents":6260000,"medicaidLikely":false})"},
      // At the poverty line: 2.10% of income, and Medicaid is likely.
      {{40},
       1,
       1565000,
       62500,
       R"({"benchmarkCents":750000,"fplPercent":100.0,"expectedCents":32865,"creditCents":717135,"netCents":32865,"netPerPersonCents":32865,"cliffCents":6260000,"medicaidLikely":true})"},
      // A child of 10 is rated 0.765, a person of 67 at 3.0.
      {{10, 67},
       2,
       4000000,
       62500,
       R"({"benchmarkCents":2209507,"fplPercent":189.1,"expectedCents":243034,"creditCents":1966473,"netCents":243034,"netPerPersonCents":121517,"cliffCents":8460000,"medicaidLikely":false})"},
      // A household size below the number of ages: the ages count.
      {{30, 33, 5},
       1,
       5000000,
       62500,
       R"({"benchmarkCents":1811738,"fplPercent":187.6,"expectedCents":300158,"creditCents":1511580,"netCents":300158,"netPerPersonCents":100052,"cliffCents":10660000,"medicaidLikely":false})"},
      {{62, 63},
       2,
       8000000,
       62500,
       R"({"benchmarkCents":3395246,"fplPercent":378.3,"expectedCents":796800,"creditCents":2598446,"netCents":796800,"netPerPersonCents":398400,"cliffCents":8460000,"medicaidLikely":false})"},
      {{}, 1, 3000000, 62500, "Add at least one person who needs cover."},
      {{40}, 1, -1, 62500, "Income and premium must be positive."},
      {{40}, 1, 0, 0, "Income and premium must be positive."},
      // Twenty people at most, by either count; then the percent cannot overflow.
      {twenty_one, 1, 3000000, 62500, "Add at most 20 people who need cover."},
      {{40}, 21, 3000000, 62500, "Household size should be between 1 and 20."},
      {{40}, 0, 3000000, 62500, "Household size should be between 1 and 20."},
      {{40}, -1, 3000000, 62500, "Household size should be between 1 and 20."},
      {twenty, 20, kMax, 62500,
       R"({"benchmarkCents":15000000,"fplPercent":76765476794463.4,"expectedCents":15000000,"creditCents":0,"netCents":15000000,"netPerPersonCents":750000,"cliffCents":48060000,"medicaidLikely":false})"},
      // A benchmark whose total passes 64 bits.
      {{40, 40}, 2, 3000000, kMax, "That amount is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(aca_outcome(c.ages, c.household, c.income, c.benchmark), c.want);
  }
}

}  // namespace
}  // namespace fin_plan
