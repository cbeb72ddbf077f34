// The calculator commands through the dispatcher, JSON in and out: their readers and the records
// and messages they pass on. None needs the books, so the shell here has none placed.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::Step;

class CalculatorCommands : public ::testing::Test {
 protected:
  void run(std::span<const Step> steps) {
    for (const Step& step : steps) {
      auto [responder, reply] = shell::Responder::make();
      ASSERT_TRUE(handler_(step.command, std::string(step.args), responder)) << step.command;
      auto got = reply.get();
      EXPECT_EQ(got ? *got : "! " + got.error(), step.answer) << step.command << " " << step.args;
    }
  }

  shell::Shell app_{std::make_unique<shell::HeadlessLoop>(), {}};
  shell::InvokeHandler handler_ = command_handler(app_);
};

TEST_F(CalculatorCommands, StockPay) {
  const Step steps[] = {
      {"rsu_vest", R"({"shares":100,"priceCents":5000,"federalRate":0.22,"otherRate":0.1})",
       R"({"valueCents":500000,"withheldCents":160000,"sharesSold":32,"sharesKept":68,"cashBackCents":0})"},
      // Whole rates are numbers too; no shares still reach the calculator.
      {"rsu_vest", R"({"shares":0,"priceCents":5000,"federalRate":0,"otherRate":1})",
       "! Tax rates must add up to between 0% and 100%."},
      {"rsu_vest", R"({"shares":0,"priceCents":5000,"federalRate":0.2,"otherRate":0})",
       R"({"valueCents":0,"withheldCents":0,"sharesSold":0,"sharesKept":0,"cashBackCents":0})"},
      {"rsu_vest",
       R"({"shares":18446744073709551615,"priceCents":2,"federalRate":0,"otherRate":0})",
       "! That amount is too large."},
      // Shares are whole and not negative, refused while read.
      {"rsu_vest", R"({"shares":10.5,"priceCents":5000,"federalRate":0.22,"otherRate":0.1})",
       "! invalid args `shares` for command `rsu_vest`: invalid type: floating point `10.5`, "
       "expected u64"},
      {"rsu_vest", R"({"shares":-1,"priceCents":5000,"federalRate":0.22,"otherRate":0.1})",
       "! invalid args `shares` for command `rsu_vest`: invalid value: integer `-1`, expected u64"},
      {"rsu_vest", R"({"shares":1,"priceCents":5000,"federalRate":"0.22","otherRate":0.1})",
       "! invalid args `federalRate` for command `rsu_vest`: invalid type: string \"0.22\", "
       "expected f64"},
      {"espp_purchase",
       R"({"contributionsCents":1000000,"offeringCents":10000,"purchaseCents":12000,"discount":0.15,"lookback":true})",
       R"({"purchasePriceCents":8500,"shares":117,"leftoverCents":5500,"discountGainCents":409500})"},
      {"espp_purchase",
       R"({"contributionsCents":1000000,"offeringCents":10000,"purchaseCents":12000,"discount":0.15,"lookback":false})",
       R"({"purchasePriceCents":10200,"shares":98,"leftoverCents":400,"discountGainCents":176400})"},
      {"espp_purchase",
       R"({"contributionsCents":1,"offeringCents":1,"purchaseCents":1,"discount":0.2,"lookback":false})",
       "! The ESPP discount can be at most 15%."},
      {"espp_purchase",
       R"({"contributionsCents":1,"offeringCents":1,"purchaseCents":1,"discount":0.1})",
       "! invalid args `lookback` for command `espp_purchase`: command espp_purchase missing "
       "required key lookback"},
  };
  run(steps);
}

