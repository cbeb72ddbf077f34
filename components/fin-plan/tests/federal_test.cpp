// The bracket table, the filing status, the federal year's reader and the federal income tax,
// pinned to the worked cases of the 2026 year.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fin_core/json.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "fin_plan/tax/bundled.hpp"
#include "fin_plan/tax/federal.hpp"
#include "fin_plan/tax/federal/extras.hpp"

namespace fin_plan::tax {
namespace {

using brackets::BracketTable;
using federal::FederalIncome;
using federal::FederalTax;
using federal::FederalTaxYear;
using federal::FilingStatus;

// Hands out a reference, so the tests share one loaded year and copy nothing. Amounts are whole
// cents, 5040000 being $50,400, and rates are fractions.
const FederalTaxYear& year() {
  return FederalTaxYear::y2026();
}

// A bracket owns its lower bound: 5040000 is already at 22%, one cent less still at 12%. An amount
// below the first bound takes the first bracket's rate, and a table with no brackets gives 0.
TEST(Brackets, MarginalRateAndBracketSum) {
  const BracketTable& single = year().brackets(FilingStatus::Single);
  EXPECT_EQ(single.marginal_rate(5040000), 0.22);
  EXPECT_EQ(single.marginal_rate(5039999), 0.12);
  EXPECT_EQ(single.marginal_rate(-1), 0.10);
  EXPECT_EQ(year().ltcg[0].marginal_rate(-500), 0.0);
  EXPECT_EQ(BracketTable{}.marginal_rate(100), 0.0);

  // 10% of the first 1240000 is 124000 and 12% of the next 3800000 is 456000, together 580000.
  // Going on to 8390000 adds 22% of 3350000, which is 737000.
  EXPECT_EQ(single.tax_between(0, 5040000), 580000);
  EXPECT_EQ(single.tax_between(0, 8390000), 1317000);
  EXPECT_EQ(single.tax_between(5040000, 5040000), 0);
  // A range whose upper end lies below its lower one gives 0, not a negative tax.
  EXPECT_EQ(single.tax_between(6000000, 100), 0);
  EXPECT_EQ(single.tax_between(-500, 0), 0);
  // Summed in double and rounded once: three slices of 0.5 cent make 2 cents, not 0 or 3.
  const BracketTable halves{{{0, 0.5}, {1, 0.5}, {2, 0.5}, {3, 0.0}}};
  EXPECT_EQ(halves.tax_between(0, 3), 2);
  const BracketTable quarter{{{0, 0.025}}};
  EXPECT_EQ(quarter.tax_between(0, 100), 3);  // 2.5 rounds away from zero
}

TEST(Brackets, ScaledTableRoundsEachBound) {
  const BracketTable t{{{0, 0.01}, {1145600, 0.02}, {1145601, 0.04}}};
  const std::vector<std::int64_t> doubled{0, 2291200, 2291202};
  const std::vector<std::int64_t> half_more{0, 1718400, 1718402};  // 1718401.5 rounds up
  for (const auto& [factor, want] : {std::pair{2.0, doubled}, std::pair{1.5, half_more}}) {
    const BracketTable s = t.scaled(factor);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.brackets[i].from, want[i]) << factor;
    // The scale given to the operations reads the bounds the same way.
    EXPECT_EQ(s.tax_between(0, 3000000), (t.tax_between(0, 3000000, factor))) << factor;
    // At factor 1.5 the amount 1718401 lies between the bounds 1718400 and 1718402, so the rate is
    // 0.02; a last bound cut down to 1718401 would make it 0.04. At factor 2.0 the same amount is
    // still in the first bracket.
    EXPECT_EQ(s.marginal_rate(1718401), (t.marginal_rate(1718401, factor))) << factor;
  }
}

// Converting a double outside the 64-bit range to an integer is undefined in C++, so the range has
// to be settled before the conversion. NaN compares false with everything and needs its own
// answer, here 0.
TEST(Rounding, HalvesAwayFromZeroSaturatingAtTheEnds) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // kMax has no exact double; the nearest is 2^63, one above it, so that amount must already
  // saturate. The next double down is 2^63 − 1024, which converts exactly, as does −2^63, which is
  // kMin itself.
  const std::pair<double, std::int64_t> cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-0.5, -1},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},
      {1e300, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {-9223372036854775808.0, kMin},
      {-1e300, kMin},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [amount, want] : cases) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(round_cents(amount), want);
  }
}

