// student_loan.cpp: the repayment plans' payments, the month loop with its counting and
// forgiveness, and the schedule's JSON form.
#include "fin_plan/student_loan.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "fin_plan/tax/brackets.hpp"
#include "json_numbers.hpp"
#include "variant_text.hpp"
#include "wide.hpp"

namespace fin_plan::student_loan {

using fin_core::json::OrderedJson;
using tax::round_cents;

namespace {

// Simulates a student loan month by month and reports one row per calendar year. simulate takes
// each year's income from income_of, turns it into plan figures with year_figures, asks scheduled
// for the payment, and splits that between interest and principal while counting towards
// forgiveness. Payments that do not follow income are set once by fix_payments when repayment
// begins. Money is in cents, kept as doubles during the month loop and rounded into the rows. This
// table must stay in the order of the enumerators, because plan_text indexes it by their value.
constexpr std::array<std::pair<RepaymentPlan, std::string_view>, 10> kPlans{{
    {RepaymentPlan::Standard, "standard"},
    {RepaymentPlan::TieredStandard, "tiered_standard"},
    {RepaymentPlan::Graduated, "graduated"},
    {RepaymentPlan::Extended, "extended"},
    {RepaymentPlan::Ibr, "ibr"},
    {RepaymentPlan::IbrOld, "ibr_old"},
    {RepaymentPlan::Paye, "paye"},
    {RepaymentPlan::Icr, "icr"},
    {RepaymentPlan::Rap, "rap"},
    {RepaymentPlan::Private, "private"},
}};

// Below this rate the level-payment formula nears 0 / 0, so the balance is split evenly instead.
constexpr double kZeroMonthlyRate = 1e-12;
constexpr std::uint32_t kPslfPayments = 120;
// In cents: the lowest monthly payment is $10, and the principal help below reaches up to $50.
constexpr double kRapFloor = 1000;
constexpr double kRapMatch = 5000;
constexpr std::int32_t kRapYear = 2028;  // PAYE and ICR move to it from July
constexpr unsigned kRapMonth = 7;

// Decides which months count towards income-driven forgiveness. A new income-driven plan has to be
// listed here and, unless 360 payments suit it, in forgiveness_after.
bool income_driven(RepaymentPlan plan) {
  switch (plan) {
    case RepaymentPlan::Ibr:
    case RepaymentPlan::IbrOld:
    case RepaymentPlan::Paye:
    case RepaymentPlan::Icr:
    case RepaymentPlan::Rap:
      return true;
    default:
      return false;
  }
}

// Income-driven payments after which the rest is forgiven.
std::uint32_t forgiveness_after(RepaymentPlan plan) {
  switch (plan) {
    case RepaymentPlan::Ibr:
    case RepaymentPlan::Paye:
      return 240;
    case RepaymentPlan::IbrOld:
    case RepaymentPlan::Icr:
      return 300;
    // Serves the repayment assistance plan. Fixed plans would land here too, but simulate tests
    // income_driven first.
    default:
      return 360;
  }
}

// The tiered standard plan's term by the balance when repayment starts.
std::int32_t tiered_months(double balance) {
  // Bounds are in cents and exclusive: exactly $25,000 already gets 180 months.
  if (balance < 2'500'000) return 120;
  if (balance < 5'000'000) return 180;
  if (balance < 10'000'000) return 240;
  return 300;
}

// The repayment assistance plan's monthly payment for a year's income and dependants.
double rap_payment(std::int64_t income, std::int64_t dependants) {
  Wide cents = 1000;
  if (income > 1'000'000) {
    // One percent for each $10,000 of income, up to 10. Subtracting 1 keeps an exact multiple in
    // the lower band: $20,000 pays 1%. For $45,000 it is 4%, and 4,500,000 * 4 / 1200 = 15,000
    // cents a month, less 5,000 for each dependant.
    const std::int64_t percent = std::min<std::int64_t>((income - 1) / 1'000'000, 10);
    cents = Wide(income) * percent / 1200;
  }
  cents -= Wide(5000) * dependants;
  return std::max(static_cast<double>(cents), kRapFloor);
}

// The payments fixed when repayment starts, for the life of the loan.
struct Fixed {
  double ten_year = 0;   // caps IBR and PAYE
  double graduated = 0;  // the graduated plan's first payment
  double level = 0;      // the fixed plans' payment
};

// Level payments at one monthly rate, which is set at construction and does not change.
class Amortizer {
 public:
  explicit Amortizer(double monthly_rate) : i_(monthly_rate) {}
  // `balance` over `months` level payments.
  double payment(double balance, std::int32_t months) const {
    // With no months left the whole balance is due at once.
    if (months <= 0) return balance;
    if (i_ < kZeroMonthlyRate) return balance / months;
    return balance * i_ / (1.0 - std::pow(1.0 + i_, -static_cast<double>(months)));
  }

