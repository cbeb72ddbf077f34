// The quarterly estimated tax: the plan's wages, the tax a profit adds, the tax year and its
// scaling, the prior-year facts and what is due by the next date.
#include <gtest/gtest.h>

#include <limits>

#include "fin_plan/quarterly.hpp"
#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/withholding.hpp"
#include "income_streams.hpp"

namespace fin_plan::quarterly {
namespace {

using fin_core::day::format_day;

// Stands in for pay or profit that cannot be summed or scaled in 64 bits, to show that such input
// comes back as a message and not as a wrapped number.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The result of make_day is dereferenced without a check, so pass real calendar dates only.
Day d(int y, unsigned m, unsigned dd) {
  return *fin_core::day::make_day(y, m, dd);
}

using fin_plan::testing::stream;

// Flattens the result to "wages, owner's wages, household wages", or to the message on failure, so
// one table can hold both kinds of outcome. The year is fixed at 2026, and the start and end years
// set on the streams below are chosen around it.
std::string wages_of(const std::vector<IncomeStream>& streams, std::size_t people) {
  const auto got = wages_of_plan(streams, people, 2026);
  if (!got) return got.error();
  return std::to_string(got->wages) + " " + std::to_string(got->owner_wages) + " " +
         std::to_string(got->household_wages);
}

// The three totals subtract different things. The salary of 10,000,000 less 500,000 of
// contributions and 100,000 of HSA money gives 9,400,000 of wages, while the owner's and the
// household's figures lose just the HSA part and stay at 9,900,000. A change that used one base
// for all three would fail in the first row.
TEST(Quarterly, PlanWages) {
  IncomeStream salary = stream("Acme salary", 0, 10000000);
  salary.contribution_cents = 500000;
  salary.hsa_cents = 100000;
  IncomeStream partner = stream("Partner salary", 1, 6000000);
  // Contributions of 300,000 against pay of 100,000: the wages stop at 0 instead of lowering
  // another stream's, while the owner's and the household's figures keep the full 100,000.
  IncomeStream over_saved = stream("Side job", 0, 100000);
  over_saved.contribution_cents = 300000;
  // Belongs to person 1, so adding it turns the owner's wages from 0 into the partner's 6,000,000,
  // not the larger salary of person 0.
  IncomeStream shop = stream("Shop", 1, 4000000);
  shop.self_employed = true;
  // This stream and the next lie just outside 2026 on either side, so dropping either year check
  // would add 9,000,000 to a row that expects zeros.
  IncomeStream ended = stream("Old job", 0, 9000000);
  ended.end_year = 2025;
  IncomeStream later = stream("New job", 0, 9000000);
  later.start_year = 2027;
  IncomeStream pension = stream("Pension", 0, 2000000);
  pension.kind = "pension";
  const std::pair<std::string, std::string_view> cases[] = {
      // The one person of a household of one owns the business.
      {wages_of({salary}, 1), "9400000 9900000 9900000"},
      {wages_of({salary, partner}, 2), "15400000 0 15900000"},  // no owner
      // The first active self-employed stream names the owner; it is no wage itself.
      {wages_of({salary, partner, shop}, 2), "15400000 6000000 15900000"},
      {wages_of({over_saved}, 1), "0 100000 100000"},  // contributions above the pay add 0
      {wages_of({ended, later, pension, stream("Unpaid", 0, 0)}, 1), "0 0 0"},
      {wages_of({stream("A", 0, kMax), stream("B", 0, kMax)}, 1), "That amount is too large."},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);

  // plan_profit has two layers: the outer one fails with a message, the inner one is empty when
  // the plan has no active business. "none" keeps that apart from a profit of zero.
  const auto profit_of = [](const std::vector<IncomeStream>& streams) {
    const auto got = plan_profit(streams, 2026);
    if (!got) return got.error();
    return *got ? std::to_string(**got) : "none";
  };
  // The profits of several businesses add up, 4,000,000 twice here, and the salary beside them
  // does not count.
  EXPECT_EQ(profit_of({salary, shop, shop}), "8000000");
  EXPECT_EQ(profit_of({salary}), "none");
  EXPECT_EQ(profit_of({shop, stream("Big", 0, kMax)}), "4000000");  // not self-employed
  IncomeStream big = shop;
  // The business is within the limit by itself; it is the sum with the other 4,000,000 that is
  // refused.
  big.annual_cents = tax::kLargestAmount;
  EXPECT_EQ(profit_of({shop, big}), "That amount is too large.");
  // Ending the business in 2025 leaves no active one in 2026, and the answer is an absent profit,
  // not 0.
  shop.end_year = 2025;
  EXPECT_EQ(profit_of({shop}), "none");
}

TEST(Quarterly, TheBusinessIncomeDeductionStopsAtItsLimit) {
  // 23,240,103 cents of profit leaves taxable income at the single limit before the deduction;
  // one cent more loses the whole deduction.
  const auto at = tax_on_profit(FilingStatus::Single, "TX", {}, 23240103);
  // The step is 968,400 cents of federal tax for one more cent of profit, so an off-by-one in the
  // limit comparison, or rounding before it, shows up here.
  const auto over = tax_on_profit(FilingStatus::Single, "TX", {}, 23240104);
  ASSERT_TRUE(at && over);
  EXPECT_EQ(at->federal_cents, 3133400);
  EXPECT_EQ(over->federal_cents, 4101800);
  // The extra cent is too small to move the self-employment tax, which leaves the lost deduction
  // as the cause of the jump.
  EXPECT_EQ(at->se_tax_cents, over->se_tax_cents);
}

TEST(Quarterly, TaxOnProfitRefusals) {
  // The state is checked even when there is no profit to tax, and the message repeats it exactly
  // as given, trailing space included. The limit holds for wages and profit together: wages at the
  // largest amount leave no room for a profit of 1.
  const std::tuple<std::string_view, Wages, std::int64_t, std::string_view> cases[] = {
      {"ZZ", {}, 0, "unknown state ZZ"},
      {"zz ", {}, 500000, "unknown state zz "},
      {"TX", {}, tax::kLargestAmount + 1, "That amount is too large."},
      {"TX", {tax::kLargestAmount, 0, 0}, 1, "That amount is too large."},
      {"TX", {0, kMax, 0}, 1, "That amount is too large."},
  };
  for (const auto& [state, wages, profit, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(tax_on_profit(FilingStatus::Single, state, wages, profit).error(), want);
  }
  // A loss is taxed as no profit.
  EXPECT_EQ(tax_on_profit(FilingStatus::Single, "TX", {}, -tax::kLargestAmount).value(),
            TaxOnProfit{});
}

TEST(Quarterly, TaxYearAndYearlyProfit) {
  // A TaxYear holds the year, its length and the days counted so far. Up to and including the
  // January payment date the previous year is still the one being paid, so it counts in full, 365
  // of 365. The day after, the count restarts from 1 January: 16 January gives 16, and 1 March
  // 2028 gives 31 + 29 + 1 = 61.
  const std::pair<Day, TaxYear> years[] = {
      {d(2027, 1, 15), {2026, 365, 365}},  // on the January date: still last year
      {d(2027, 1, 16), {2027, 365, 16}},
      {d(2028, 1, 18), {2027, 365, 365}},  // the January date of 2028 is the 18th
      {d(2028, 1, 19), {2028, 366, 19}},
      {d(2028, 3, 1), {2028, 366, 61}},
      {d(2026, 12, 31), {2026, 365, 365}},
  };
  for (const auto& [today, want] : years) {
    SCOPED_TRACE(format_day(today));
    EXPECT_EQ(tax_year_on(today), want);
  }
  // The profit so far is scaled by the year's length over the days counted: 600,000 × 366 / 61 =
  // 3,600,000. The limit applies to the scaled figure, so the largest amount passes with 365 of
  // 365 days and is refused with 364.
  const std::tuple<std::int64_t, TaxYear, std::string_view> profits[] = {
      {600000, {2028, 366, 61}, "3600000"},
      {100, {2026, 365, 3}, "12166"},  // truncated toward zero
      {-100, {2026, 365, 3}, "-12166"},
      {tax::kLargestAmount, {2026, 365, 365}, "100000000000000"},
      {tax::kLargestAmount, {2026, 365, 364}, "That amount is too large."},
      {kMax, {2026, 365, 1}, "That amount is too large."},  // past 64 bits, formed in 128
      {std::numeric_limits<std::int64_t>::min(), {2026, 365, 1}, "That amount is too large."},
  };
  for (const auto& [so_far, year, want] : profits) {
    SCOPED_TRACE(want);
    const auto got = yearly_profit(so_far, year);
    EXPECT_EQ(got ? std::to_string(*got) : got.error(), want);
  }
}

// Reads the facts and writes them back, so the expected text also pins the field order on output.
// JSON null is a valid answer meaning no facts, separate from a failure.
std::string prior_of(std::string_view text) {
  const auto got = read_prior_year(text);
  if (!got) return got.error();
  return *got ? fin_core::json::write(to_json(**got)) : "none";
}

TEST(Quarterly, PriorYearFacts) {
  // The object form takes its fields in either order and ignores unknown ones; the array form goes
  // by position, total tax first, and needs exactly two elements. A repeated field is refused, so
  // neither value silently wins.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"agiCents":2,"totalTaxCents":1,"other":true})", R"({"totalTaxCents":1,"agiCents":2})"},
      {"[1,2]", R"({"totalTaxCents":1,"agiCents":2})"},
      {"null", "none"},
      {"[1]", "invalid length 1, expected 2 elements"},
      {"[1,2,3]", "invalid length 3, expected 2 elements"},
      {R"({"totalTaxCents":1})", "missing field `agiCents`"},
      {R"({"agiCents":1})", "missing field `totalTaxCents`"},
      {R"({"totalTaxCents":1,"agiCents":2,"agiCents":3})", "duplicate field `agiCents`"},
      {R"({"totalTaxCents":1.5,"agiCents":2})",
       "invalid type for field `totalTaxCents`: expected an integer"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(prior_of(text), want);
  }
  // The wording for malformed JSON comes from the parser, so just the failure is checked here.
  EXPECT_FALSE(read_prior_year("{").has_value());

  // The percentage of last year's tax that has to be paid. The income limit is inclusive:
  // 15,000,000 cents still gives 100 and one cent more gives 110. Married filing separately has
  // half the limit, 7,500,000, while a joint return has the same limit as a single one.
  const std::tuple<FilingStatus, std::int64_t, int> rates[] = {
      {FilingStatus::Single, 15000000, 100},         {FilingStatus::Single, 15000001, 110},
      {FilingStatus::MarriedJoint, 15000001, 110},   {FilingStatus::HeadOfHousehold, 15000000, 100},
      {FilingStatus::MarriedSeparate, 7500000, 100}, {FilingStatus::MarriedSeparate, 7500001, 110},
  };
  for (const auto& [filing, agi, want] : rates) {
    SCOPED_TRACE(agi);
    EXPECT_EQ(safe_harbor_rate(filing, {0, agi}), want);
  }
}

std::string estimate_of(const Inputs& in) {
  const auto got = estimate(in);
  return got ? fin_core::json::write(to_json(*got)) : got.error();
}

TEST(Quarterly, EstimateWithoutWages) {
  Inputs in;
  // The profit so far becomes 600,000 × 366 / 61 = 3,600,000 for the year. Its tax is 508,663 +
  // 141,824 = 650,487, of which 90% is 585,438.3, rounded up to 585,439. A quarter of that, again
  // rounded up, is the first payment of 146,360.
  in.today = d(2028, 3, 1);  // 61 days of a leap year
  in.state = "TX";
  in.people = 1;
  in.profit_so_far = 600000;
  // No wages: nothing is withheld, and 90% of the year's federal tax is required.
  EXPECT_EQ(
      estimate_of(in),
      R"({"year":2028,"daysCounted":61,"profitSoFarCents":600000,"fromTransactions":{"profitCents":3600000,)"
      R"("seTaxCents":508663,"federalCents":141824,"stateCents":0,"totalCents":650487,"perQuarterCents":162622,)"
      R"("nextFederalCents":146360,"nextStateCents":0,"leftCents":585439,"householdFederalCents":650487,)"
      R"("requiredFederalCents":585439,"safeHarborUsed":false,"under1000":false},"fromPlan":null,"wagesCents":0,)"
      R"("nextDue":"2028-04-18","nextPayment":1,"paidFederalCents":0,"paidStateCents":0,"withheldFederalCents":0,)"
      R"("priorYear":null,"safeHarborRate":null,"stateIsEstimate":false})");

  // A loss: no tax, but the profit so far keeps its sign.
  in.profit_so_far = -50000;
  // The negative figure is reported as entered, while the taxed profit is held at 0, so a loss
  // produces neither a tax nor a negative payment.
  const auto loss = estimate(in);
  ASSERT_TRUE(loss);
  EXPECT_EQ(loss->profit_so_far_cents, -50000);
  EXPECT_EQ(loss->from_transactions.profit_cents, 0);
  EXPECT_EQ(loss->from_transactions.total_cents, 0);
  EXPECT_EQ(loss->from_transactions.next_federal_cents, 0);

  in.state = "zz";
  in.profit_so_far = 0;
  EXPECT_EQ(estimate_of(in), "unknown state zz");
  // The valid state is put back so that the amount is the sole fault in the input.
  in.state = "TX";
  in.profit_so_far = kMax;
  EXPECT_EQ(estimate_of(in), "That amount is too large.");
}

TEST(Quarterly, TheTaxYearSwitchesAfterItsJanuaryDate) {
  // Expected text: tax year, days counted, next due date, number of the payment. A due date still
  // counts as next on the day itself: 15 September gives payment 3, and the 16th moves on to
  // payment 4, due in January of the following year.
  const std::pair<Day, std::string_view> cases[] = {
      {d(2027, 1, 15), "2026 365 2027-01-15 4"}, {d(2027, 1, 16), "2027 16 2027-04-15 1"},
      {d(2026, 4, 16), "2026 106 2026-06-15 2"}, {d(2026, 9, 15), "2026 258 2026-09-15 3"},
      {d(2026, 9, 16), "2026 259 2027-01-15 4"},
  };
  Inputs in;
  in.state = "TX";
  in.people = 1;
  for (const auto& [today, want] : cases) {
    SCOPED_TRACE(want);
    in.today = today;
    const auto e = estimate(in);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::to_string(e->year) + " " + std::to_string(e->days_counted) + " " +
                  format_day(e->next_due) + " " + std::to_string(e->next_payment),
              want);
  }
}

// A single filer with a salary and a business, on the last day of the year: the profit so far is
// the year's.
struct WithWages : ::testing::Test {
  // Members are initialised in the order they are declared, so this one has to stay ahead of the
  // stream list, and the list ahead of the inputs that copy it.
  IncomeStream salary = [] {
    IncomeStream s = stream("Acme salary", 0, 10000000);
    s.contribution_cents = 500000;
    return s;
  }();
  std::vector<IncomeStream> streams{salary};
  // The streams are copied into the inputs. A test that changes the list afterwards has to assign
  // it again, or the estimate still sees the salary alone.
  Inputs in = [this] {
    Inputs i;
    i.today = d(2026, 12, 31);
    i.state = "TX";
    i.people = 1;
    i.streams = streams;
    i.profit_so_far = 1000000;
    return i;
  }();
};

TEST_F(WithWages, AStreamWithoutWithholdingLeavesTheWithheldAmountUnknown) {
  // The salary carries no withholding figure, so the check succeeds but names it as missing, and
  // the amount withheld becomes unknown instead of zero.
  const auto check = withholding::check(2026, streams, "single", "TX", {});
  ASSERT_TRUE(check);
  EXPECT_EQ(check->missing, std::vector<std::string>{"Acme salary"});
  in.withheld_by_check = withholding::withheld_federal(check);
  const auto e = estimate(in);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->withheld_federal_cents, std::nullopt);
  const TaxOnProfit& t = e->from_transactions;
  EXPECT_EQ(t.se_tax_cents, 141296);
  EXPECT_EQ(t.federal_cents, 163566);
  // The household's income tax of 1,370,566 is 1,207,000 on the salary plus the 163,566 that the
  // profit adds.
  EXPECT_EQ(t.household_federal_cents, 141296 + 1370566);
  // With the withholding unknown, nothing can be set against the whole household's tax, so the
  // requirement falls back to what the profit itself adds, 304,862 cents.
  EXPECT_EQ(t.required_federal_cents, 141296 + 163566);  // not the ninety-percent rule
  EXPECT_FALSE(t.safe_harbor_used || t.under_1000);
  EXPECT_EQ(e->next_payment, 4);
  EXPECT_EQ(t.next_federal_cents, t.required_federal_cents);  // the fourth covers the whole year
}

TEST_F(WithWages, WithholdingSafeHarbourAndSmallBalances) {
  // Ninety percent of the household's federal tax, rounded up, is 1,360,676 cents.
  struct Case {
    std::int64_t withheld;
    // Empty when there are no facts about last year; then the ninety-percent rule stands alone.
    std::optional<PriorYearTax> prior;
    std::int64_t paid_federal;
    std::string_view want;  // required, next, left, harbour used, under 1000
  };
  // The requirement is the smaller of the two yearly amounts less the withholding, not below zero:
  // 1,360,676 - 1,000,000 = 360,676. Payments made lower what is next and left, also not below
  // zero. Withholding that leaves 99,999 unpaid sets the small-balance flag, while 100,000 does
  // not; the requirement is 0 there too because the withholding already exceeds ninety percent.
  const Case cases[] = {
      {1000000, std::nullopt, 0, "360676 360676 360676 0 0"},
      {1000000, std::nullopt, 100000, "360676 260676 260676 0 0"},
      {1000000, std::nullopt, 500000, "360676 0 0 0 0"},
      // 110% of last year's 1,200,000 is 1,320,000, below the ninety-percent amount.
      {1000000, PriorYearTax{1200000, 15000001}, 0, "320000 320000 320000 1 0"},
      {1000000, PriorYearTax{1200000, 15000000}, 0, "200000 200000 200000 1 0"},
      {1000000, PriorYearTax{2000000, 15000000}, 0, "360676 360676 360676 0 0"},
      {1000000, PriorYearTax{-5, 1}, 0, "0 0 0 1 0"},  // a negative tax counts as none
      // A balance under 1,000 dollars needs no federal payments.
      {1511862 - 99999, std::nullopt, 0, "0 0 0 0 1"},
      {1511862 - 100000, std::nullopt, 0, "0 0 0 0 0"},
      {2000000, std::nullopt, 0, "0 0 0 0 1"},
  };
  // The inputs are reused from row to row, so every field that a row varies has to be set again
  // here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    in.withheld_by_check = c.withheld;
    in.prior = c.prior;
    in.paid_federal_cents = c.paid_federal;
    const auto e = estimate(in);
    ASSERT_TRUE(e);
    const TaxOnProfit& t = e->from_transactions;
    EXPECT_EQ(std::to_string(t.required_federal_cents) + " " +
                  std::to_string(t.next_federal_cents) + " " + std::to_string(t.left_cents) + " " +
                  std::to_string(t.safe_harbor_used) + " " + std::to_string(t.under_1000),
              c.want);
    EXPECT_EQ(e->safe_harbor_rate.has_value(), c.prior.has_value());
  }
}

