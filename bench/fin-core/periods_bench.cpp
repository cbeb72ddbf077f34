// Stepping calendar periods and finding the one that holds a day.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fin_core/grain.hpp"

namespace {

using fin_core::grain::Grain;
using fin_core::grain::PeriodKey;
using namespace std::chrono;

const auto kStart = sys_days(year(2026) / February / 15);
// Steps before starting over, so the dates stay within ordinary years.
constexpr int kSpan = 1000;

// One step forward (`next`) or back per iteration.
void BM_PeriodStep(benchmark::State& state, Grain grain, bool forward) {
  // Found once, outside the loop, so that only the stepping is timed.
  const auto first = PeriodKey::containing(grain, kStart);
  auto key = first;
  int steps = 0;
  for (auto _ : state) {
    // The iteration that starts over still takes its step below, so each one does the same work.
    // From the second round on, a key gets as far as 1000 steps from the first: by years, 3026
    // forwards or 1026 backwards.
    if (++steps == kSpan) {
      steps = 0;
      key = first;
    }
    key = forward ? key.next() : key.prev();
    benchmark::DoNotOptimize(key);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PeriodContaining(benchmark::State& state, Grain grain) {
  int offset = 0;
  for (auto _ : state) {
    auto key = PeriodKey::containing(grain, kStart + days(offset));
    benchmark::DoNotOptimize(key);
    // Offsets run from 0 to 9999 days and wrap, which keeps the days between February 2026 and
    // July 2053.
    offset = (offset + 1) % (kSpan * 10);
  }
  state.SetItemsProcessed(state.iterations());
}

// The second argument only labels the case, as in BM_PeriodStep/next_week; the function receives
// the grain and direction after it, so label and values must be kept in step.
BENCHMARK_CAPTURE(BM_PeriodStep, next_week, Grain::Week, true);
BENCHMARK_CAPTURE(BM_PeriodStep, next_month, Grain::Month, true);
BENCHMARK_CAPTURE(BM_PeriodStep, next_quarter, Grain::Quarter, true);
BENCHMARK_CAPTURE(BM_PeriodStep, next_year, Grain::Year, true);
BENCHMARK_CAPTURE(BM_PeriodStep, prev_week, Grain::Week, false);
BENCHMARK_CAPTURE(BM_PeriodStep, prev_month, Grain::Month, false);
BENCHMARK_CAPTURE(BM_PeriodStep, prev_quarter, Grain::Quarter, false);
BENCHMARK_CAPTURE(BM_PeriodStep, prev_year, Grain::Year, false);
BENCHMARK_CAPTURE(BM_PeriodContaining, week, Grain::Week);
BENCHMARK_CAPTURE(BM_PeriodContaining, month, Grain::Month);
BENCHMARK_CAPTURE(BM_PeriodContaining, quarter, Grain::Quarter);
BENCHMARK_CAPTURE(BM_PeriodContaining, year, Grain::Year);

}  // namespace
