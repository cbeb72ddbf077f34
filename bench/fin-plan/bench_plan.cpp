// The planning engine's costs: one household projection (per core), the quick plan of 5,000
// trials on 8 threads (at most 0.5 s wanted, so at least 1,250 projections a second per core),
// the safe-spending and tax-plan searches, and 500 against 5,000 trials (about tenfold).
#include <benchmark/benchmark.h>

#include "fin_core/day.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/quickplan.hpp"

namespace {

using fin_plan::projection::PlanInput;

fin_core::person::Person born(int year) {
  return {"p" + std::to_string(year), "Person", *fin_core::day::make_day(year, 6, 15), false};
}

fin_plan::projection::IncomeStream wages(std::size_t owner, std::int64_t amount, int last_year) {
  fin_plan::projection::IncomeStream s;
  s.name = "Wages";
  s.owner = owner;
  s.amount = amount;
  s.contribution = amount / 10;
  s.employer_match = amount / 25;
  s.first_year = 2026;
  s.last_year = last_year;
  return s;
}

// Two people, 45 and 43, filing jointly in California; wages to 62, Social Security at 67, the
// standard withdrawal order: 51 rows to 95.
PlanInput household() {
  PlanInput in;
  in.people = {born(1981), born(1983)};
  in.filing = fin_plan::tax::federal::FilingStatus::MarriedJoint;
  in.state = "CA";
  in.streams = {wages(0, 14000000, 2043), wages(1, 9000000, 2045)};
  in.social_security = {{0, 3600000, 67}, {1, 2800000, 67}};
  in.cash = 3000000;
  in.taxable = 25000000;
  in.taxable_gain_share = 0.3;
  in.traditional = 45000000;
  in.roth = 8000000;
  in.spending = 11000000;
  in.start_year = 2026;
  in.horizon_age = 95;
  in.medicare = true;
  return in;
}

void BM_Projection(benchmark::State& state) {
  const PlanInput in = household();
  std::size_t rows = 0;
  double rate = 0.04;
  for (auto _ : state) {
    const auto p = fin_plan::projection::project_constant(in, rate);
    rows = p.rows.size();
    rate = rate == 0.04 ? 0.041 : 0.04;
    benchmark::DoNotOptimize(p);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["projections/s/core"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Projection)->Unit(benchmark::kMicrosecond);

void run_plan(benchmark::State& state, std::uint64_t runs, unsigned threads) {
  fin_plan::compute::Pool pool(threads);
  const PlanInput in = household();
  double success = 0;
  for (auto _ : state) {
    const auto r = fin_plan::quickplan::run_plan(in, {}, runs, pool);
    if (r) success = r->success_rate;
    benchmark::DoNotOptimize(r);
  }
  state.counters["threads"] = pool.threads();
  state.counters["trials"] = static_cast<double>(runs);
  state.counters["success_rate"] = success;
}

// The quick plan's largest run on 8 threads.
void BM_QuickPlan5000On8(benchmark::State& state) {
  run_plan(state, 5000, 8);
}
BENCHMARK(BM_QuickPlan5000On8)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 against 5,000 trials on one thread: the work should scale about tenfold. The 5,000-trial
// run's CPU per trial is what quickplan_floor.py sets beside its NumPy model of the same trial.
void BM_QuickPlanTrials(benchmark::State& state) {
  run_plan(state, static_cast<std::uint64_t>(state.range(0)), 1);
}
BENCHMARK(BM_QuickPlanTrials)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SafeSpend(benchmark::State& state) {
  fin_plan::compute::Pool pool(8);
  const PlanInput in = household();
  for (auto _ : state) {
    const auto r = fin_plan::quickplan::safe_spend(in, {}, 0.85, pool);
    benchmark::DoNotOptimize(r);
  }
  state.counters["threads"] = pool.threads();
}
BENCHMARK(BM_SafeSpend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TaxPlanSearch(benchmark::State& state) {
  fin_plan::compute::Pool pool(8);
  const PlanInput in = household();
  for (auto _ : state) {
    const auto r = fin_plan::quickplan::tax_plan_search(in, {}, 75, pool);
    benchmark::DoNotOptimize(r);
  }
  state.counters["threads"] = pool.threads();
}
BENCHMARK(BM_TaxPlanSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