TEST_F(WithWages, ThePlansBusinessBesideTheBooks) {
  IncomeStream shop = stream("Shop", 0, 4000000);
  shop.self_employed = true;
  streams.push_back(shop);
  // Copies the list again so that the business just added reaches the estimate.
  in.streams = streams;
  in.today = d(2026, 5, 1);  // the second payment is next
  in.paid_federal_cents = 10000;
  in.paid_state_cents = 7;
  in.withheld_by_check = std::nullopt;
  const auto e = estimate(in);
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->from_plan);
  EXPECT_EQ(e->from_plan->profit_cents, 4000000);
  EXPECT_EQ(e->next_payment, 2);
  // Both views are measured against the same payments. The books' 1,000,000 over 121 days is
  // scaled to 3,016,528 for the year, while the plan's 4,000,000 is already a yearly figure.
  for (const TaxOnProfit* t : {&e->from_transactions, &*e->from_plan}) {
    // Two quarters of the year's requirement are due by the second date. Adding 3 before dividing
    // by 4 rounds up to a whole cent, and the rounding comes before the payments are subtracted.
    EXPECT_EQ(t->next_federal_cents, (t->required_federal_cents * 2 + 3) / 4 - 10000);
    EXPECT_EQ(t->left_cents, t->required_federal_cents - 10000);
  }
  EXPECT_EQ(e->paid_state_cents, 7);
}

}  // namespace
}  // namespace fin_plan::quarterly
