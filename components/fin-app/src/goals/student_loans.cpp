// student_loans.cpp: the household's student-loan rows.
#include "fin_app/goals/student_loans.hpp"

#include <array>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_app::student_loans {

namespace sl = fin_plan::student_loan;

// Checks a student-loan row, turns it into loan engine terms, reads and writes it as JSON, and
// works out what the loans add to a household plan. Plan names stay as text in the row and are
// looked up here, both to reject an unknown name in the check and to pick the engine's repayment
// plan. For a projection, each loan is simulated year by year, with the engine asking back for the
// borrower's income and family size in a given year. The resulting payments become dated costs,
// and taxable forgiveness becomes a one-year income stream with a matching cost.
std::optional<sl::RepaymentPlan> plan_of(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, sl::RepaymentPlan>, 10> kPlans{{
      {"standard", sl::RepaymentPlan::Standard},
      {"tiered_standard", sl::RepaymentPlan::TieredStandard},
      {"graduated", sl::RepaymentPlan::Graduated},
      {"extended", sl::RepaymentPlan::Extended},
      {"ibr", sl::RepaymentPlan::Ibr},
      {"ibr_old", sl::RepaymentPlan::IbrOld},
      {"paye", sl::RepaymentPlan::Paye},
      {"icr", sl::RepaymentPlan::Icr},
      {"rap", sl::RepaymentPlan::Rap},
      {"private", sl::RepaymentPlan::Private},
  }};
  for (const auto& [text, plan] : kPlans)
    if (text == name) return plan;
  return std::nullopt;
}

// Returns the message for the first rule that fails, or nullopt when the row passes, so the order
// of the tests decides which message is shown. A blank name is replaced by a general label, so the
// sentence still has a subject.
std::optional<std::string> StudentLoanRow::check(std::size_t people,
                                                 fin_core::day::Day today) const {
  std::string label = fin_core::text::trim(name);
  if (label.empty()) label = "A student loan";
  const auto said = [&](std::string_view rule) { return label + std::string(rule); };
  // The floor of 1 lets person 0 pass even when the household lists nobody yet.
  if (person >= std::max<std::size_t>(people, 1)) return said(": choose whose loan it is.");
  if (balanceCents < 0 || extraCents < 0 || (paymentCents && *paymentCents < 0))
    return said(": amounts cannot be negative.");
  if (rateBp && (*rateBp < 0 || *rateBp > 3000))
    return said(": the rate should be from 0% to 30%.");
  if (!plan_of(plan)) return said(": choose a repayment plan from the list.");
  if (monthsLeft && (*monthsLeft < 1 || *monthsLeft > 600))
    return said(": months left should be from 1 to 600.");
  if (pslfDone > 120 || idrDone > 360)
    return said(": payments made so far should be at most 120 for PSLF and 360 otherwise.");
  const std::int64_t year = fin_core::day::year_of(today);
  // An absent year passes. With today in 2030, the accepted years run from 1980 to 2060, both ends
  // included.
  const auto near = [&](const std::optional<std::int32_t>& y) {
    return !y || (*y >= year - 50 && *y <= year + 30);
  };
  if (!near(repayFrom) || !near(pslfUntil))
    return said(fmt::format(": pick a year near now, like {}.", year + 2));
  return std::nullopt;
}

// Does not call check itself, so values are only converted: 652 basis points become 0.0652, which
// is also the rate used when none is given. An unknown plan name falls back to Standard.
sl::LoanTerms StudentLoanRow::to_engine() const {
  sl::LoanTerms t;
  t.balance = balanceCents;
  t.rate = rateBp ? *rateBp / 10000.0 : 0.0652;
  t.payment = paymentCents;
  // The clamp comes before the cast so that a count above INT32_MAX cannot turn into a negative
  // number of months.
  if (monthsLeft)
    t.months_left = static_cast<std::int32_t>(std::min<std::uint32_t>(*monthsLeft, INT32_MAX));
  t.repay_from = repayFrom;
  t.extra = extraCents;
  t.pslf = pslf;
  t.pslf_until = pslfUntil;
  t.pslf_done = pslfDone;
  t.idr_done = idrDone;
  t.plan = plan_of(plan).value_or(sl::RepaymentPlan::Standard);
  return t;
}

}  // namespace fin_app::student_loans

