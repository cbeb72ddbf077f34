// fin_app/goals/student_loan_view.hpp: every repayment plan compared for each student loan of the
// viewed plan's household, and the debts of the books that could be added as student loans.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/goals/debts.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/student_loan.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::student_loans {

// One repayment plan's outcome for one loan.
struct PlanOption {
  std::string plan;
  std::int64_t first_monthly_cents = 0;
  std::int64_t total_paid_cents = 0;
  std::optional<std::int32_t> paid_off_year;
  std::optional<std::int32_t> forgiven_year;
  std::optional<std::string> forgiven_by;  // "pslf" or "idr"
  std::int64_t forgiven_cents = 0;
  std::int64_t taxable_forgiven_cents = 0;
  std::int64_t cost_cents = 0;  // paid, plus the tax on the taxable forgiveness
  bool operator==(const PlanOption&) const = default;
};

struct LoanView {
  std::string id;
  std::string name;
  std::string plan;
  fin_plan::student_loan::LoanSchedule schedule;  // the loan as entered
  std::vector<PlanOption> compare;
  std::int64_t tax_estimate_cents = 0;
  bool operator==(const LoanView&) const = default;
};

struct LoanCandidate {
  std::string name;
  std::int64_t balance_cents = 0;
  std::optional<std::int64_t> rate_bp;
  std::optional<std::int64_t> payment_cents;
  std::optional<std::int64_t> months_left;
  bool operator==(const LoanCandidate&) const = default;
};

// {"plan","firstMonthlyCents","totalPaidCents","paidOffYear","forgivenYear","forgivenBy",
// "forgivenCents","taxableForgivenCents","costCents"}.
fin_core::json::OrderedJson to_json(const PlanOption& option);
// {"id","name","plan","schedule","compare","taxEstimateCents"}.
fin_core::json::OrderedJson to_json(const LoanView& view);
// {"name","balanceCents","rateBp","paymentCents","monthsLeft"}, null when unknown.
fin_core::json::OrderedJson to_json(const LoanCandidate& candidate);

// A flat 27% of a taxable forgiveness, rounded half away from zero.
std::int64_t tax_estimate(std::int64_t taxable_forgiven_cents);
PlanOption option_of(std::string_view plan, const fin_plan::student_loan::LoanSchedule& schedule);

// One schedule per loan, in the household's order.
std::vector<fin_plan::student_loan::LoanSchedule> schedules(
    const household::Household& household,
    std::span<const fin_plan::projection::IncomeStream> streams, std::int32_t first_year,
    std::int32_t last_year);

// The page for a household: this year to 40 years on, over the plan's streams less the loans'
// own forgiveness.
std::vector<LoanView> views(const household::Household& household,
                            std::span<const fin_plan::projection::IncomeStream> streams,
                            std::int32_t this_year);
// The balance sheet's debts that look like student loans and that no loan stands for yet.
std::vector<LoanCandidate> candidates(const household::Household& household,
                                      const debts::DebtPlan& plan,
                                      std::span<const balance::SheetLine> debt_lines);

Result<std::vector<LoanView>> student_loans_view(const App& app);
Result<std::vector<LoanCandidate>> student_loan_candidates(const App& app);

}  // namespace fin_app::student_loans
