// fin_plan/student_loan.hpp: one student loan played forward month by month under a federal or
// private repayment plan, year by year, with forgiveness for public service or at the end of an
// income-driven plan. Pure; amounts inside the month loop are doubles, rounded to cents only
// where the rows say so.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::student_loan {

// JSON "standard", "tiered_standard", "graduated", "extended", "ibr", "ibr_old", "paye", "icr",
// "rap", "private".
enum class RepaymentPlan {
  Standard,
  TieredStandard,
  Graduated,
  Extended,
  Ibr,
  IbrOld,
  Paye,
  Icr,
  Rap,
  Private
};

std::string_view plan_text(RepaymentPlan plan);
// Exactly one of the ten texts; any other fails naming them.
[[nodiscard]] tl::expected<RepaymentPlan, std::string> plan_from_text(std::string_view text);

// The loan as the engine takes it.
struct LoanTerms {
  std::optional<std::int64_t> payment;      // fixed monthly payment; standard and private, when > 0
  std::optional<std::int32_t> months_left;  // 0 (or less) pays the whole balance at once
  std::optional<std::int32_t> repay_from;   // repayment starts this year
  std::optional<std::int32_t> pslf_until;   // qualifying employment ends after this year
  std::int64_t balance = 0;                 // principal owed now, cents
  double rate = 0;                          // yearly, a fraction; below 0 (or NaN) counts as 0
  std::int64_t extra = 0;                   // paid every month on top of the schedule
  std::uint32_t pslf_done = 0;
  std::uint32_t idr_done = 0;
  bool pslf = false;
  RepaymentPlan plan = RepaymentPlan::Standard;
};

struct LoanYear {
  std::int32_t year = 0;
  std::int64_t paid_cents = 0;
  std::int64_t interest_cents = 0;
  std::int64_t help_cents = 0;  // the repayment assistance plan's waived interest and match
  std::int64_t end_balance_cents = 0;
  std::int64_t forgiven_cents = 0;
  std::int64_t taxable_forgiven_cents = 0;
  RepaymentPlan plan = RepaymentPlan::Standard;  // in force at the end of the year
  std::int64_t monthly_cents = 0;  // the year's last scheduled payment, without the extra
  bool operator==(const LoanYear&) const = default;
};

struct LoanSchedule {
  std::vector<LoanYear> years;  // one per year asked for; zeros once paid off or forgiven
  std::optional<std::int32_t> paid_off_year;
  std::optional<std::int32_t> forgiven_year;
  std::optional<std::string> forgiven_by;  // "pslf" or "idr"
  std::int64_t forgiven_cents = 0;
  std::int64_t taxable_forgiven_cents = 0;  // the "idr" forgiveness
  std::int64_t total_paid_cents = 0;
  std::int64_t total_interest_cents = 0;
  std::int64_t first_monthly_cents = 0;  // 0 when no repayment month was simulated
  bool operator==(const LoanSchedule&) const = default;
};

// {"year","paidCents","interestCents","helpCents","endBalanceCents","forgivenCents",
// "taxableForgivenCents","plan","monthlyCents"}.
fin_core::json::OrderedJson to_json(const LoanYear& year);
// {"years","paidOffYear","forgivenYear","forgivenBy","forgivenCents","taxableForgivenCents",
// "totalPaidCents","totalInterestCents","firstMonthlyCents"}, absent values as null.
fin_core::json::OrderedJson to_json(const LoanSchedule& schedule);

// What the repayment formulas know of the borrower in one year.
struct BorrowerYear {
  std::int64_t income_cents = 0;  // adjusted gross income
  std::int64_t family_size = 1;   // counted as at least 1
  std::int64_t dependants = 0;
};

// Called once per year, in year order, until the loan is paid off or forgiven.
using IncomeOf = std::function<BorrowerYear(std::int32_t year)>;

// The years from `first_year` to `last_year`; none when the first is after the last.
LoanSchedule simulate(const LoanTerms& loan, std::int32_t first_year, std::int32_t last_year,
                      const IncomeOf& income_of);

}  // namespace fin_plan::student_loan