 private:
  double i_;
};

// b0 is the principal plus the interest owed when repayment begins. The ten-year payment is worked
// out for every plan, though only the IBR and PAYE formulas read it.
Fixed fix_payments(const LoanTerms& loan, double b0, double yearly_rate) {
  const double i = yearly_rate / 12.0;
  const Amortizer amortize(i);
  Fixed f;
  f.ten_year = amortize.payment(b0, 120);
  if (loan.plan == RepaymentPlan::Graduated) {
    // The smallest first payment that, rising 15% every 24 months, clears the balance in 120.
    std::array<double, 5> steps{};
    for (std::size_t k = 0; k < steps.size(); ++k)
      steps[k] = std::pow(1.15, static_cast<double>(k));
    double lo = 0;
    // The level ten-year payment already clears the balance, so 1.5 times that is a sure upper
    // end. Sixty halvings then close in on the answer, with hi always on the side that clears.
    double hi = 1.5 * f.ten_year + 1;
    for (int round = 0; round < 60; ++round) {
      const double g = (lo + hi) / 2;
      double balance = b0;
      // k / 24 moves to the next step every two years, from 0 up to 4 in the last month.
      for (int k = 0; k < 120; ++k) balance = balance * (1 + i) - g * steps[k / 24];
      (balance <= 0 ? hi : lo) = g;
    }
    // The first payment is never less than a month's interest, so the balance cannot grow at the
    // start.
    f.graduated = std::max(hi, b0 * yearly_rate / 12.0);
  }
  const std::optional<std::int32_t> left = loan.months_left;
  switch (loan.plan) {
    case RepaymentPlan::Standard:
    case RepaymentPlan::Private:
      // A positive payment given with the loan wins over any term; otherwise it is amortized over
      // the months left, or 120.
      f.level = loan.payment && *loan.payment > 0 ? static_cast<double>(*loan.payment)
                                                  : amortize.payment(b0, left.value_or(120));
      break;
    case RepaymentPlan::TieredStandard:
      f.level = amortize.payment(b0, left.value_or(tiered_months(b0)));
      break;
    case RepaymentPlan::Extended:
      f.level = amortize.payment(b0, left.value_or(300));
      break;
    // The other plans do not use level, which stays 0.
    default:
      break;
  }
  return f;
}

// What the income-driven formulas give for one year.
struct YearFigures {
  double icr = 0;
  double discretionary = 0;
  double rap = 0;
};

YearFigures year_figures(const BorrowerYear& b) {
  const double income = static_cast<double>(b.income_cents);
  const double family = static_cast<double>(std::max<std::int64_t>(b.family_size, 1));
  // In cents, for a family of one: 1,028,000 + 568,000 = 1,596,000, or $15,960.
  const double poverty = 1'028'000.0 + 568'000.0 * family;
  // The first figure is already monthly, while discretionary is yearly and is divided in
  // scheduled. An income of $50,000 for one person gives 2,606,000 cents of discretionary income,
  // and 10% of that is about $217 a month.
  return {std::max(income - poverty, 0.0) * 0.2 / 12.0, std::max(income - 1.5 * poverty, 0.0),
          rap_payment(b.income_cents, b.dependants)};
}

double scheduled(RepaymentPlan plan, const Fixed& f, const YearFigures& y, std::int64_t n) {
  switch (plan) {
    case RepaymentPlan::Ibr:
    case RepaymentPlan::Paye:
      // The cap means a high income never pays more than the ten-year payment.
      return std::min(std::max(y.discretionary * 0.10 / 12.0, 0.0), f.ten_year);
    case RepaymentPlan::IbrOld:
      return std::min(std::max(y.discretionary * 0.15 / 12.0, 0.0), f.ten_year);
    case RepaymentPlan::Icr:
      return y.icr;
    case RepaymentPlan::Rap:
      return y.rap;
    case RepaymentPlan::Graduated:
      // Integer division holds the payment for 24 months: n = 23 still pays the first amount and n
      // = 24 pays 15% more.
      return f.graduated * std::pow(1.15, static_cast<double>(n / 24));
    case RepaymentPlan::Standard:
    case RepaymentPlan::TieredStandard:
    case RepaymentPlan::Extended:
    case RepaymentPlan::Private:
      return f.level;
  }
  return f.level;
}

// Stands for a year in which nothing is owed, so the rows still cover every year asked for.
LoanYear zero_year(std::int32_t year, RepaymentPlan plan) {
  LoanYear row;
  row.year = year;
  row.plan = plan;
  return row;
}

}  // namespace

std::string_view plan_text(RepaymentPlan plan) {
  return kPlans[static_cast<std::size_t>(plan)].second;
}

tl::expected<RepaymentPlan, std::string> plan_from_text(std::string_view text) {
  return read_variant(fin_core::json::Json(std::string(text)), kPlans);
}

OrderedJson to_json(const LoanYear& y) {
  OrderedJson out = OrderedJson::object();
  out["year"] = y.year;
  out["paidCents"] = y.paid_cents;
  out["interestCents"] = y.interest_cents;
  out["helpCents"] = y.help_cents;
  out["endBalanceCents"] = y.end_balance_cents;
  out["forgivenCents"] = y.forgiven_cents;
  out["taxableForgivenCents"] = y.taxable_forgiven_cents;
  out["plan"] = plan_text(y.plan);
  out["monthlyCents"] = y.monthly_cents;
  return out;
}

OrderedJson to_json(const LoanSchedule& s) {
  OrderedJson out = OrderedJson::object();
  out["years"] = json_list(s.years);
  out["paidOffYear"] = value_or_null(s.paid_off_year);
  out["forgivenYear"] = value_or_null(s.forgiven_year);
  out["forgivenBy"] = value_or_null(s.forgiven_by);
  out["forgivenCents"] = s.forgiven_cents;
  out["taxableForgivenCents"] = s.taxable_forgiven_cents;
  out["totalPaidCents"] = s.total_paid_cents;
  out["totalInterestCents"] = s.total_interest_cents;
  out["firstMonthlyCents"] = s.first_monthly_cents;
  return out;
}

// Returns one row for each year from first_year to last_year, both included, or none if they are
// reversed. income_of is called only for years in which the loan is still open.
LoanSchedule simulate(const LoanTerms& loan, std::int32_t first_year, std::int32_t last_year,
                      const IncomeOf& income_of) {
  LoanSchedule out;
  if (first_year > last_year) return out;
  out.years.reserve(static_cast<std::size_t>(last_year - first_year) + 1);
  RepaymentPlan plan = loan.plan;
  if (loan.balance < 1) {
    for (std::int32_t y = first_year; y <= last_year; ++y) out.years.push_back(zero_year(y, plan));
    return out;
  }
  // A negative rate, or one that is not a number, counts as 0.
  const double rate = loan.rate > 0 ? loan.rate : 0.0;
  const std::int32_t start =
      loan.repay_from && *loan.repay_from > first_year ? *loan.repay_from : first_year;
  const double extra = static_cast<double>(loan.extra);

  double principal = static_cast<double>(loan.balance);
  double unpaid = 0;  // interest owed, earning none
  // Both counts carry on from payments made before the simulation.
  std::uint32_t idr_count = loan.idr_done;
  std::uint32_t pslf_count = loan.pslf_done;
  std::int64_t n = 0;  // months since repayment began
  // Empty until the first month of repayment, when the balance it depends on is known.
  std::optional<Fixed> fixed;
  bool done = false;

  for (std::int32_t y = first_year; y <= last_year; ++y) {
    if (done) {
      out.years.push_back(zero_year(y, plan));
      continue;
    }
    const BorrowerYear borrower = income_of(y);
    LoanYear row;
    row.year = y;
    if (y < start) {
      // Interest accrues without compounding until repayment starts.
      const double m = principal * rate / 12.0;
      row.interest_cents = saturate(Wide(12) * round_cents(m));
      // Kept apart from principal, because the monthly interest is worked out on principal alone.
      unpaid += 12 * m;
      row.end_balance_cents = round_cents(principal + unpaid);
      row.plan = plan;
      out.years.push_back(row);
      continue;
    }
    const YearFigures figures = year_figures(borrower);
    double q = 0;
    for (unsigned month = 1; month <= 12 && !done; ++month) {
      // Done once, so later changes in balance or plan do not alter the fixed payments or the cap.
      if (!fixed) fixed = fix_payments(loan, principal + unpaid, rate);
      // The switch comes before the payment is worked out, so July itself is billed under the new
      // plan. It is permanent, and the months counted so far are kept, but the number needed rises
      // to 360.
      if ((plan == RepaymentPlan::Paye || plan == RepaymentPlan::Icr) &&
          (y > kRapYear || (y == kRapYear && month >= kRapMonth))) {
        plan = RepaymentPlan::Rap;
      }
      q = scheduled(plan, *fixed, figures, n);
      if (n == 0) out.first_monthly_cents = round_cents(q);
      const double m = principal * rate / 12.0;
      // Limited to all that is owed, so the last payment ends the loan exactly.
      const double paid = std::max(std::min(q + extra, principal + unpaid + m), 0.0);
      // A payment covers this month's interest first, then older interest, then principal. With
      // 5,000 of interest, 2,000 unpaid and 10,000 paid, principal falls by 3,000.
      const double to_interest = std::min(paid, m);
      const double to_unpaid = std::min(paid - to_interest, unpaid);
      const double to_principal = std::min(paid - to_interest - to_unpaid, principal);
      unpaid -= to_unpaid;
      principal -= to_principal;
      double help = 0;
      if (plan == RepaymentPlan::Rap) {
        help = m - to_interest;  // waived, not owed
        if (to_principal < kRapMatch && principal > 0) {
          // Tops up the principal paid to $50, but by no more than the payment itself or what is
          // left. Paying 6,000 against 4,000 of interest retires 2,000, and the match adds 3,000.
          const double match = std::min({kRapMatch - to_principal, paid, principal});
          principal -= match;
          help += match;
        }
      } else {
        // On the other plans, interest that the payment did not cover stays owed.
        unpaid += m - to_interest;
      }
      // Held at the 64-bit ends, for balances no loan has but a typed one can.
      row.paid_cents = saturate(Wide(row.paid_cents) + round_cents(paid));
      row.interest_cents = saturate(Wide(row.interest_cents) + round_cents(m));
      row.help_cents = saturate(Wide(row.help_cents) + round_cents(help));
      ++n;

      // Less than half a cent is rounding residue. Testing this before forgiveness keeps a
      // paid-off loan from being reported as forgiven.
      if (principal + unpaid < 0.5) {
        principal = unpaid = 0;
        out.paid_off_year = y;
        done = true;
        break;
      }
      // The month counts even if the payment due was 0.
      if (income_driven(plan)) ++idr_count;
      // Of the fixed plans only the standard one counts here, and pslf_until is itself still a
      // counting year.
      if (loan.pslf && (plan == RepaymentPlan::Standard || income_driven(plan)) &&
          (!loan.pslf_until || y <= *loan.pslf_until)) {
        ++pslf_count;
      }
      // When both counts are reached in the same month this one wins, which leaves the forgiven
      // amount out of the taxable figure. Starting from 119 done, the first counted month is
      // enough.
      const bool by_pslf = loan.pslf && pslf_count >= kPslfPayments;
      if (by_pslf || (income_driven(plan) && idr_count >= forgiveness_after(plan))) {
        row.forgiven_cents = round_cents(principal + unpaid);
        if (!by_pslf) row.taxable_forgiven_cents = row.forgiven_cents;
        principal = unpaid = 0;
        out.forgiven_year = y;
        out.forgiven_by = by_pslf ? "pslf" : "idr";
        done = true;
      }
    }
    row.end_balance_cents = round_cents(principal + unpaid);
    // The scheduled payment of the last month simulated in the year, without the extra.
    row.monthly_cents = round_cents(q);
    row.plan = plan;
    out.years.push_back(row);
  }
  // Summed in the wide type and cut to 64 bits once at the end, so adding many large years cannot
  // overflow on the way.
  Wide paid = 0;
  Wide interest = 0;
  for (const LoanYear& row : out.years) {
    paid += row.paid_cents;
    interest += row.interest_cents;
    out.forgiven_cents += row.forgiven_cents;  // at most once
    out.taxable_forgiven_cents += row.taxable_forgiven_cents;
  }
  out.total_paid_cents = saturate(paid);
  out.total_interest_cents = saturate(interest);
  return out;
}

}  // namespace fin_plan::student_loan
