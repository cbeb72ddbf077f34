// Rent or buy: the request's JSON form, the checks in their order, and the outcomes.
#include "fin_plan/rentbuy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fin_plan::rentbuy {
namespace {

// A request read from JSON and compared, or the reader's or the comparison's message.
std::string outcome(const std::string& text) {
  const auto value = fin_core::json::parse(text);
  if (!value) return value.error();
  const auto request = request_from_json(*value);
  if (!request) return request.error();
  const auto got = run(*request);
  return got ? fin_core::json::write(to_json(*got)) : got.error();
}

// A $400,000 home with $80,000 down and $2,000 of rent; the mortgage's rate and term, the
// appreciation and the years vary.
std::string home(int rate_bp, int mortgage_years, int appreciation_bp, int years,
                 long long down = 8000000, long long rent = 200000, int carrying_bp = 125,
                 int upkeep_bp = 100, int rent_growth_bp = 300, int return_bp = 600) {
  return "[40000000," + std::to_string(down) + "," + std::to_string(rate_bp) + "," +
         std::to_string(mortgage_years) + "," + std::to_string(carrying_bp) + "," +
         std::to_string(upkeep_bp) + "," + std::to_string(appreciation_bp) + ",600," +
         std::to_string(rent) + "," + std::to_string(rent_growth_bp) + "," +
         std::to_string(return_bp) + "," + std::to_string(years) + "]";
}

TEST(RentOrBuy, Outcomes) {
  const std::pair<std::string, const char*> cases[] = {
      // A 0% mortgage divides the loan evenly over its 360 months.
      {home(0, 30, 300, 30, 8000000, 200000, 100, 100, 300, 500),
       R"({"years":30,"buyNetWorthCents":173804493,"rentNetWorthCents":34575539,"buyAdvantageCents":139228954,"monthlyPaymentCents":88889,"breakEvenYear":2})"},
      // Buying never ahead within ten years: null.
      {home(650, 30, 300, 10),
       R"({"years":10,"buyNetWorthCents":23402935,"rentNetWorthCents":24234354,"buyAdvantageCents":-831419,"monthlyPaymentCents":202262,"breakEvenYear":null})"},
      // Paid in cash: no loan and no payment, only carrying and upkeep.
      {home(650, 30, 300, 10, 40000000),
       R"({"years":10,"buyNetWorthCents":73485887,"rentNetWorthCents":71633908,"buyAdvantageCents":1851979,"monthlyPaymentCents":0,"breakEvenYear":7})"},
      // A falling price down to -10% a year is taken.
      {home(650, 30, -1000, 10, 8000000, 100000, 125, 100, 0, 700),
       R"({"years":10,"buyNetWorthCents":-14018012,"rentNetWorthCents":42069233,"buyAdvantageCents":-56087245,"monthlyPaymentCents":202262,"breakEvenYear":null})"},
      // Longer than the mortgage: no payments after it and nothing owed at the end.
      {home(650, 10, 300, 15),
       R"({"years":15,"buyNetWorthCents":70931571,"rentNetWorthCents":67456640,"buyAdvantageCents":3474931,"monthlyPaymentCents":363354,"breakEvenYear":10})"},
      // The rates come first, then price and rent, the down payment, the years.
      {home(650, 30, -1001, 10, -1, 0), "Rates should be between -10% and 30%."},
      {home(650, 30, 300, 10, 8000000, 200000, 3001), "Rates should be between -10% and 30%."},
      {home(650, 30, 300, 0, -1, 0), "Enter a price and a rent above zero."},
      {home(650, 30, 300, 0, 40000001), "The down payment must be between zero and the price."},
      {home(650, 30, 300, 0, -1), "The down payment must be between zero and the price."},
      {home(650, 30, 300, 51), "Use 1 to 50 years to compare and a 1 to 40 year mortgage."},
      {home(650, 0, 300, 10), "Use 1 to 50 years to compare and a 1 to 40 year mortgage."},
      {home(650, 41, 300, 10), "Use 1 to 50 years to compare and a 1 to 40 year mortgage."},
  };
  for (const auto& [request, want] : cases) {
    SCOPED_TRACE(request);
    EXPECT_EQ(outcome(request), want);
  }
}

TEST(RentOrBuy, RequestReader) {
  const std::string object =
      R"({"years":10,"investReturnBp":600,"rentGrowthBp":300,"monthlyRentCents":200000,)"
      R"("sellingCostBp":600,"appreciationBp":300,"upkeepBp":100,"carryingBp":125,)"
      R"("mortgageYears":30,"mortgageRateBp":650,"downPaymentCents":8000000,"priceCents":40000000,"x":null})";
  EXPECT_EQ(outcome(object), outcome(home(650, 30, 300, 10)));
  const std::pair<std::string, const char*> cases[] = {
      {R"({"priceCents":1})", "missing field `downPaymentCents`"},
      {R"([40000000,8000000,650,30,125,100,300,600,200000,300,600])", "missing field `years`"},
      {R"([40000000,8000000,650,30,125,100,300,600,200000,300,600,10,1])",
       "invalid length 13, expected 12 elements"},
      {R"([40000000,8000000,650,30,125,100,300,600,200000,300,600,10.5])",
       "invalid type for field `years`: expected an integer"},
      {R"([40000000,8000000,650,2147483648,125,100,300,600,200000,300,600,10])",
       "invalid value for field `mortgageYears`: 2147483648, expected a 32-bit whole number"},
      {R"([40000000,null,650,30,125,100,300,600,200000,300,600,10])",
       "invalid type for field `downPaymentCents`: null"},
      {R"("40000000")", "invalid type: string \"40000000\", expected struct Request"},
  };
  for (const auto& [request, want] : cases) {
    SCOPED_TRACE(request);
    EXPECT_EQ(outcome(request), want);
  }
}

}  // namespace
}  // namespace fin_plan::rentbuy