TEST_F(CalculatorCommands, RetirementAndGiving) {
  const Step steps[] = {
      {"sepp", R"({"balanceCents":100000000,"age":50,"rateBp":500})",
       R"([{"method":"required_minimum","yearlyCents":2762431,"level":false,"earliestStopAge":60},{"method":"fixed_amortization","yearlyCents":6031223,"level":true,"earliestStopAge":60}])"},
      {"sepp", R"({"balanceCents":100000000,"age":72,"rateBp":500})",
       "! This calculator covers ages 40 to 70."},
      {"sepp", R"({"balanceCents":100000000,"age":2147483648,"rateBp":500})",
       "! invalid args `age` for command `sepp`: invalid value: integer `2147483648`, expected "
       "i32"},
      {"daf_bunching",
       R"({"filing":"single","incomeCents":10000000,"otherItemizedCents":1000000,"givingCents":500000,"years":3})",
       R"({"years":3,"taxEachYearCents":3951000,"taxBunchedCents":3755200,"savedCents":195800,"itemizesAnyway":false})"},
      {"daf_bunching",
       R"({"filing":"single","incomeCents":10000000,"otherItemizedCents":0,"givingCents":500000,"years":11})",
       "! Bunching covers two to ten years."},
      {"daf_bunching",
       R"({"filing":"single","incomeCents":10000000,"otherItemizedCents":0,"givingCents":4611686018427387904,"years":2})",
       "! That amount is too large."},
      {"harvest_plan",
       R"({"filing":{"single":null},"incomeCents":3000000,"gainsCents":0,"householdSize":1})",
       R"({"zeroRateRoomCents":3554900,"taxSavedCents":533235,"acaCliffCents":6260000,"acaRoomCents":-294900,"gainCrossesAcaCliff":true})"},
      {"harvest_plan", R"({"filing":"single","incomeCents":0,"gainsCents":0,"householdSize":11})",
       "! Household size should be between 1 and 10."},
  };
  run(steps);
}

TEST_F(CalculatorCommands, CoverHomeAndCare) {
  const Step steps[] = {
      // The page's own benchmark is ignored: the command always uses 62,500 cents.
      {"aca_estimate",
       R"({"ages":[40],"householdSize":1,"incomeCents":3000000,"benchmarkMonthlyCents":1})",
       R"({"benchmarkCents":750000,"fplPercent":191.7,"expectedCents":185988,"creditCents":564012,"netCents":185988,"netPerPersonCents":185988,"cliffCents":6260000,"medicaidLikely":false})"},
      {"aca_estimate", R"({"ages":[],"householdSize":1,"incomeCents":3000000})",
       "! Add at least one person who needs cover."},
      {"aca_estimate", R"({"ages":[40],"householdSize":21,"incomeCents":3000000})",
       "! Household size should be between 1 and 20."},
      {"aca_estimate", R"({"ages":[40],"householdSize":0,"incomeCents":3000000})",
       "! Household size should be between 1 and 20."},
      {"aca_estimate",
       R"({"ages":[40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40,40],"householdSize":1,"incomeCents":3000000})",
       "! Add at most 20 people who need cover."},
      {"aca_estimate", R"({"ages":[40.5],"householdSize":1,"incomeCents":3000000})",
       "! invalid args `ages` for command `aca_estimate`: invalid type: floating point `40.5`, "
       "expected i32"},
      {"rent_vs_buy", R"({"req":[40000000,8000000,0,30,100,100,300,600,200000,300,500,30]})",
       R"({"years":30,"buyNetWorthCents":173804493,"rentNetWorthCents":34575539,"buyAdvantageCents":139228954,"monthlyPaymentCents":88889,"breakEvenYear":2})"},
      {"rent_vs_buy", R"({"req":[40000000,8000000,650,30,125,100,300,600,200000,300,600,10]})",
       R"({"years":10,"buyNetWorthCents":23402935,"rentNetWorthCents":24234354,"buyAdvantageCents":-831419,"monthlyPaymentCents":202262,"breakEvenYear":null})"},
      {"rent_vs_buy", R"({"req":[40000000,8000000,650,30,125,100,-1001,600,200000,300,600,10]})",
       "! Rates should be between -10% and 30%."},
      {"rent_vs_buy", R"({"req":{"priceCents":40000000}})",
       "! invalid args `req` for command `rent_vs_buy`: missing field `downPaymentCents`"},
      {"rent_vs_buy", R"({"req":7})",
       "! invalid args `req` for command `rent_vs_buy`: invalid type: integer `7`, expected "
       "struct Request"},
      {"care_cost", R"({"state":"CA","kind":"nursing_home_private"})",
       R"({"annualCents":18213500,"national":false})"},
      {"care_cost", R"({"state":"ak","kind":"nursing_home_private"})",
       R"({"annualCents":12957500,"national":true})"},
      {"care_cost", R"({"state":"ZZ","kind":"adult_day"})",
       R"({"annualCents":2470000,"national":true})"},
      {"care_cost", R"({"state":"US","kind":"caregiver"})",
       R"({"annualCents":8008000,"national":true})"},
      {"care_cost", R"({"state":"CA","kind":"Nursing_Home_Private"})", "! Unknown kind of care."},
  };
  run(steps);
}

}  // namespace
}  // namespace marlow_desktop_lib
