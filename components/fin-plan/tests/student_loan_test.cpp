// The student-loan simulation: each repayment plan's payment, interest before repayment, the
// repayment assistance plan's help, the move to it from July 2028, payoff and forgiveness, and
// the schedule's JSON form.
#include "fin_plan/student_loan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fin_plan::student_loan {
namespace {

// The year argument is ignored, so each simulated year sees the same income and family. The lambda
// captures by copy because it outlives the call that built it. Left alone, the defaults give a
// one-person family with no dependants.
IncomeOf flat(std::int64_t income, std::int64_t family = 1, std::int64_t dependants = 0) {
  return [=](std::int32_t) { return BorrowerYear{income, family, dependants}; };
}

// Sets only the balance in cents, the yearly rate as a fraction (0.06 is 6%) and the plan. The
// other terms keep the defaults of LoanTerms, and a case that needs more changes its own copy
// afterwards.
LoanTerms loan(std::int64_t balance, double rate, RepaymentPlan plan) {
  LoanTerms t;
  t.balance = balance;
  t.rate = rate;
  t.plan = plan;
  return t;
}

// Joins simulation, conversion and writing, so one text comparison covers each year's row, the
// totals, the order of the keys and the nulls.
std::string schedule_json(const LoanTerms& t, std::int32_t first, std::int32_t last,
                          const IncomeOf& income) {
  return fin_core::json::write(to_json(simulate(t, first, last, income)));
}

TEST(RepaymentPlan, ReadsExactlyTheTenNames) {
  // The `{}` stands for the text that was refused; the loop over bad names fills it in before
  // comparing.
  const char* refusal =
      "unknown variant `{}`, expected one of `standard`, `tiered_standard`, `graduated`, "
      "`extended`, `ibr`, `ibr_old`, `paye`, `icr`, `rap`, `private`";
  for (const char* text : {"standard", "tiered_standard", "graduated", "extended", "ibr", "ibr_old",
                           "paye", "icr", "rap", "private"}) {
    const auto plan = plan_from_text(text);
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_TRUE(plan) << text;
    EXPECT_EQ(plan_text(*plan), text);
  }
  // Near misses: upper case, a hyphen for the underscore and a trailing space are each refused, so
  // the reader neither folds case nor trims.
  for (const std::string text : {"IBR", "ibr-old", "", "standard "}) {
    // A fresh copy for each name, since the replacement uses up the placeholder.
    std::string want = refusal;
    want.replace(want.find("{}"), 2, text);
    EXPECT_EQ(plan_from_text(text).error(), want);
  }
}

TEST(StudentLoan, WholeSchedules) {
  LoanTerms at_once = loan(1000000, 0.06, RepaymentPlan::Standard);
  // No months left makes the whole balance due. January adds 1,000,000 × 0.06 ÷ 12 = 5,000 of
  // interest and 1,000,000 is paid; February adds 25 on the 5,000 left, so 5,025 clears it and the
  // year's paid total is 1,005,025.
  at_once.months_left = 0;
  LoanTerms later = loan(1000000, 0.06, RepaymentPlan::Standard);
  // Two years without payments add 60,000 of interest each. The payment is then sized on 1,120,000
  // at 0.5% a month over 120 months, which gives 12,434.
  later.repay_from = 2028;
  LoanTerms pslf = loan(5000000, 0.06, RepaymentPlan::Ibr);
  pslf.pslf = true;
  // One payment short of 120. The January payment is still made: 5,000,000 + 25,000 interest −
  // 30,050 leaves 4,994,950, which is forgiven with a taxable amount of 0.
  pslf.pslf_done = 119;
  LoanTerms idr_end = loan(5000000, 0.06, RepaymentPlan::Ibr);
  // One payment short of the 240 at which this plan forgives. At an income of 3,000,000 the
  // payment is (3,000,000 − 2,394,000) × 10% ÷ 12 = 5,050, less than the 25,000 of interest, so
  // more than the starting balance is forgiven, and all of it is taxable.
  idr_end.idr_done = 239;
  const struct {
    const char* name;
    LoanTerms terms;
    std::int32_t first, last;
    IncomeOf income;
    const char* want;
  } cases[] = {
      // The balance as the payment: the first month leaves that month's interest, the second
      // clears it; the later year is listed with zeros.
      {"at once", at_once, 2026, 2027, flat(0),
       R"({"years":[{"year":2026,"paidCents":1005025,"interestCents":5025,"helpCents":0,"endBalanceCents":0,"forgivenCents":0,"taxableForgivenCents":0,"plan":"standard","monthlyCents":1000000},{"year":2027,"paidCents":0,"interestCents":0,"helpCents":0,"endBalanceCents":0,"forgivenCents":0,"taxableForgivenCents":0,"plan":"standard","monthlyCents":0}],"paidOffYear":2026,"forgivenYear":null,"forgivenBy":null,"forgivenCents":0,"taxableForgivenCents":0,"totalPaidCents":1005025,"totalInterestCents":5025,"firstMonthlyCents":1000000})"},
      // Interest accrues uncompounded until 2028; the payment is sized on principal and it.
      {"later start", later, 2026, 2028, flat(0),
       R"({"years":[{"year":2026,"paidCents":0,"interestCents":60000,"helpCents":0,"endBalanceCents":1060000,"forgivenCents":0,"taxableForgivenCents":0,"plan":"standard","monthlyCents":0},{"year":2027,"paidCents":0,"interestCents":60000,"helpCents":0,"endBalanceCents":1120000,"forgivenCents":0,"taxableForgivenCents":0,"plan":"standard","monthlyCents":0},{"year":2028,"paidCents":149208,"interestCents":60000,"helpCents":0,"endBalanceCents":1030788,"forgivenCents":0,"taxableForgivenCents":0,"plan":"standard","monthlyCents":12434}],"paidOffYear":null,"forgivenYear":null,"forgivenBy":null,"forgivenCents":0,"taxableForgivenCents":0,"totalPaidCents":149208,"totalInterestCents":180000,"firstMonthlyCents":12434})"},
      // 5,000,000 × 4 ÷ 1200 less 2 × 5,000: 6,666 a month; the interest it leaves is waived
      // and the principal still falls by up to 5,000 a month.
      {"rap", loan(2000000, 0.05, RepaymentPlan::Rap), 2026, 2026, flat(5000000, 4, 2),
       R"({"years":[{"year":2026,"paidCents":79992,"interestCents":98626,"helpCents":78634,"endBalanceCents":1940000,"forgivenCents":0,"taxableForgivenCents":0,"plan":"rap","monthlyCents":6666}],"paidOffYear":null,"forgivenYear":null,"forgivenBy":null,"forgivenCents":0,"taxableForgivenCents":0,"totalPaidCents":79992,"totalInterestCents":98626,"firstMonthlyCents":6666})"},
      {"pslf after 119", pslf, 2026, 2027, flat(6000000),
       R"({"years":[{"year":2026,"paidCents":30050,"interestCents":25000,"helpCents":0,"endBalanceCents":0,"forgivenCents":4994950,"taxableForgivenCents":0,"plan":"ibr","monthlyCents":30050},{"year":2027,"paidCents":0,"interestCents":0,"helpCents":0,"endBalanceCents":0,"forgivenCents":0,"taxableForgivenCents":0,"plan":"ibr","monthlyCents":0}],"paidOffYear":null,"forgivenYear":2026,"forgivenBy":"pslf","forgivenCents":4994950,"taxableForgivenCents":0,"totalPaidCents":30050,"totalInterestCents":25000,"firstMonthlyCents":30050})"},
      {"idr at 240", idr_end, 2026, 2026, flat(3000000),
       R"({"years":[{"year":2026,"paidCents":5050,"interestCents":25000,"helpCents":0,"endBalanceCents":0,"forgivenCents":5019950,"taxableForgivenCents":5019950,"plan":"ibr","monthlyCents":5050}],"paidOffYear":null,"forgivenYear":2026,"forgivenBy":"idr","forgivenCents":5019950,"taxableForgivenCents":5019950,"totalPaidCents":5050,"totalInterestCents":25000,"firstMonthlyCents":5050})"},
      {"no balance", loan(0, 0.05, RepaymentPlan::Icr), 2026, 2027, flat(0),
       R"({"years":[{"year":2026,"paidCents":0,"interestCents":0,"helpCents":0,"endBalanceCents":0,"forgivenCents":0,"taxableForgivenCents":0,"plan":"icr","monthlyCents":0},{"year":2027,"paidCents":0,"interestCents":0,"helpCents":0,"endBalanceCents":0,"forgivenCents":0,"taxableForgivenCents":0,"plan":"icr","monthlyCents":0}],"paidOffYear":null,"forgivenYear":null,"forgivenBy":null,"forgivenCents":0,"taxableForgivenCents":0,"totalPaidCents":0,"totalInterestCents":0,"firstMonthlyCents":0})"},
      {"first after last", loan(1000000, 0.05, RepaymentPlan::Standard), 2027, 2026, flat(0),
       R"({"years":[],"paidOffYear":null,"forgivenYear":null,"forgivenBy":null,"forgivenCents":0,"taxableForgivenCents":0,"totalPaidCents":0,"totalInterestCents":0,"firstMonthlyCents":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(schedule_json(c.terms, c.first, c.last, c.income), c.want);
  }
}

TEST(StudentLoan, FirstPaymentByPlan) {
  LoanTerms tiered_term = loan(3000000, 0.05, RepaymentPlan::TieredStandard);
  // A given term takes precedence over the one the balance would select: 3,000,000 at 5% over 60
  // months is 56,614. The other tiered case leaves the term unset, and its 10,000,000 balance is
  // spread over 300 months.
  tiered_term.months_left = 60;
  LoanTerms given = loan(3000000, 0.05, RepaymentPlan::Private);
  given.payment = 45000;
  // Copied after the payment is set, so the two cases differ in that field alone.
  LoanTerms no_payment = given;
  no_payment.payment = 0;  // not above 0: amortised over 120 months
  // The IBR rate and threshold don't fit all the income-driven rows. Old IBR takes 15%, here
  // 45,075, and is cut to the 10-year 31,820. ICR takes 20% above the poverty line itself:
  // (6,000,000 − 2,164,000) × 20% ÷ 12 = 63,933, with no 10-year cap. RAP takes a percentage of
  // the whole income, 6,000,000 × 5 ÷ 1200 = 25,000, less 5,000 a dependant, and never goes below
  // 1,000 in these rows. A negative rate counts as none: 3,000,000 ÷ 300 = 10,000.
  const struct {
    const char* name;
    LoanTerms terms;
    IncomeOf income;
    std::int64_t first_monthly;
  } cases[] = {
      // Income-driven: 10% of income above 150% of the poverty line (1,028,000 + 568,000 × n),
      // unless the 10-year payment is lower.
      {"ibr", loan(10000000, 0.0652, RepaymentPlan::Ibr), flat(6000000), 30050},
      {"ibr capped", loan(1000000, 0.05, RepaymentPlan::Ibr), flat(6000000), 10607},
      {"old ibr capped", loan(3000000, 0.05, RepaymentPlan::IbrOld), flat(6000000), 31820},
      {"icr", loan(3000000, 0.05, RepaymentPlan::Icr), flat(6000000, 2), 63933},
      {"rap floor", loan(2000000, 0.05, RepaymentPlan::Rap), flat(1000000, 1, 0), 1000},
      {"rap dependants", loan(2000000, 0.05, RepaymentPlan::Rap), flat(2000001, 3, 1), 1000},
      {"rap tier", loan(2000000, 0.05, RepaymentPlan::Rap), flat(6000000), 25000},
      // Fixed plans.
      {"private over 120", loan(3000000, 0.05, RepaymentPlan::Private), flat(0), 31820},
      {"payment given", given, flat(0), 45000},
      {"payment 0", no_payment, flat(0), 31820},
      {"tiered by balance", loan(10000000, 0.05, RepaymentPlan::TieredStandard), flat(0), 58459},
      {"tiered term given", tiered_term, flat(0), 56614},
      {"extended", loan(3000000, 0.05, RepaymentPlan::Extended), flat(0), 17538},
      {"extended at no interest", loan(3000000, -0.05, RepaymentPlan::Extended), flat(0), 10000},
      {"graduated", loan(3000000, 0.05, RepaymentPlan::Graduated), flat(0), 24262},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One year is enough, as the first monthly amount is fixed when repayment begins.
    EXPECT_EQ(simulate(c.terms, 2026, 2026, c.income).first_monthly_cents, c.first_monthly);
  }
}

// Each entry is the payment in force at the end of that year, so a change during a year shows only
// the later amount. It is not cut down to a smaller final payment.
std::vector<std::int64_t> monthly_by_year(const LoanSchedule& s) {
  std::vector<std::int64_t> out;
  for (const LoanYear& y : s.years) out.push_back(y.monthly_cents);
  return out;
}

TEST(StudentLoan, OverTheYears) {
  // The graduated payment rises 15% every 24 months and clears the balance in 120.
  const LoanSchedule graduated =
      simulate(loan(1000000, 0.05, RepaymentPlan::Graduated), 2026, 2036, flat(0));
  // Repayment starts in January, so each 24-month step spans two calendar years. Steps grow from
  // the unrounded amount: 10,695 × 1.15 is 12,299.25, yet the fourth step is 12,300.
  EXPECT_EQ(monthly_by_year(graduated),
            (std::vector<std::int64_t>{8087, 8087, 9300, 9300, 10695, 10695, 12300, 12300, 14145,
                                       14145, 0}));
  // The 120th payment falls in December 2035, which is why 2036 is listed with a payment of 0.
  EXPECT_EQ(graduated.paid_off_year, 2035);

  // Paid off in the third year: later years are zeros, nothing forgiven.
  LoanTerms fixed = loan(3000000, 0.05, RepaymentPlan::Standard);
  // A stated payment replaces the computed one of 31,820, which shortens the loan from ten years
  // to under three.
  fixed.payment = 100000;
  const LoanSchedule paid = simulate(fixed, 2026, 2030, flat(0));
  EXPECT_EQ(paid.paid_off_year, 2028);
  EXPECT_EQ(paid.forgiven_year, std::nullopt);
  EXPECT_EQ(paid.forgiven_by, std::nullopt);
  // Eight full payments of 100,000 and a last one of 11,446: the final payment is limited to what
  // is owed.
  EXPECT_EQ(paid.years[2].paid_cents, 811446);
  // Comparing the whole row also shows that a finished loan keeps its plan name.
  EXPECT_EQ(paid.years[3], (LoanYear{2029, 0, 0, 0, 0, 0, 0, RepaymentPlan::Standard, 0}));

  // PAYE moves to RAP in July 2028: the year ends under it, and RAP's 360 payments apply to
  // the count so far (242 by the end of 2028, past PAYE's 240).
  LoanTerms paye = loan(5000000, 0.06, RepaymentPlan::Paye);
  // Six PAYE payments bring the count to 236 by the end of June. The 240th would come in October,
  // so forgiveness that year would mean PAYE's limit was still being applied after the move.
  paye.idr_done = 230;
  const LoanSchedule moved = simulate(paye, 2028, 2028, flat(6000000));
  EXPECT_EQ(moved.years[0].plan, RepaymentPlan::Rap);
  EXPECT_EQ(moved.years[0].monthly_cents, 25000);
  // The first monthly amount stays the PAYE one, although the year's row already shows RAP's.
  EXPECT_EQ(moved.first_monthly_cents, 30050);
  EXPECT_EQ(moved.forgiven_year, std::nullopt);
  // Pins the month of the move: January to June at the old payment, July to December at the new
  // one, 330,300 together.
  EXPECT_EQ(moved.years[0].paid_cents, 6 * 30050 + 6 * 25000);

  // PSLF counts only while the borrower is in qualifying work.
  LoanTerms until = loan(5000000, 0.06, RepaymentPlan::Ibr);
  until.pslf = true;
  until.pslf_done = 119;
  // The qualifying work ends before the simulation starts, so the first payment of 2026 does not
  // become the 120th. The same loan without this limit is forgiven in 2026 in the whole-schedule
  // case.
  until.pslf_until = 2025;
  EXPECT_EQ(simulate(until, 2026, 2026, flat(6000000)).forgiven_year, std::nullopt);

  // The income is asked for once a year, in order, until the loan is done.
  std::vector<std::int32_t> asked;
  LoanTerms quick = loan(100000, 0.05, RepaymentPlan::Standard);
  // January leaves about 40,417 and February clears it, so the loan ends well inside the five-year
  // range.
  quick.payment = 60000;
  // The schedule is dropped because only the calls to the income function matter here. Default
  // borrower data will do, as the payment is given.
  simulate(quick, 2026, 2030, [&](std::int32_t year) {
    asked.push_back(year);
    return BorrowerYear{};
  });
  // Looking up the whole range in advance would record five years instead of one.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{2026}));
}

}  // namespace
}  // namespace fin_plan::student_loan