// A status that reads is turned back into text, so one case checks both directions. "bad json" can
// only mean that the case's own text is malformed, which keeps it apart from the reader's
// messages.
std::string filing_outcome(const char* json) {
  auto parsed = fin_core::json::parse(json);
  if (!parsed) return "bad json";
  const auto got = federal::filing_from_json(*parsed);
  return got ? std::string(federal::filing_text(*got)) : got.error();
}

// Names are matched by case, and the object form takes its single key as the name. Two keys are
// refused even when both are known names.
TEST(FilingStatus, TextsAndTheOneKeyObject) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("single")", "single"},
      {R"("married_joint")", "married_joint"},
      {R"("married_separate")", "married_separate"},
      {R"("head_of_household")", "head_of_household"},
      {R"({"head_of_household": null})", "head_of_household"},
      {R"("Single")",
       "unknown variant `Single`, expected one of `single`, `married_joint`, `married_separate`, "
       "`head_of_household`"},
      {R"({"single": null, "married_joint": null})",
       "invalid type: expected map with a single key"},
      {"3", "invalid type: expected string or map"},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(filing_outcome(json), want);
  }
}

TEST(FederalYear, TheBundledYearHoldsItsTable) {
  const FederalTaxYear& y = year();
  EXPECT_EQ(y.year, 2026);
  EXPECT_EQ(y.source,
            "IRS Rev. Proc. 2025-32 (2026 inflation adjustments) and SSA 2026 wage base. Verify "
            "each November.");
  // PerStatus is filled by position: single, married joint, married separate, head of household.
  // The plain indexes into `ltcg` and `standard_deduction` in these tests rely on the same order,
  // so reordering the statuses would change what they check without a compile error.
  EXPECT_EQ(y.standard_deduction,
            (federal::PerStatus<std::int64_t>{1610000, 3220000, 1610000, 2415000}));
  EXPECT_EQ(y.aged_extra_deduction,
            (federal::PerStatus<std::int64_t>{205000, 165000, 165000, 205000}));
  EXPECT_EQ(y.fica.addl_medicare_threshold,
            (federal::PerStatus<std::int64_t>{20000000, 25000000, 12500000, 20000000}));
  EXPECT_EQ(y.fica.ss_wage_base, 18450000);
  const BracketTable& separate = y.brackets(FilingStatus::MarriedSeparate);
  // Stops the test here when the count is off, because back() on an empty vector is undefined.
  ASSERT_EQ(separate.brackets.size(), 7u);
  EXPECT_EQ(separate.brackets.back(), (brackets::Bracket{38435000, 0.37}));
  EXPECT_EQ(y.brackets(FilingStatus::HeadOfHousehold).brackets[1],
            (brackets::Bracket{1770000, 0.12}));
  EXPECT_EQ(y.ltcg[1].brackets[2], (brackets::Bracket{61370000, 0.20}));
  // Read once and shared.
  EXPECT_EQ(&FederalTaxYear::y2026(), &y);
}

// The bundled text with one change made by `edit`.
std::string edited(const std::function<void(fin_core::json::Json&)>& edit) {
  // Parsed anew on each call, so one case's edit cannot reach the next. The result is dereferenced
  // unchecked, which needs the bundled text to be valid JSON.
  auto v = *fin_core::json::parse(bundled::federal_2026());
  edit(v);
  return v.dump(1);
}

std::string read_outcome(const std::string& text) {
  const auto got = federal::read_federal_year(text);
  return got ? std::string("read") : got.error();
}

// The message without its place in the text.
std::string message_of(const std::string& text) {
  const std::string got = read_outcome(text);
  // The place depends on how dump lays out the text, so it is cut off here. When there is no " at
  // line ", rfind gives npos and substr keeps the whole string, so "read" comes through unchanged.
  return got.substr(0, got.rfind(" at line "));
}

