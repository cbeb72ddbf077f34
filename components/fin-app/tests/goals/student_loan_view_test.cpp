// Student loans: the row's rate check, every repayment plan compared for each loan, the tax on a
// taxable forgiveness, and the debts of the books offered as loans.
#include "fin_app/goals/student_loan_view.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/student_loans.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app::testing {
namespace {

using household::Household;
using student_loans::StudentLoanRow;

// A loan of 3,000,000 cents that passes the row check, with no rate and no linked account; tests
// fill those in when they need them.
StudentLoanRow loan(std::string name, std::string plan) {
  StudentLoanRow row;
  row.name = std::move(name);
  row.balanceCents = 3'000'000;
  row.plan = std::move(plan);
  row.paymentCents = 40'000;
  row.monthsLeft = 100;
  return row;
}

TEST(StudentLoanRows, RateFromZeroToThirtyPercent) {
  // Rates are in basis points, so 3,000 is 30%, and both ends are allowed. A loan without a rate
  // passes too.
  const std::pair<std::optional<std::int32_t>, const char*> cases[] = {
      {std::nullopt, ""},
      {0, ""},
      {3'000, ""},
      {3'001, "L: the rate should be from 0% to 30%."},
      {-1, "L: the rate should be from 0% to 30%."}};
  for (const auto& [rate, want] : cases) {
    StudentLoanRow row = loan("L", "standard");
    row.rateBp = rate;
    // check returns a message only when something is wrong, so an empty text here means the row
    // was accepted.
    EXPECT_EQ(row.check(1, day("2026-03-15")).value_or(""), want);
  }
}

TEST(StudentLoanView, EveryPlanComparedAndTheOwnKeepsItsPayment) {
  Household h;
  h.studentLoans = {loan("Grad school", "ibr"), loan("Bank", "private")};
  const auto views = student_loans::views(h, {}, 2026);
  ASSERT_EQ(views.size(), 2u);
  // The nine plans are compared for both loans. "private" is added at the end only for the loan
  // that is on it, hence ten.
  EXPECT_EQ(views[0].compare.size(), 9u);
  EXPECT_EQ(views[1].compare.size(), 10u);
  EXPECT_EQ(views[1].compare.back().plan, "private");
  // The loan's own plan keeps its payment and months; the others are worked out.
  const auto& own = views[1].compare.back();
  EXPECT_EQ(own.first_monthly_cents, views[1].schedule.first_monthly_cents);
  EXPECT_EQ(own.first_monthly_cents, 40'000);
  // 40,000 was entered for the loan's own plan and must not leak into the others.
  EXPECT_NE(views[1].compare.front().first_monthly_cents, 40'000);
  EXPECT_EQ(views[0].schedule.years.size(), 41u);
  // The cost of a plan is what is paid plus the estimated tax on what is forgiven, so a plan with
  // low payments does not look cheaper than it is.
  for (const auto& o : views[0].compare)
    EXPECT_EQ(o.cost_cents,
              o.total_paid_cents + student_loans::tax_estimate(o.taxable_forgiven_cents))
        << o.plan;
}

TEST(StudentLoanView, TaxOnForgivenessIsAFlat27Percent) {
  EXPECT_EQ(student_loans::tax_estimate(1'000'000), 270'000);
  EXPECT_EQ(student_loans::tax_estimate(50), 14);  // 13.5 rounds away from zero
  EXPECT_EQ(student_loans::tax_estimate(0), 0);
}

class StudentLoanCandidatesTest : public AppTest {};

TEST_F(StudentLoanCandidatesTest, StudentDebtsNotYetLinked) {
  using add_accounts::NewDebt;
  // Only the first debt gives a number of months, which is what a payment can be worked out from.
  ASSERT_TRUE(debts::add_debt(*app, NewDebt{"Federal", "Student loan", 2'000'000, 550, 0, 120}));
  ASSERT_TRUE(debts::add_debt(*app, NewDebt{"Linked", "Student loan", 1'000'000, 0, 0, {}}));
  ASSERT_TRUE(debts::add_debt(*app, NewDebt{"My STUDENT card", "Credit card", 500, 0, 0, {}}));
  ASSERT_TRUE(debts::add_debt(*app, NewDebt{"Car", "Auto loan", 900'000, 0, 0, {}}));
  Household h = Household::sample();
  h.studentLoans = {loan("Old", "standard")};
  // The link is the account's name. It leaves the debt "Linked" out of the candidates, although
  // its kind is Student loan.
  h.studentLoans[0].account = "Linked";
  ASSERT_TRUE(household::save(*app, h));

  const auto found = student_loans::student_loan_candidates(*app);
  ASSERT_TRUE(found) << found.error().text();
  std::string shown;
  for (const auto& c : *found) shown += fin_core::json::write(student_loans::to_json(c)) + "\n";
  // The card qualifies through its name, in any case, while the car loan matches neither way. For
  // Federal, 2,000,000 at 5.5% over 120 months comes to about 21,705.3 cents a month, shown as
  // 21706. Without a term both payment and months are null.
  EXPECT_EQ(shown, R"({"name":"Federal","balanceCents":2000000,"rateBp":550,"paymentCents":21706,)"
                   R"("monthsLeft":120})"
                   "\n"
                   R"({"name":"My STUDENT card","balanceCents":500,"rateBp":0,"paymentCents":null,)"
                   R"("monthsLeft":null})"
                   "\n");

  const auto views = student_loans::student_loans_view(*app);
  ASSERT_TRUE(views) << views.error().text();
  // The view covers the loans saved in the household, not the debts that are merely on offer.
  ASSERT_EQ(views->size(), 1u);
  EXPECT_EQ((*views)[0].name, "Old");
}

}  // namespace
}  // namespace fin_app::testing
