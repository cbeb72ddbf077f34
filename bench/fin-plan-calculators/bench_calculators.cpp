// Benchmarks of the calculators that do the most work on the request thread: a 600-month student
// loan under each of the ten repayment plans, and the two bisections over the tax model (the gain
// that fits at the 0% rate, the bargain element that leaves the AMT at 0). Each should answer in
// well under 10 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "fin_plan/harvest.hpp"
#include "fin_plan/options.hpp"
#include "fin_plan/student_loan.hpp"

namespace {

using fin_plan::student_loan::BorrowerYear;
using fin_plan::student_loan::LoanTerms;
using fin_plan::student_loan::RepaymentPlan;
using fin_plan::tax::federal::FilingStatus;

constexpr std::array<RepaymentPlan, 10> kPlans{
    RepaymentPlan::Standard,  RepaymentPlan::TieredStandard,
    RepaymentPlan::Graduated, RepaymentPlan::Extended,
    RepaymentPlan::Ibr,       RepaymentPlan::IbrOld,
    RepaymentPlan::Paye,      RepaymentPlan::Icr,
    RepaymentPlan::Rap,       RepaymentPlan::Private};

// A large balance over 600 months on a modest income: the fixed plans run all 600 months, the
// income-driven ones until their forgiveness after 20 to 30 years.
LoanTerms long_loan(RepaymentPlan plan) {
  LoanTerms t;
  t.balance = 40'000'000;
  t.rate = 0.08;
  t.months_left = 600;
  t.plan = plan;
  return t;
}

// One argument: the plan's index in `kPlans`.
void BM_StudentLoan600Months(benchmark::State& state) {
  const RepaymentPlan plan = kPlans[static_cast<std::size_t>(state.range(0))];
  const LoanTerms loan = long_loan(plan);
  const fin_plan::student_loan::IncomeOf income = [](std::int32_t year) {
    return BorrowerYear{4'500'000 + (year - 2026) * 50'000, 3, 1};
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(fin_plan::student_loan::simulate(loan, 2026, 2075, income));
  }
  state.SetLabel(std::string(fin_plan::student_loan::plan_text(plan)));
}
BENCHMARK(BM_StudentLoan600Months)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

void BM_GainHarvestRoom(benchmark::State& state) {
  std::int64_t income = 0;
  for (auto _ : state) {
    income = (income + 104'729) % 9'000'000;
    benchmark::DoNotOptimize(
        fin_plan::harvest::plan(FilingStatus::MarriedJoint, income, 1'000'000, 4));
  }
}
BENCHMARK(BM_GainHarvestRoom)->Unit(benchmark::kMicrosecond);

void BM_AmtFreeSpread(benchmark::State& state) {
  std::int64_t wages = 0;
  for (auto _ : state) {
    wages = (wages + 104'729) % 30'000'000;
    benchmark::DoNotOptimize(
        fin_plan::options::amt_free_spread_cents(FilingStatus::Single, 5'000'000 + wages));
  }
}
BENCHMARK(BM_AmtFreeSpread)->Unit(benchmark::kMicrosecond);

}  // namespace
