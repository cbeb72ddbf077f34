// student_loan_view.cpp: see student_loan_view.hpp.
#include "fin_app/goals/student_loan_view.hpp"

#include <cmath>

#include "fin_app/app.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/student_loan_flows.hpp"
#include "fin_app/goals/student_loans.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"

namespace fin_app::student_loans {

namespace {

namespace sl = fin_plan::student_loan;
namespace pj = fin_plan::projection;
using fin_core::json::OrderedJson;

// Also the order in which the plans appear in the comparison. plan_of must know every name here,
// since views uses its result without testing it.
constexpr std::array<std::string_view, 10> kPlanNames{
    "standard", "tiered_standard", "graduated", "extended", "ibr", "ibr_old", "paye", "icr",
    "rap",      "private"};

template <class T>
OrderedJson or_null(const std::optional<T>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// The terms come in separately from the loan so that views can try other plans on it; the loan
// itself supplies only the borrower. Income is looked up year by year as the simulation asks for
// it.
sl::LoanSchedule run(const household::Household& h, const StudentLoanRow& loan,
                     const sl::LoanTerms& terms, std::span<const pj::IncomeStream> streams,
                     std::int32_t first, std::int32_t last) {
  const std::size_t borrower = static_cast<std::size_t>(loan.person);
  return sl::simulate(terms, first, last,
                      [&](std::int32_t year) { return income_for(h, borrower, streams, year); });
}

}  // namespace

OrderedJson to_json(const PlanOption& o) {
  OrderedJson out = OrderedJson::object();
  out["plan"] = o.plan;
  out["firstMonthlyCents"] = o.first_monthly_cents;
  out["totalPaidCents"] = o.total_paid_cents;
  out["paidOffYear"] = or_null(o.paid_off_year);
  out["forgivenYear"] = or_null(o.forgiven_year);
  out["forgivenBy"] = or_null(o.forgiven_by);
  out["forgivenCents"] = o.forgiven_cents;
  out["taxableForgivenCents"] = o.taxable_forgiven_cents;
  out["costCents"] = o.cost_cents;
  return out;
}

OrderedJson to_json(const LoanView& v) {
  OrderedJson compare = OrderedJson::array();
  for (const PlanOption& o : v.compare) compare.push_back(to_json(o));
  OrderedJson out = OrderedJson::object();
  out["id"] = v.id;
  out["name"] = v.name;
  out["plan"] = v.plan;
  out["schedule"] = sl::to_json(v.schedule);
  out["compare"] = std::move(compare);
  out["taxEstimateCents"] = v.tax_estimate_cents;
  return out;
}

OrderedJson to_json(const LoanCandidate& c) {
  OrderedJson out = OrderedJson::object();
  out["name"] = c.name;
  out["balanceCents"] = c.balance_cents;
  out["rateBp"] = or_null(c.rate_bp);
  out["paymentCents"] = or_null(c.payment_cents);
  out["monthsLeft"] = or_null(c.months_left);
  return out;
}

// A flat 27% of the taxable amount, rounded to the nearest cent: 10,001 cents gives 2,700.27, so
// 2,700.
std::int64_t tax_estimate(std::int64_t taxable) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(taxable) * 0.27));
}

// The cost adds the estimated tax on forgiven debt to what is paid, so a plan that ends in
// forgiveness compares fairly with one that pays in full. Paying 3,000,000 cents with 1,000,000 of
// taxable forgiveness costs 3,270,000.
PlanOption option_of(std::string_view plan, const sl::LoanSchedule& s) {
  PlanOption o;
  o.plan = std::string(plan);
  o.first_monthly_cents = s.first_monthly_cents;
  o.total_paid_cents = s.total_paid_cents;
  o.paid_off_year = s.paid_off_year;
  o.forgiven_year = s.forgiven_year;
  o.forgiven_by = s.forgiven_by;
  o.forgiven_cents = s.forgiven_cents;
  o.taxable_forgiven_cents = s.taxable_forgiven_cents;
  // The sum is made in 128 bits and then cut to the 64-bit maximum, because two large amounts
  // could overflow before they were compared.
  const __int128 cost = __int128{s.total_paid_cents} + tax_estimate(s.taxable_forgiven_cents);
  o.cost_cents = static_cast<std::int64_t>(std::min<__int128>(cost, INT64_MAX));
  return o;
}

// Returns one schedule for each loan, in the household's order. The views function pairs loans and
// schedules by position, so none may be skipped.
std::vector<sl::LoanSchedule> schedules(const household::Household& h,
                                        std::span<const pj::IncomeStream> streams,
                                        std::int32_t first, std::int32_t last) {
  std::vector<sl::LoanSchedule> out;
  out.reserve(h.studentLoans.size());
  for (const StudentLoanRow& loan : h.studentLoans)
    out.push_back(run(h, loan, loan.to_engine(), streams, first, last));
  return out;
}