// An unknown key is skipped, and `aged_extra_deduction` may lack a status, while
// `standard_deduction` may not.
TEST(FederalYear, ReadingRules) {
  EXPECT_EQ(read_outcome(edited([](auto& v) { v["other"] = {1, 2}; })), "read");
  EXPECT_EQ(read_outcome(edited([](auto& v) { v["aged_extra_deduction"].erase("single"); })),
            "read");
  // Each edit leaves the rest of the year intact, so the message comes from that one change.
  // 18450000.0 is refused for its form although its value is whole, and 3000000000 is past
  // 2147483647, the largest signed 32-bit number.
  const std::pair<std::function<void(fin_core::json::Json&)>, const char*> cases[] = {
      {[](auto& v) { v.erase("ltcg"); }, "missing field `ltcg`"},
      {[](auto& v) { v["fica"].erase("ss_rate"); }, "missing field `ss_rate`"},
      {[](auto& v) { v["standard_deduction"].erase("married_separate"); },
       "missing filing status `married_separate`"},
      {[](auto& v) { v["fica"]["ss_wage_base"] = 18450000.0; },
       "invalid type: floating point `18450000.0`, expected a whole number of cents"},
      {[](auto& v) { v["source"] = nullptr; }, "invalid type for field `source`: null"},
      {[](auto& v) { v["ltcg"]["Single"] = v["ltcg"]["single"]; },
       "unknown variant `Single`, expected one of `single`, `married_joint`, `married_separate`, "
       "`head_of_household`"},
      {[](auto& v) { v["brackets"]["single"][2] = {5040000}; },
       "invalid length 1, expected 2 elements"},
      {[](auto& v) { v["year"] = 3000000000LL; },
       "invalid value: integer `3000000000`, expected a 32-bit whole number"},
  };
  for (const auto& [edit, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(message_of(edited(edit)), want);
  }
}

// The column is that of the last character read when the fault is known: 1.5 ends in column 37,
// and the short array closes in column 29. That array is refused for its length, not for the
// `true` inside it. Text that is not JSON keeps the parser's own wording and place.
TEST(FederalYear, ReadErrorsGiveTheirLineAndColumn) {
  const std::pair<const char*, const char*> cases[] = {
      // After the value at fault; after the object that misses a key.
      {"{\"year\": 2026,\n \"source\": \"s\",\n \"standard_deduction\": {\"single\": 1.5}}",
       "invalid type: floating point `1.5`, expected a whole number of cents at line 3 column 37"},
      {"{\"year\": 2026,\n \"source\": \"s\"\n}",
       "missing field `standard_deduction` at line 3 column 1"},
      {"[2026, \"s\", {\"single\": true}]",
       "invalid length 3, expected 7 elements at line 1 column 29"},
      // Where the key is given the second time.
      {"{\"year\": 2026,\n  \"year\": 2027}", "duplicate field `year` at line 2 column 8"},
      {"{\n  \"year\": 20x6\n}",
       "parse error at line 2, column 13: syntax error while parsing object - invalid literal; "
       "last read: '20x'; expected '}'"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_outcome(text), want);
  }
}

// Differs from a repeated field such as `year`, which is refused as a duplicate.
TEST(FederalYear, AStatusGivenTwiceKeepsTheLaterFigure) {
  std::string text(bundled::federal_2026());
  const std::string from = R"("single": 1610000,)";
  // The spacing in `from` must match the bundled text exactly: if find returns npos, replace
  // throws std::out_of_range.
  text.replace(text.find(from), from.size(), R"("single": 1, "single": 1610001,)");
  const auto got = federal::read_federal_year(text);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->standard_deduction[0], 1610001);
}

struct IncomeCase {
  const char* name;
  FilingStatus status;
  FederalIncome income;
  // Filled by position in the cases below: total income, deduction, taxable income, tax on
  // ordinary income, tax on gains, net investment income tax, AMT, total tax, marginal rate. A
  // field added in the middle would shift the figures after it.
  FederalTax want;
};

