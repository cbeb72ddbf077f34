// The estate settlement: the order in which the pots pay, the state and federal estate taxes,
// the inheritance taxes, each heir's line, and the heirs' weights when the shares cannot be
// weighed.
#include "fin_plan/estate_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fin_plan::estate_report {
namespace {

// Folds both outcomes of settle into one string, the report's JSON or the error text, so a refused
// estate can be compared with a literal in the same way as a settled one.
std::string report_json(const EstateInput& in) {
  const auto r = settle(in);
  return r ? fin_core::json::write(to_json(*r)) : r.error();
}

// Sets the four fields a plain case needs and leaves the rest of EstateInput at its defaults, so
// whatever a test assigns afterwards is exactly what its case depends on. The state text is passed
// on untrimmed, which lets a case such as " ny " exercise the lookup.
EstateInput cash_estate(std::string state, std::vector<Heir> heirs, std::int64_t cash) {
  EstateInput in;
  in.state = std::move(state);
  in.heirs = std::move(heirs);
  in.cash = cash;
  in.year = 2040;
  return in;
}

// Amounts are in cents. Washington's row splits into (1,200,000,000 - 900,000,000) * 0.2 =
// 60,000,000 for the 20% part and 90,000,000 for the smoothed part below it. Vermont's is
// (600,000,000 - 500,000,000) * 0.16 = 16,000,000. Blanks and case around a code are ignored, but
// "NYC" must give zero: a code that merely begins with a known one is no match.
TEST(StateEstateTax, Rules) {
  const struct {
    const char* state;
    std::int64_t estate;
    std::int64_t tax;
    bool cliff;
  } cases[] = {
      // New York at 1.04 times its exemption is taxed on the excess only; at 1.06 from the
      // first dollar.
      {"NY", 764'400'000, 1'103'000, false},
      {"NY", 779'100'000, 62'724'315, true},
      {"NY", 735'000'000, 0, false},
      // Vermont's one rate on the excess over $5M.
      {"VT", 600'000'000, 16'000'000, false},
      // Connecticut's tax stops at $15M.
      {"CT", 10'000'000'000'000, 1'500'000'000, false},
      // Washington past its top: the smoothed part to $9M, then 20%.
      {"WA", 1'200'000'000, 150'000'000, false},
      {" ma ", 500'000'000, 10'907'463, false},
      {"TX", 10'000'000'000, 0, false},
      {"NYC", 10'000'000'000, 0, false},
  };
  // Several rows share a state, so the trace narrows a failure to the state and the printed values
  // tell which row it was. Comparing a pair checks the tax and the cliff flag together, since a
  // right tax with a wrong flag would still put the wrong note in the report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(state_estate_tax(c.state, c.estate), std::pair(c.tax, c.cliff));
  }
  // Stops the test here if the lookup finds nothing, because the next line reads through the
  // result.
  ASSERT_TRUE(state_rules(" ma "));
  EXPECT_EQ(state_rules(" ma ")->code, "MA");
  EXPECT_FALSE(state_rules("M"));
}

// Pennsylvania's rows give 4.5% for a close heir and 15% for another; 1,000,001 cents at 4.5% is
// 45,000.045 and comes out as 45,000. Nebraska's close rows fit 1% above 10,000,000: nothing at
// that amount and 100,000 at 20,000,000. Kentucky's fit 10% above 100,000. A negative amount and a
// state without the tax both give 0, not an error.
TEST(InheritanceTax, Rules) {
  const struct {
    const char* state;
    std::int64_t amount;
    bool close;
    std::int64_t tax;
  } cases[] = {
      {"PA", 1'000'000, true, 45'000},
      {"PA", 1'000'000, false, 150'000},
      {" pa", 1'000'001, true, 45'000},
      {"NE", 20'000'000, true, 100'000},
      {"NE", 10'000'000, true, 0},
      {"NE", 3'500'000, false, 150'000},
      {"NJ", 1'000'000, true, 0},
      {"NJ", 1'000'000, false, 150'000},
      {"KY", 100'000, false, 0},
      {"KY", 200'000, false, 10'000},
      {"MD", 200'000, false, 10'000},
      {"MD", 200'000, true, 0},
      {"PA", -5, false, 0},
      {"TX", 1'000'000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(inheritance_tax(c.state, c.amount, c.close), c.tax);
  }
  // New York has an estate tax but no inheritance tax, so this pair keeps the two kinds of state
  // from being mixed up. The lower-case code must be found here as well.
  EXPECT_TRUE(has_inheritance_tax("md"));
  EXPECT_FALSE(has_inheritance_tax("NY"));
}

TEST(EstateSettlement, Reports) {
  // Gross is 1,150,000,000, the sum of the five pots before anything is paid. Zed's share of 0
  // keeps him out of the report's heirs, so Ann and Ben get 5,000 basis points each.
  EstateInput wa;
  wa.state = "wa";
  wa.heirs = {{"Ann", 1, true}, {"Ben", 1, false}, {"Zed", 0, false}};
  wa.cash = 50'000'000;
  wa.taxable = 300'000'000;
  // Applies to the taxable pot: 0.5 * 300,000,000 gives the 150,000,000 of stepUpGainCents. The
  // real pot adds nothing to that figure.
  wa.gain_share = 0.5;
  wa.deferred = 200'000'000;
  wa.roth = 100'000'000;
  wa.real = 500'000'000;
  wa.debts = 20'000'000;
  wa.final_return = 10'000'000;
  // Taken on the gross estate, 0.1 * 1,150,000,000 = 115,000,000, and the pre-tax pot can cover it
  // whole. At the heirs' rate of 0.3 that saves 34,500,000 of income tax.
  wa.charity_rate = 0.1;
  // Charged on what is left of the pre-tax pot: 200,000,000 - 115,000,000 for charity - 9,014,614
  // of state tax = 75,985,386, and 0.3 of that rounds to 22,795,616. An heir's yearly IRA figure
  // is a tenth of their part before this tax, 3,799,269.
  wa.heir_rate = 0.3;
  // Worked out on the cash, taxable and real pots as they stood at the start: 0.02 * 850,000,000 =
  // 17,000,000. The deferred and Roth pots do not count towards it.
  wa.admin_rate = 0.02;
  // Taken from the real pot itself, 0.06 * 500,000,000 = 30,000,000. After this, the costs and the
  // gift, 958,000,000 is left, and Washington's tax is worked out on that amount: 90,000,000 + 0.2
  // * 58,000,000 = 101,600,000.
  wa.selling_rate = 0.06;
  wa.year = 2040;
  // The deferred pot lifts the estate to 789,100,000, further past the cliff than the cash alone.
  // The couple flag doubles the reported federal exemption to 3,000,000,000. The yearly IRA amount
  // drops its fraction: 9,188,507 / 10 is reported as 918,850.
  EstateInput ny = cash_estate(" ny ", {{"Cy", 3, true}}, 779'100'000);
  ny.deferred = 10'000'000;
  ny.heir_rate = 0.24;
  ny.couple = true;
  // Owes 1,000 against 300 held. debtsCents reports the 300 actually paid, cash before taxable,
  // and the shortfall shows up in a note. With no heirs given, the report still carries one line
  // named "Heirs".
  EstateInput debts = cash_estate("TX", {}, 100);
  debts.taxable = 200;
  debts.debts = 1000;
  // The tax saved by giving counts the pre-tax part alone: 0.3 * 500 = 150. Nothing was meant for
  // the heirs, so heirsShareOfIntended is 0.0 instead of a division by zero, and both heirs keep
  // their lines with zero amounts.
  EstateInput charity = cash_estate("NJ", {{"A", 1, true}, {"B", 2, false}}, 500);
  charity.deferred = 500;
  charity.charity_rate = 1;
  charity.heir_rate = 0.3;
  // Whole JSON texts are compared, so the order of keys, the way numbers are written and the
  // wording and order of the notes are all fixed here. In each report heirsCents, charityCents and
  // dragCents add up to grossCents; recheck that sum when an expected text has to change.
  const std::
      pair<EstateInput, const char*>
          cases
              [] =
                  {
                      // Every step: selling costs, debts, final return and administration from cash
                      // first,
                      // charity from the pre-tax pot, the state tax taken evenly, the heirs' income
                      // tax.
                      {wa,
                       R"({"year":2040,"state":"WA","grossCents":1150000000,"assets":[200000000,300000000,100000000,500000000,50000000],"debtsCents":20000000,"finalReturnCents":10000000,"adminCents":17000000,"sellingCents":30000000,"charityCents":115000000,"charityFromDeferredCents":115000000,"givingTaxSavedCents":34500000,"federalExemptionCents":1500000000,"federalTaxCents":0,"stateTaxCents":101600000,"stateCliff":false,"inheritanceTaxCents":0,"heirIncomeTaxCents":22795616,"dragCents":201395616,"heirsCents":833604384,"netLegacyCents":948604384,"heirsShareOfIntended":0.805414863768116,"stepUpGainCents":150000000,"rothToHeirsCents":89394572,"heirs":[{"name":"Ann","shareBp":5000,"inheritedCents":428200000,"inheritanceTaxCents":0,"incomeTaxCents":11397808,"netCents":416802192,"iraPerYearCents":3799269},{"name":"Ben","shareBp":5000,"inheritedCents":428200000,"inheritanceTaxCents":0,"incomeTaxCents":11397808,"netCents":416802192,"iraPerYearCents":3799269}],"links":[{"from":"real","to":"selling","cents":30000000},{"from":"cash","to":"debts","cents":20000000},{"from":"cash","to":"finalReturn","cents":10000000},{"from":"cash","to":"admin","cents":17000000},{"from":"deferred","to":"charity","cents":115000000},{"from":"deferred","to":"stateTax","cents":9014614},{"from":"taxable","to":"stateTax","cents":31816284},{"from":"roth","to":"stateTax","cents":10605428},{"from":"real","to":"stateTax","cents":49845511},{"from":"cash","to":"stateTax","cents":318163},{"from":"deferred","to":"heirIncomeTax","cents":22795616},{"from":"deferred","to":"heirs","cents":53189770},{"from":"taxable","to":"heirs","cents":268183716},{"from":"roth","to":"heirs","cents":89394572},{"from":"real","to":"heirs","cents":420154489},{"from":"cash","to":"heirs","cents":2681837}],"notes":["WA estate tax brackets are smoothed, and its exemption is held in today's dollars.","A surviving spouse, a minor child or a disabled heir can stretch an inherited IRA past ten years; the report assumes the ten-year rule."]})"},
                      // The New York cliff; a couple's exemption leaves no federal tax.
                      {ny,
                       R"({"year":2040,"state":"NY","grossCents":789100000,"assets":[10000000,0,0,0,779100000],"debtsCents":0,"finalReturnCents":0,"adminCents":0,"sellingCents":0,"charityCents":0,"charityFromDeferredCents":0,"givingTaxSavedCents":0,"federalExemptionCents":3000000000,"federalTaxCents":0,"stateTaxCents":64034895,"stateCliff":true,"inheritanceTaxCents":0,"heirIncomeTaxCents":2205242,"dragCents":66240137,"heirsCents":722859863,"netLegacyCents":722859863,"heirsShareOfIntended":0.9160560930173616,"stepUpGainCents":0,"rothToHeirsCents":0,"heirs":[{"name":"Cy","shareBp":10000,"inheritedCents":725065105,"inheritanceTaxCents":0,"incomeTaxCents":2205242,"netCents":722859863,"iraPerYearCents":918850}],"links":[{"from":"deferred","to":"stateTax","cents":811493},{"from":"cash","to":"stateTax","cents":63223402},{"from":"deferred","to":"heirIncomeTax","cents":2205242},{"from":"deferred","to":"heirs","cents":6983265},{"from":"cash","to":"heirs","cents":715876598}],"notes":["NY estate tax brackets are smoothed, and its exemption is held in today's dollars.","New York's cliff applies: an estate more than 5% over the exemption is taxed from the first dollar.","A surviving spouse, a minor child or a disabled heir can stretch an inherited IRA past ten years; the report assumes the ten-year rule."]})"},
                      {cash_estate("PA", {{"Kid", 1, true}, {"Pal", 1, false}}, 2'000'000),
                       R"({"year":2040,"state":"PA","grossCents":2000000,"assets":[0,0,0,0,2000000],"debtsCents":0,"finalReturnCents":0,"adminCents":0,"sellingCents":0,"charityCents":0,"charityFromDeferredCents":0,"givingTaxSavedCents":0,"federalExemptionCents":1500000000,"federalTaxCents":0,"stateTaxCents":0,"stateCliff":false,"inheritanceTaxCents":195000,"heirIncomeTaxCents":0,"dragCents":195000,"heirsCents":1805000,"netLegacyCents":1805000,"heirsShareOfIntended":0.9025,"stepUpGainCents":0,"rothToHeirsCents":0,"heirs":[{"name":"Kid","shareBp":5000,"inheritedCents":1000000,"inheritanceTaxCents":45000,"incomeTaxCents":0,"netCents":955000,"iraPerYearCents":0},{"name":"Pal","shareBp":5000,"inheritedCents":1000000,"inheritanceTaxCents":150000,"incomeTaxCents":0,"netCents":850000,"iraPerYearCents":0}],"links":[{"from":"cash","to":"inheritanceTax","cents":195000},{"from":"cash","to":"heirs","cents":1805000}],"notes":["Inheritance tax uses each state's rate for children and grandchildren, and a middle rate for other heirs."]})"},
                      // Debts beyond everything: the pots are empty and the stand-in heir gets
                      // nothing.
                      {debts,
                       R"({"year":2040,"state":"TX","grossCents":300,"assets":[0,200,0,0,100],"debtsCents":300,"finalReturnCents":0,"adminCents":0,"sellingCents":0,"charityCents":0,"charityFromDeferredCents":0,"givingTaxSavedCents":0,"federalExemptionCents":1500000000,"federalTaxCents":0,"stateTaxCents":0,"stateCliff":false,"inheritanceTaxCents":0,"heirIncomeTaxCents":0,"dragCents":300,"heirsCents":0,"netLegacyCents":0,"heirsShareOfIntended":0.0,"stepUpGainCents":0,"rothToHeirsCents":0,"heirs":[{"name":"Heirs","shareBp":10000,"inheritedCents":0,"inheritanceTaxCents":0,"incomeTaxCents":0,"netCents":0,"iraPerYearCents":0}],"links":[{"from":"cash","to":"debts","cents":100},{"from":"taxable","to":"debts","cents":200}],"notes":["The estate does not cover every debt; what is left unpaid is not passed on to heirs."]})"},
                      // Everything to charity, the pre-tax pot first.
                      {charity,
                       R"({"year":2040,"state":"NJ","grossCents":1000,"assets":[500,0,0,0,500],"debtsCents":0,"finalReturnCents":0,"adminCents":0,"sellingCents":0,"charityCents":1000,"charityFromDeferredCents":500,"givingTaxSavedCents":150,"federalExemptionCents":1500000000,"federalTaxCents":0,"stateTaxCents":0,"stateCliff":false,"inheritanceTaxCents":0,"heirIncomeTaxCents":0,"dragCents":0,"heirsCents":0,"netLegacyCents":1000,"heirsShareOfIntended":0.0,"stepUpGainCents":0,"rothToHeirsCents":0,"heirs":[{"name":"A","shareBp":3333,"inheritedCents":0,"inheritanceTaxCents":0,"incomeTaxCents":0,"netCents":0,"iraPerYearCents":0},{"name":"B","shareBp":6667,"inheritedCents":0,"inheritanceTaxCents":0,"incomeTaxCents":0,"netCents":0,"iraPerYearCents":0}],"links":[{"from":"deferred","to":"charity","cents":500},{"from":"cash","to":"charity","cents":500}],"notes":["Inheritance tax uses each state's rate for children and grandchildren, and a middle rate for other heirs."]})"},
                  };
  for (const auto& [input, want] : cases) {
    SCOPED_TRACE(input.state);
    EXPECT_EQ(report_json(input), want);
  }
}

// Gives one "name basis-points inherited net IRA-per-year; " group per heir, in the report's
// order. The value is taken without a check, so it suits estates that settle.
std::string heir_lines(const EstateInput& in) {
  std::string out;
  const EstateReport report = settle(in).value();
  for (const HeirResult& h : report.heirs) {
    out += h.name + " " + std::to_string(h.share_bp) + " " + std::to_string(h.inherited_cents) +
           " " + std::to_string(h.net_cents) + " " + std::to_string(h.ira_per_year_cents) + "; ";
  }
  return out;
}

// Cents must add up to the estate, while basis points are rounded heir by heir and may not: three
// equal heirs show 3333 each, 9,999 in total. Spare cents go to the earlier heirs, as in 101 split
// 34, 34, 33. Two finite but huge shares overflow to infinity when added, which brings the equal
// weights in. A NaN share, like a zero or negative one, does not take part at all.
TEST(EstateSettlement, HeirLines) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kHuge = std::numeric_limits<double>::max();
  // A tenth of 95 is 9.5, and the yearly IRA amount is reported as 9.
  EstateInput pre_tax = cash_estate("TX", {{"A", 1, true}}, 0);
  pre_tax.deferred = 95;
  const std::pair<EstateInput, const char*> cases[] = {
      // Three equal heirs on 100 cents: the parts add up exactly.
      {cash_estate("TX", {{"A", 1, true}, {"B", 1, true}, {"C", 1, true}}, 100),
       "A 3333 34 34 0; B 3333 33 33 0; C 3333 33 33 0; "},
      {cash_estate("TX", {{"A", 1, true}, {"B", 2, false}}, 3000),
       "A 3333 1000 1000 0; B 6667 2000 2000 0; "},
      {pre_tax, "A 10000 95 95 9; "},
      {cash_estate("TX", {{"gone", 0, true}, {"neg", -1, true}}, 50), "Heirs 10000 50 50 0; "},
      {cash_estate("TX", {{"A", 1e-300, true}, {"B", 1, false}}, 3000),
       "A 0 0 0 0; B 10000 3000 3000 0; "},
      // Shares that cannot be weighed: equal weights for those taking part.
      {cash_estate("TX", {{"A", kInf, true}, {"B", 1, false}}, 101),
       "A 5000 51 51 0; B 5000 50 50 0; "},
      {cash_estate("TX", {{"A", kHuge, true}, {"B", kHuge, false}, {"C", 1, false}}, 101),
       "A 3333 34 34 0; B 3333 34 34 0; C 3333 33 33 0; "},
      {cash_estate("TX", {{"A", kNaN, true}, {"B", 1, false}}, 101), "B 10000 101 101 0; "},
  };
  // The state is TX in these rows, so the expected text serves as the trace.
  for (const auto& [input, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(heir_lines(input), want);
  }
}

// Administration is held to 0.2 * (10,000 cash + 10,000 real) = 4,000. Charity then gets what is
// left, 20,000 - 4,000 = 16,000, and not the full gross, because the costs are paid first.
TEST(EstateSettlement, OutOfRangeInputsAreHeld) {
  EstateInput in = cash_estate("TX", {{"A", 1, true}}, 10'000);
  in.real = 10'000;
  in.taxable = -5;
  in.selling_rate = std::numeric_limits<double>::quiet_NaN();
  in.admin_rate = 5;    // held to 0.2 of the probate pots
  in.heir_rate = -1;    // held to 0
  in.charity_rate = 2;  // held to everything
  in.gain_share = 7;    // held to 1
  const EstateReport r = settle(in).value();
  // The order of the pots is deferred, taxable, Roth, real, cash. The -5 in taxable becomes 0
  // before anything is added up.
  EXPECT_EQ(r.assets, (std::array<std::int64_t, 5>{0, 0, 0, 10'000, 10'000}));
  EXPECT_EQ(r.selling_cents, 0);
  EXPECT_EQ(r.admin_cents, 4'000);
  EXPECT_EQ(r.charity_cents, 16'000);
  EXPECT_EQ(r.heirs_cents, 0);
  EXPECT_EQ(r.heirs_share_of_intended, 0.0);
}

// The pots are added as signed 64-bit cents, where an overflow would be undefined behaviour, so
// the sum has to be checked before it is used. One cent past the limit is refused, and so is a
// second pot that is itself as large as the limit.
TEST(EstateSettlement, PotsAddingUpBeyondSixtyFourBitsAreRefused) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  EstateInput in = cash_estate("NY", {{"A", 1, true}, {"B", 1, false}}, kMax - 1);
  in.roth = 1;
  const auto full = settle(in);  // exactly at the limit: settled
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->gross_cents, kMax);
  // With no gift to charity, what the heirs get and what is lost on the way must make up the gross
  // to the cent, even at amounts a double cannot hold exactly.
  EXPECT_EQ(full->heirs_cents + full->drag_cents, kMax);
  in.deferred = 1;
  EXPECT_EQ(report_json(in), "That amount is too large.");
  // Cleared so that the next refusal comes from the taxable pot and not from this one.
  in.deferred = 0;
  in.taxable = kMax;
  EXPECT_EQ(report_json(in), "That amount is too large.");
}

}  // namespace
}  // namespace fin_plan::estate_report
