// Early IRA payments by both methods, and giving every year against bunching the gifts.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fin_core/json.hpp"
#include "fin_plan/daf.hpp"
#include "fin_plan/sepp.hpp"

namespace fin_plan {
namespace {

using tax::federal::FilingStatus;

std::string sepp_outcome(std::int64_t balance, std::int32_t age, std::int64_t rate_bp) {
  const auto got = sepp::calculate_cents(balance, age, rate_bp);
  if (!got) return got.error();
  return fin_core::json::write(sepp::to_json((*got)[0])) +
         fin_core::json::write(sepp::to_json((*got)[1]));
}

TEST(Sepp, Cases) {
  const struct {
    std::int64_t balance;
    std::int32_t age;
    std::int64_t rate_bp;
    const char* want;
  } cases[] = {
      // 100,000,000 ÷ 36.2 at 50; stopping at 60 at the earliest.
      {100000000, 50, 500,
       R"({"method":"required_minimum","yearlyCents":2762431,"level":false,"earliestStopAge":60})"
       R"({"method":"fixed_amortization","yearlyCents":6031223,"level":true,"earliestStopAge":60})"},
      {100000000, 40, 300,
       R"({"method":"required_minimum","yearlyCents":2188184,"level":false,"earliestStopAge":60})"
       R"({"method":"fixed_amortization","yearlyCents":4048710,"level":true,"earliestStopAge":60})"},
      // The top rate is taken; at 70 the payments run five years.
      {50000000, 70, 2000,
       R"({"method":"required_minimum","yearlyCents":2659574,"level":false,"earliestStopAge":75})"
       R"({"method":"fixed_amortization","yearlyCents":10335525,"level":true,"earliestStopAge":75})"},
      {100000000, 39, 500, "This calculator covers ages 40 to 70."},
      {0, 71, 0, "This calculator covers ages 40 to 70."},
      {0, 50, 0, "Enter the IRA balance you would draw on."},
      {-1, 50, 500, "Enter the IRA balance you would draw on."},
      {100000000, 50, 0, "The interest rate must be between 0% and 20%."},
      {100000000, 50, -1, "The interest rate must be between 0% and 20%."},
      {100000000, 50, 2001, "The interest rate must be between 0% and 20%."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(sepp_outcome(c.balance, c.age, c.rate_bp), c.want);
  }
  for (const auto& [age, stop] : {std::pair{55, 60}, {56, 61}, {58, 63}, {70, 75}}) {
    EXPECT_EQ((*sepp::calculate(100000000, age, 0.05))[1].earliest_stop_age, stop) << age;
  }
  EXPECT_FALSE(sepp::calculate(100000000, 50, std::numeric_limits<double>::quiet_NaN()));
}

std::string bunching_outcome(FilingStatus filing, std::int64_t income, std::int64_t other,
                             std::int64_t gift, std::int32_t years) {
  const auto got = daf::bunching(filing, income, other, gift, years);
  return got ? fin_core::json::write(daf::to_json(*got)) : got.error();
}

TEST(Bunching, Cases) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    FilingStatus filing;
    std::int64_t income, other, gift;
    std::int32_t years;
    const char* want;
  } cases[] = {
      // Three years of $5,000 gifts beside $10,000 of other deductions: only the bunched year
      // itemizes.
      {FilingStatus::Single, 10000000, 1000000, 500000, 3,
       R"({"years":3,"taxEachYearCents":3951000,"taxBunchedCents":3755200,"savedCents":195800,"itemizesAnyway":false})"},
      // Deductions far above the standard one: bunching changes nothing.
      {FilingStatus::Single, 20000000, 5000000, 100000, 2,
       R"({"years":2,"taxEachYearCents":5671600,"taxBunchedCents":5671600,"savedCents":0,"itemizesAnyway":true})"},
      // A gift above 60% of the income is deducted up to that limit, in the bunched year too.
      {FilingStatus::Single, 20000000, 0, 15000000, 2,
       R"({"years":2,"taxEachYearCents":2462400,"taxBunchedCents":4904600,"savedCents":0,"itemizesAnyway":true})"},
      {FilingStatus::Single, 10000000, 0, 1, 1, "Bunching covers two to ten years."},
      {FilingStatus::Single, 10000000, 0, 0, 11, "Bunching covers two to ten years."},
      {FilingStatus::Single, 10000000, 0, 0, 10, "Enter what you give each year."},
      {FilingStatus::Single, 10000000, 0, -5, 2, "Enter what you give each year."},
      // Amounts the tax model cannot take, and a gift whose years pass 64 bits.
      {FilingStatus::Single, 100'000'000'000'001, 0, 1, 2, "That amount is too large."},
      {FilingStatus::Single, 10000000, -100'000'000'000'001, 1, 2, "That amount is too large."},
      {FilingStatus::Single, 10000000, 100'000'000'000'000, 1, 2, "That amount is too large."},
      {FilingStatus::Single, 10000000, 0, kMax / 2, 3, "That amount is too large."},
      // The product fits, and the limit holds the deduction.
      {FilingStatus::MarriedJoint, 10000000, 0, kMax / 3, 3,
       R"({"years":3,"taxEachYearCents":1291200,"taxBunchedCents":1958400,"savedCents":0,"itemizesAnyway":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(bunching_outcome(c.filing, c.income, c.other, c.gift, c.years), c.want);
  }
}

}  // namespace
}  // namespace fin_plan