TEST(FederalIncomeTax, WorkedCases) {
  FederalIncome wages;
  wages.ordinary = 10000000;
  // 6000000 less the deduction of 1610000 leaves 4390000 of gains, which falls in the 0% gains
  // bracket. With no ordinary income taxed, the marginal rate is that of the first bracket.
  FederalIncome gains_only;
  gains_only.gains = 6000000;
  // The deduction is 3220000 + 2 × 165000 = 3550000; at this income the senior deduction adds
  // nothing. Gains pay 15%, 750000, and 3.8% on the same 5000000 is 190000, so the total is
  // 4867600 + 750000 + 190000 = 5807600.
  FederalIncome couple;
  couple.ordinary = 30000000;
  couple.gains = 5000000;
  couple.aged = 2;
  couple.senior_deduction = true;
  // The loss outweighs the gains by 4000000, yet total income is held at 0. The deduction is still
  // reported in full.
  FederalIncome loss;
  loss.ordinary = -5000000;
  loss.gains = 1000000;
  const IncomeCase cases[] = {
      {"wages",
       FilingStatus::Single,
       wages,
       {10000000, 1610000, 8390000, 1317000, 0, 0, 0, 1317000, 0.22}},
      {"gains stack on top",
       FilingStatus::Single,
       gains_only,
       {6000000, 1610000, 4390000, 0, 0, 0, 0, 0, 0.10}},
      {"aged couple",
       FilingStatus::MarriedJoint,
       couple,
       {35000000, 3550000, 31450000, 4867600, 750000, 190000, 0, 5807600, 0.24}},
      {"a loss larger than the rest",
       FilingStatus::Single,
       loss,
       {0, 1610000, 0, 0, 0, 0, 0, 0, 0.10}},
  };
  for (const IncomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(year().income_tax(c.status, c.income), c.want);
  }
}

TEST(FederalIncomeTax, AgedExtrasAndSeniorDeduction) {
  // Only ordinary income is set, so `agi` is the whole income that the phase-out is measured on.
  const auto deduction = [](FilingStatus status, std::uint8_t aged, bool senior, std::int64_t agi) {
    FederalIncome in;
    in.ordinary = agi;
    in.aged = aged;
    in.senior_deduction = senior;
    return year().income_tax(status, in).deduction;
  };
  // Two counted at most on a joint return, one otherwise.
  EXPECT_EQ(year().standard_with_aged(FilingStatus::MarriedJoint, 3), 3220000 + 2 * 165000);
  EXPECT_EQ(year().standard_with_aged(FilingStatus::Single, 2), 1610000 + 205000);
  EXPECT_EQ(deduction(FilingStatus::MarriedJoint, 3, true, 10000000),
            3220000 + 2 * (165000 + 600000));
  // Phased out at 6% of the income over the line, never below 0.
  EXPECT_EQ(deduction(FilingStatus::Single, 1, true, 7500000), 1610000 + 205000 + 600000);
  // 2500000 over the line of 7500000 takes away 150000 of the 600000, leaving 450000. At 17500000
  // the reduction is exactly 600000, and beyond that it stops at 0 instead of eating into the
  // other parts.
  EXPECT_EQ(deduction(FilingStatus::Single, 1, true, 10000000), 1610000 + 205000 + 450000);
  EXPECT_EQ(deduction(FilingStatus::Single, 1, true, 17500000), 1610000 + 205000);
  EXPECT_EQ(deduction(FilingStatus::Single, 1, true, 30000000), 1610000 + 205000);
  EXPECT_EQ(deduction(FilingStatus::HeadOfHousehold, 1, true, 7000000), 2415000 + 205000 + 600000);
  // A separate return gets no senior deduction even at a low income, but keeps the aged extra. The
  // two checks after it show that both the flag and a counted person are needed.
  EXPECT_EQ(deduction(FilingStatus::MarriedSeparate, 1, true, 1000000), 1610000 + 165000);
  EXPECT_EQ(deduction(FilingStatus::Single, 1, false, 1000000), 1610000 + 205000);
  EXPECT_EQ(deduction(FilingStatus::Single, 0, true, 1000000), 1610000);
}

TEST(FederalIncomeTax, NetInvestmentIncomeTaxAndItemizing) {
  FederalIncome in;
  in.ordinary = 20000000;
  in.investment_income = 1000000;
  // At the threshold nothing; above it, limited by gains and investment income.
  EXPECT_EQ(year().income_tax(FilingStatus::Single, in).niit, 0);
  in.ordinary = 20500000;
  // The income is 500000 over the threshold of 20000000, less than the investment income of
  // 1000000, so 3.8% of 500000 is due. With 100000 of investment income that becomes the smaller
  // amount, giving 3800.
  EXPECT_EQ(year().income_tax(FilingStatus::Single, in).niit, 19000);
  in.investment_income = 100000;
  EXPECT_EQ(year().income_tax(FilingStatus::Single, in).niit, 3800);
  in.investment_income = 0;
  EXPECT_EQ(year().income_tax(FilingStatus::Single, in).niit, 0);

  FederalIncome itemizer;
  itemizer.ordinary = 10000000;
  itemizer.itemized = 1610001;
  EXPECT_EQ(year().income_tax(FilingStatus::Single, itemizer).deduction, 1610001);
  itemizer.itemized = 1610000;  // itemized only when strictly larger
  EXPECT_EQ(year().income_tax(FilingStatus::Single, itemizer).deduction, 1610000);
}

