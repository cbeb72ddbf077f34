// Benchmarks of the tax model: the federal income tax, the state income-tax step over all 51
// jurisdictions, the state tax of a household year with retirement income (which a projection
// runs for every year of every trial: 5,000 trials of about 60 years), and reading the state
// table. Allocations are counted by replacing the global operator new of this program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fin_plan/tax/bundled.hpp"
#include "fin_plan/tax/federal.hpp"
#include "fin_plan/tax/state.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using fin_plan::tax::federal::FederalIncome;
using fin_plan::tax::federal::FederalTaxYear;
using fin_plan::tax::federal::FilingStatus;
using fin_plan::tax::state::RetirementIncome;
using fin_plan::tax::state::StateTaxYear;

std::vector<std::string> codes() {
  std::vector<std::string> out;
  for (const auto& [code, rules] : StateTaxYear::y2026().states) out.push_back(code);
  return out;
}

// A retired couple: Social Security, a pension of which some is government and some military,
// withdrawals from retirement accounts, and the year's federal tax.
RetirementIncome retired_couple() {
  RetirementIncome r;
  r.ages = {67, 64};
  r.birth_years = {1959, 1962};
  r.military_pay = {1800000, 0};
  r.earned_income = {0, 1500000};
  r.pensions = 4200000;
  r.public_pensions = 1200000;
  r.distributions = 3000000;
  r.ss_benefits = 4000000;
  r.federal_tax = 1100000;
  return r;
}

void BM_IncomeTax(benchmark::State& state) {
  const FederalTaxYear& year = FederalTaxYear::y2026();
  FederalIncome income;
  income.gains = 1500000;
  income.investment_income = 200000;
  income.aged = 2;
  income.senior_deduction = true;
  std::int64_t ordinary = 0;
  for (auto _ : state) {
    income.ordinary = 2000000 + (ordinary = (ordinary + 7919) % 40000000);
    benchmark::DoNotOptimize(year.income_tax(FilingStatus::MarriedJoint, income));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncomeTax);

void BM_TaxAndTaxableAllCodes(benchmark::State& state) {
  const StateTaxYear& table = StateTaxYear::y2026();
  const auto all = codes();
  std::int64_t income = 0;
  for (auto _ : state) {
    income = (income + 104729) % 50000000;
    for (const std::string& code : all) {
      benchmark::DoNotOptimize(table.tax_and_taxable(code, FilingStatus::Single, income, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_TaxAndTaxableAllCodes);

// Per call; "allocations" is the average number of heap allocations a call makes.
void BM_WithRetirementAllCodes(benchmark::State& state) {
  const StateTaxYear& table = StateTaxYear::y2026();
  const auto all = codes();
  const RetirementIncome r = retired_couple();
  std::int64_t income = 0;
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    income = (income + 104729) % 20000000;
    for (const std::string& code : all) {
      benchmark::DoNotOptimize(
          table.with_retirement(code, FilingStatus::MarriedJoint, 9000000 + income, 3400000, r));
    }
  }
  const auto calls = static_cast<double>(state.iterations() * all.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
  state.counters["allocations"] = static_cast<double>(allocations.load() - before) / calls;
}
BENCHMARK(BM_WithRetirementAllCodes);

// The calls of one projection run of 5,000 trials of 60 years, as one figure.
void BM_WithRetirement300k(benchmark::State& state) {
  const StateTaxYear& table = StateTaxYear::y2026();
  const auto all = codes();
  const RetirementIncome r = retired_couple();
  for (auto _ : state) {
    for (int i = 0; i < 300000; ++i) {
      benchmark::DoNotOptimize(table.with_retirement(all[static_cast<std::size_t>(i) % all.size()],
                                                     FilingStatus::MarriedJoint, 9000000 + i * 37,
                                                     3400000, r));
    }
  }
}
BENCHMARK(BM_WithRetirement300k)->Unit(benchmark::kMillisecond);

void BM_ReadStateTable(benchmark::State& state) {
  const std::string_view text = fin_plan::tax::bundled::states_2026();
  for (auto _ : state) {
    auto read = fin_plan::tax::state::read_state_year(text);
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadStateTable)->Unit(benchmark::kMillisecond);

}  // namespace
