// The state income-tax step over the bundled 2026 table, pinned to its worked cases, and the
// rules it applies on records made for the purpose.
#include <gtest/gtest.h>

#include <string>

#include "fin_plan/tax/state.hpp"

namespace fin_plan::tax::state {
namespace {

const StateTaxYear& table() {
  return StateTaxYear::y2026();
}

std::string outcome(const char* code, FilingStatus status, std::int64_t income,
                    std::int64_t subtract = 0) {
  const auto got = table().tax_and_taxable(code, status, income, subtract);
  if (!got) return "none";
  return std::to_string(got->tax) + " on " + std::to_string(got->taxable);
}

struct Case {
  const char* code;
  FilingStatus status;
  std::int64_t income;
  std::int64_t subtract;
  const char* want;  // "tax on taxable"
};

constexpr FilingStatus S = FilingStatus::Single;
constexpr FilingStatus J = FilingStatus::MarriedJoint;
constexpr FilingStatus M = FilingStatus::MarriedSeparate;
constexpr FilingStatus H = FilingStatus::HeadOfHousehold;

TEST(StateTax, WorkedCases) {
  const Case cases[] = {
      {"tx", S, 50000000, 0, "0 on 0"},
      {"ZZ", S, 50000000, 0, "none"},
      {"", S, 1, 0, "none"},
      {"texas", S, 1, 0, "none"},
      // Ohio's exemption by income, doubled when joint: 2.75% of (5570000 − 2605000).
      {"OH", J, 6000000, 0, "81538 on 5570000"},
      {"OH", S, 4000000, 0, "31763 on 3760000"},
      {"OH", S, 4000001, 0, "32450 on 3785001"},
      {"OH", S, 8000001, 0, "143138 on 7810001"},
      {"OH", S, 75000000, 0, "1990863 on 75000000"},
      {"OH", J, 8000000, 0, "136538 on 7570000"},
      // Illinois's exemption is gone one cent above the line.
      {"IL", S, 25000000, 0, "1223021 on 24707500"},
      {"IL", S, 25000001, 0, "1237500 on 25000001"},
      {"IL", S, 30000000, 0, "1485000 on 30000000"},
      // Vermont's minimum of 3% of the income.
      {"VT", S, 20000000, 18000000, "600000 on 705000"},
      {"VT", S, 15000000, 15000000, "0 on 0"},
      // Connecticut's income tables.
      {"CT", S, 4000000, 0, "119250 on 3500000"},
      {"CT", S, 1500000, 0, "0 on 0"},
      {"CT", S, 3000000, 0, "36125 on 1500000"},
      {"CT", S, 3000001, 0, "39950 on 1600001"},
      {"CT", H, 3800000, 0, "38675 on 1900000"},
      {"CT", H, 3800001, 0, "42500 on 2000001"},
      // New York's and Arkansas's recapture.
      {"NY", S, 12000000, 0, "618011 on 11200000"},
      {"NY", S, 10765000, 0, "531110 on 9965000"},
      {"AR", S, 9800000, 0, "323671 on 9553000"},
      {"AR", S, 12000000, 0, "431961 on 11753000"},
      // Alabama's deduction phase-down, with the head of household's floor.
      {"AL", S, 2600000, 0, "103500 on 2150000"},
      {"AL", S, 3075000, 0, "128500 on 2650000"},
      {"AL", S, 3550000, 0, "153500 on 3150000"},
      {"AL", H, 2600000, 0, "85000 on 1780000"},
      {"AL", H, 3075000, 0, "115500 on 2390000"},
      {"AL", H, 3550000, 0, "146000 on 3000000"},
      // Maine's floor half faded and the deduction at it.
      {"ME", S, 39595000, 0, "2760125 on 39330000"},
      // California's own joint schedule and its credit, which never takes the tax below 0.
      {"CA", J, 3000000, 0, "0 on 1820000"},
      {"CA", J, 10000000, 0, "194616 on 8820000"},
      {"CA", M, 1000000, 0, "0 on 410000"},
      {"NY", S, -5000000, 0, "0 on 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.income));
    EXPECT_EQ(outcome(c.code, c.status, c.income, c.subtract), c.want);
  }
  EXPECT_EQ(table().income_tax("oh", J, 6000000), 81538);
  EXPECT_EQ(table().income_tax("ZZ", J, 6000000), std::nullopt);
}

TEST(StateTax, EveryCodeInEitherCase) {
  for (const auto& [code, rules] : table().states) {
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(table().rules(code), &rules);
    EXPECT_EQ(table().rules(lower), &rules);
    if (rules.kind == StateKind::None) {
      EXPECT_EQ(outcome(code.c_str(), J, 90000000), "0 on 0");
    }
  }
  EXPECT_EQ(table().rules("PR"), nullptr);
  EXPECT_EQ(table().rules("GU"), nullptr);
}

// A flat 10% record with one rule set by `edit`.
StateRules flat(const std::function<void(StateRules&)>& edit) {
  StateRules r;
  r.name = "Test";
  r.kind = StateKind::Flat;
  r.brackets = BracketTable{{{0, 0.10}}};
  edit(r);
  return r;
}

TEST(StateTax, ScheduleAndDeductionByStatus) {
  StateRules r = flat([](StateRules& x) {
    x.brackets = BracketTable{{{0, 0.01}, {1145600, 0.02}}};
    x.std_single = 100;
    x.std_joint = 200;
    x.std_head = 300;
    x.credit_single = 1;
    x.credit_joint = 2;
  });
  // Joint bounds scaled by the multiplier, rounded half away from zero; 1.0 leaves them.
  r.joint_multiplier = 2.0;
  EXPECT_EQ(tax_of(r, J, 2291400, 0), (StateTax{22912 - 2, 2291200}));
  r.joint_multiplier = 1.5;
  EXPECT_EQ(tax_of(r, J, 1718600, 0).tax, 17184 - 2);
  r.joint_multiplier = 1.0;
  EXPECT_EQ(tax_of(r, J, 2291400, 0).tax, 11456 + 22912 - 2);
  // An own joint schedule makes the multiplier idle.
  r.joint_multiplier = 2.0;
  r.joint_brackets = BracketTable{{{0, 0.05}}};
  EXPECT_EQ(tax_of(r, J, 1000200, 0), (StateTax{50000 - 2, 1000000}));
  // Heads of household: their own deduction and schedule, the single credit.
  EXPECT_EQ(tax_of(r, H, 1000300, 0), (StateTax{10000 - 1, 1000000}));
  r.head_brackets = BracketTable{{{0, 0.03}}};
  EXPECT_EQ(tax_of(r, H, 1000300, 0), (StateTax{30000 - 1, 1000000}));
  EXPECT_EQ(tax_of(r, M, 1000100, 0), (StateTax{10000 - 1, 1000000}));
}

TEST(StateTax, ExemptionSteps) {
  const StateRules r = flat([](StateRules& x) {
    x.std_single = 999999;
    x.exemption_steps = {{4000000, 240000}, {8000000, 215000}, {74999900, 190000}};
  });
  const std::tuple<FilingStatus, std::int64_t, std::int64_t> cases[] = {
      {S, 4000000, 240000}, {S, 4000001, 215000}, {S, 74999900, 190000},
      {S, 74999901, 0},     {J, 4000000, 480000}, {H, 100, 240000},
  };
  for (const auto& [status, income, exemption] : cases) {
    SCOPED_TRACE(income);
    EXPECT_EQ(tax_of(r, status, income, 0).taxable, std::max<std::int64_t>(income - exemption, 0));
  }
}

TEST(StateTax, RecaptureTiers) {
  // Two tiers at 10000 and 20000 over a schedule of 1%, 5% and 9%; phase-in over 1000 from an
  // income of 50000, whole income at the top rate above 100000.
  const StateRules r = flat([](StateRules& x) {
    x.brackets = BracketTable{{{0, 0.01}, {10000, 0.05}, {20000, 0.09}}};
    x.recapture = Recapture{50000, 100000, 1000, {10000, 20000}, {}};
  });
  // Taxable 5000, first tier: the gap to 1% of all of it is 0.
  EXPECT_EQ(tax_of(r, S, 60000, 55000).tax, 50);
  // Taxable 15000 (bracket tax 350) in the second tier: tier 0 takes back round(0.01 × 10000)
  // − 100 = 0, tier 1 round(0.05 × 20000) − 600 = 400; at fraction (60000 − 10000) / 1000,
  // clamped to 1, all of it.
  EXPECT_EQ(tax_of(r, S, 60000, 45000).tax, 350 + 400);
  // Past the last top (bracket tax 1050): tier 1's 400, then up to the last top's own,
  // round(0.09 × 20000) − 600 = 1200: the whole income at 9%.
  EXPECT_EQ(tax_of(r, S, 60000, 35000).tax, 2250);
  // At or below the line nothing changes; above the full line the top rate on everything.
  EXPECT_EQ(tax_of(r, S, 50000, 35000).tax, 350);
  EXPECT_EQ(tax_of(r, S, 100001, 85001).tax, 1350);
  // Joint returns use their own tops; with none there is no recapture.
  EXPECT_EQ(tax_of(r, J, 60000, 45000).tax, 350);
}

TEST(StateTax, RecaptureFractionKeepsFourDecimals) {
  // A gap of 1000000 at fraction 10000 / 30000: kept as 0.3333, not 0.33333...
  const StateRules r = flat([](StateRules& x) {
    x.brackets = BracketTable{{{0, 0.0}, {10000000, 0.10}}};
    x.recapture = Recapture{1000000, 5000000, 30000, {20000000}, {20000000}};
  });
  EXPECT_EQ(tax_of(r, S, 1010000, 1010000 - 10000000).tax, 333300);
  EXPECT_EQ(tax_of(r, S, 1010001, 1010001 - 10000000).tax, 333400);
}

TEST(StateTax, PhaseDownAndFloorFade) {
  const StateRules r = flat([](StateRules& x) {
    x.std_single = 1000000;
    x.std_joint = 2000000;
    x.std_phase_down = StdPhaseDown{1000000, 2000000,      200000,  3000000, 3000001,
                                    0,       std::nullopt, 5000000, 0,       1000000};
  });
  const std::tuple<FilingStatus, std::int64_t, std::int64_t> cases[] = {
      {S, 1000000, 1000000},  // at the start untouched
      {S, 1500000, 600000},   // half-way to the floor
      {S, 2000000, 200000},   // at the end, the floor
      {S, 5500000, 100000},   // the floor half faded
      {S, 9000000, 0},        // faded away
      {H, 1500000, 600000},   // single figures without a head floor
      {J, 3000001, 0},        // the joint floor, over one cent
      {J, 3000000, 2000000},
  };
  for (const auto& [status, income, deduction] : cases) {
    SCOPED_TRACE(income);
    EXPECT_EQ(tax_of(r, status, income, 0).taxable, income - deduction);
  }
}

}  // namespace
}  // namespace fin_plan::tax::state