TEST(FederalIncomeTax, AlternativeMinimumTax) {
  // Base 10000000 − 9010000 at 26% is 257400, below the regular 1317000; 7000000 of income only
  // the AMT counts makes the base 7990000, whose 2077400 passes it.
  FederalIncome in;
  in.ordinary = 10000000;
  // Must come before the amt calls, which take this result as the regular tax to compare with. The
  // AMT base starts from the full 10000000, not from the taxable 8390000: the standard deduction
  // does not count there.
  const FederalTax so_far = year().income_tax(FilingStatus::Single, in);
  EXPECT_EQ(year().amt(FilingStatus::Single, in, so_far, 0), 0);
  EXPECT_EQ(year().amt(FilingStatus::Single, in, so_far, 7000000), 2077400 - 1317000);

  // An itemizer adds back only `amt_addback` (regular tax on 7000000: 1011200).
  FederalIncome itemizer;
  itemizer.ordinary = 10000000;
  itemizer.itemized = 3000000;
  const FederalTax item_tax = year().income_tax(FilingStatus::Single, itemizer);
  EXPECT_EQ(item_tax.ordinary_tax, 1011200);
  // The base is 7000000 + 5000000 − 9010000 = 2990000, and 26% of it is 777400, below the regular
  // 1011200. Adding back 3000000 below raises the base to 5990000 and the tax to 1557400.
  EXPECT_EQ(year().amt(FilingStatus::Single, itemizer, item_tax, 5000000), 0);
  itemizer.amt_addback = 3000000;
  EXPECT_EQ(year().amt(FilingStatus::Single, itemizer, item_tax, 5000000), 1557400 - 1011200);

  // The exemption is gone at half the income over 50000000; 28% applies over 24450000.
  FederalIncome rich;
  // 20000000 over the line would take away 10000000, more than the whole exemption of 9010000, so
  // the base is the full 70000000.
  rich.ordinary = 70000000;
  const FederalTax rich_tax = year().income_tax(FilingStatus::Single, rich);
  EXPECT_EQ(rich_tax.ordinary_tax, 20900025);
  EXPECT_EQ(rich_tax.amt, 0);  // 0.28 × 45550000 + 0.26 × 24450000 = 19111000
  // With 30000000 more in the base, 75550000 is taxed at 28% and 24450000 at 26%: 21154000 +
  // 6357000 = 27511000.
  EXPECT_EQ(year().amt(FilingStatus::Single, rich, rich_tax, 30000000), 27511000 - 20900025);
}

TEST(FederalExtras, QbiDeductionStopsAtItsLimit) {
  using federal::extras::qbi_deduction;
  // The limit is a cliff, not a phase-out: one cent past 20175000 loses the whole deduction.
  EXPECT_EQ(qbi_deduction(FilingStatus::Single, 5000000, 20175000), 1000000);
  EXPECT_EQ(qbi_deduction(FilingStatus::Single, 5000000, 20175001), 0);
  // 20% is taken of the smaller amount: 40350000 here, not 50000000, gives 8070000.
  EXPECT_EQ(qbi_deduction(FilingStatus::MarriedJoint, 50000000, 40350000), 8070000);
  EXPECT_EQ(qbi_deduction(FilingStatus::MarriedJoint, 50000000, 40350001), 0);
  EXPECT_EQ(qbi_deduction(FilingStatus::HeadOfHousehold, 3000000, 1000000), 200000);
  EXPECT_EQ(qbi_deduction(FilingStatus::Single, -100, 1000000), 0);
  // Given back to the income tax, it lowers taxable income but is not part of the deduction.
  FederalIncome in;
  in.ordinary = 10000000;
  in.qbi_allowed = 1000000;
  const FederalTax t = year().income_tax(FilingStatus::Single, in);
  EXPECT_EQ(t.deduction, 1610000);
  EXPECT_EQ(t.taxable, 7390000);
  // A negative amount counts as 0, so it cannot raise taxable income: 10000000 − 1610000 =
  // 8390000.
  in.qbi_allowed = -1000000;
  EXPECT_EQ(year().income_tax(FilingStatus::Single, in).taxable, 8390000);
}

}  // namespace
}  // namespace fin_plan::tax