namespace fin_core::json::rows {

using fin_app::student_loans::StudentLoanRow;

const Table<StudentLoanRow>& RowTable<StudentLoanRow>::get() {
  using R = StudentLoanRow;
  static const Table<R> table{"StudentLoanRow",
                              {
                                  member("id", &R::id, false, Write::NonEmpty),
                                  member("name", &R::name, true),
                                  member("person", &R::person, false),
                                  member("balanceCents", &R::balanceCents, true),
                                  member("rateBp", &R::rateBp, false, Write::Present),
                                  member("plan", &R::plan, false),
                                  member("paymentCents", &R::paymentCents, false, Write::Present),
                                  member("monthsLeft", &R::monthsLeft, false, Write::Present),
                                  member("repayFrom", &R::repayFrom, false, Write::Present),
                                  member("pslf", &R::pslf, false, Write::True),
                                  member("pslfUntil", &R::pslfUntil, false, Write::Present),
                                  member("pslfDone", &R::pslfDone, false),
                                  member("idrDone", &R::idrDone, false),
                                  member("extraCents", &R::extraCents, false),
                                  member("inSpending", &R::inSpending, false, Write::True),
                                  member("account", &R::account, false, Write::Present),
                              }};
  return table;
}

}  // namespace fin_core::json::rows

// ---- What the loans bring into a plan ----

#include "fin_app/goals/student_loan_flows.hpp"
#include "fin_app/household/household.hpp"

namespace fin_app::student_loans {

namespace pj = fin_plan::projection;

// Gives the engine one year's income and family size for a borrower. Joint filers pool the streams
// of all owners; under any other filing only the borrower's own streams count. Sums use 128 bits
// and are capped when narrowed to 64.
sl::BorrowerYear income_for(const household::Household& h, std::size_t borrower,
                            std::span<const pj::IncomeStream> streams, std::int32_t year) {
  const bool joint = h.filing == "married_joint";
  __int128 income = 0;
  for (const pj::IncomeStream& s : streams) {
    if (s.first_year > year || s.last_year < year) continue;
    if (!joint && s.owner != borrower) continue;
    const __int128 net = __int128{s.amount} - s.contribution - s.hsa;
    // A stream whose contributions exceed its pay counts as zero, so it cannot pull down the
    // income from other streams.
    if (net > 0) income += net;
  }
  std::int64_t dependants = 0;
  for (const household::ChildRow& c : h.children) {
    const std::int64_t born = c.birth_year();
    if (born > year) continue;
    // A child marked dependent counts at any age from the birth year on. Others count through the
    // year they turn 18: born in 2012, counted from 2012 to 2030.
    if (c.relationship == std::optional<std::string>("dependent") || year - born <= 18)
      ++dependants;
  }
  sl::BorrowerYear out;
  out.income_cents = static_cast<std::int64_t>(std::min<__int128>(income, INT64_MAX));
  const bool couple = joint || h.filing == "married_separate";
  out.dependants = dependants;
  // Married people filing separately still count as a couple here, although their incomes are kept
  // apart above. A couple with two people listed and two dependants gives 4.
  out.family_size =
      dependants +
      (couple ? static_cast<std::int64_t>(std::min<std::size_t>(h.people.size(), 2)) : 1);
  return out;
}

PlanFlows plan_flows(const household::Household& h, std::span<const pj::IncomeStream> streams,
                     std::int32_t first_year, std::int32_t last_year) {
  PlanFlows out;
  for (const StudentLoanRow& loan : h.studentLoans) {
    const std::size_t borrower = static_cast<std::size_t>(loan.person);
    const sl::LoanSchedule schedule =
        sl::simulate(loan.to_engine(), first_year, last_year,
                     [&](std::int32_t year) { return income_for(h, borrower, streams, year); });
    __int128 offset = 0;
    // When the payment is already part of household spending, a year's worth is taken off again to
    // avoid charging it twice. At 30000 cents a month the offset is -360000: a year paying 360000
    // adds no cost, and one paying 150000 adds -210000, which gives back the unused part.
    if (loan.inSpending)
      offset = -__int128{12} * loan.paymentCents.value_or(schedule.first_monthly_cents);
    // The forgiveness stream needs an owner index within the people list, so an index past the end
    // is pulled back to the last person.
    const std::size_t owner =
        h.people.empty() ? 0 : std::min<std::size_t>(borrower, h.people.size() - 1);
    for (const sl::LoanYear& y : schedule.years) {
      const __int128 cost = __int128{y.paid_cents} + offset;
      if (cost != 0)
        out.costs.push_back(pj::OneTimeCost{
            static_cast<std::int64_t>(std::clamp<__int128>(cost, INT64_MIN, INT64_MAX)), y.year});
      if (y.taxable_forgiven_cents > 0) {
        pj::IncomeStream s;
        s.name = fmt::format("{} forgiven (taxable)", fin_core::text::trim(loan.name));
        s.owner = owner;
        s.amount = y.taxable_forgiven_cents;
        s.first_year = s.last_year = y.year;
        s.not_earned = true;
        out.streams.push_back(std::move(s));
        // This cost cancels the forgiven amount as cash, since the borrower never receives it,
        // while the stream still presents it as income for that year. The new stream goes only
        // into the result, so it does not change the income used to simulate other loans.
        out.costs.push_back(pj::OneTimeCost{y.taxable_forgiven_cents, y.year});
      }
    }
  }
  return out;
}

}  // namespace fin_app::student_loans