std::vector<LoanView> views(const household::Household& h,
                            std::span<const pj::IncomeStream> all_streams, std::int32_t this_year) {
  const std::int32_t first = this_year;
  // Loans are followed up to 40 years ahead; for 2025 the last year is 2065.
  const std::int32_t last = this_year + 40;
  std::vector<pj::IncomeStream> streams;
  // Income that comes from forgiven loans is left out. Such a stream is itself a result of a
  // loan's schedule, and counting it would let forgiveness raise the income that the payments are
  // worked out from. The match is on the end of the name, so renaming those streams would bring
  // them back in.
  for (const pj::IncomeStream& s : all_streams)
    if (!std::string_view(s.name).ends_with("forgiven (taxable)")) streams.push_back(s);
  const auto own = schedules(h, streams, first, last);
  std::vector<LoanView> out;
  out.reserve(h.studentLoans.size());
  for (std::size_t i = 0; i < h.studentLoans.size(); ++i) {
    const StudentLoanRow& loan = h.studentLoans[i];
    LoanView view;
    view.id = loan.id;
    view.name = loan.name;
    view.plan = loan.plan;
    view.schedule = own[i];
    view.tax_estimate_cents = tax_estimate(own[i].taxable_forgiven_cents);
    for (const std::string_view name : kPlanNames) {
      // The private plan is compared only for a loan that is already private. A private loan is
      // still compared with all the other plans.
      if (name == "private" && loan.plan != "private") continue;
      sl::LoanTerms terms = loan.to_engine();
      terms.plan = *plan_of(name);
      // The payment and months left describe the loan under its present plan. They are cleared for
      // every other plan, so that its figures don't rest on the present plan's terms, and kept for
      // the loan's own plan, so that its row agrees with the schedule above.
      if (name != loan.plan) {
        terms.payment.reset();
        terms.months_left.reset();
      }
      view.compare.push_back(option_of(name, run(h, loan, terms, streams, first, last)));
    }
    out.push_back(std::move(view));
  }
  return out;
}

// Suggests debts that look like student loans but aren't linked to a loan row yet. Only the
// balance is certain to be filled in; the other terms depend on a matching debt.
std::vector<LoanCandidate> candidates(const household::Household& h, const debts::DebtPlan& plan,
                                      std::span<const balance::SheetLine> lines) {
  std::vector<LoanCandidate> out;
  for (const balance::SheetLine& line : lines) {
    // Either the exact kind or "student" anywhere in the name is enough, and case is ignored only
    // for the name.
    const bool student = line.kind == "Student loan" || fin_core::text::ascii_lower(line.name).find(
                                                            "student") != std::string::npos;
    if (!student) continue;
    // The link is the exact account name, so a loan whose account text differs even in case
    // doesn't count as linked.
    const bool linked =
        std::any_of(h.studentLoans.begin(), h.studentLoans.end(),
                    [&](const StudentLoanRow& l) { return l.account == line.name; });
    if (linked) continue;
    LoanCandidate c;
    c.name = line.name;
    c.balance_cents = line.cents;
    // A debt without terms is passed over, which leaves the rate, payment and months unset instead
    // of showing figures nobody entered.
    const auto row = std::find_if(plan.debts.begin(), plan.debts.end(), [&](const auto& d) {
      return d.name == line.name && d.has_terms;
    });
    if (row != plan.debts.end()) {
      c.rate_bp = row->apr_bp;
      // A minimum of 0 is treated as unknown and left unset.
      if (row->min_cents > 0) c.payment_cents = row->min_cents;
      c.months_left = row->term_months;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Both this and the candidates start from the active plan's household, so switching plans can
// change the loans they show.
Result<std::vector<LoanView>> student_loans_view(const App& app) {
  const Day today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(const auto h, household::of_plan(app, plan));
  // The streams come from the same input the plan is built from. A household that can't produce
  // that input gives an error here, not an empty list.
  auto input = h.plan_input(today);
  if (!input) return fail(input.error());
  return views(h, input->streams, fin_core::day::year_of(today));
}

Result<std::vector<LoanCandidate>> student_loan_candidates(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(const auto h, household::of_plan(app, plan));
  MARLOW_ASSIGN_OR_RETURN(const auto debts, debts::debt_plan(app, 0));
  MARLOW_ASSIGN_OR_RETURN(const auto sheet, balance::balance_sheet(app));
  // Only the debt side of the balance sheet is searched, so an asset with "student" in its name is
  // never suggested.
  return candidates(h, debts, sheet.debts);
}

}  // namespace fin_app::student_loans
