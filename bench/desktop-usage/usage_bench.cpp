// The usage count on the path of every command: an untracked name (aimed at 20 ns or less, no
// lock, no allocation) and a tracked one (aimed at 1 µs or less), alone and with four threads
// counting at once.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fin_core/clock.hpp"
#include "fin_core/testing/temp_folder.hpp"
#include "fin_service/usage_report.hpp"

namespace {

using fin_service::usage::Counter;

const fin_core::FixedClock& clock() {
  static const fin_core::FixedClock c(std::chrono::sys_days(std::chrono::year(2026) / 3 / 31));
  return c;
}

Counter& started() {
  static fin_core::testing::TempFolder data;
  static Counter counter(clock());
  static const bool once = (counter.start(data.path()), true);
  static_cast<void>(once);
  return counter;
}

void BM_CountUntracked(benchmark::State& state) {
  Counter& counter = started();
  // Names of lengths the table holds, so each passes the length test and a search.
  const std::string_view names[] = {"client_log", "transaction", "budget_grid", "app_info"};
  std::size_t i = 0;
  for (auto _ : state) {
    counter.count(names[i++ & 3]);
  }
}
BENCHMARK(BM_CountUntracked)->Threads(1)->Threads(4);

void BM_CountTracked(benchmark::State& state) {
  Counter& counter = started();
  const std::string_view names[] = {"transactions", "set_category", "close_month", "reopen_month"};
  std::size_t i = 0;
  for (auto _ : state) {
    counter.count(names[i++ & 3]);
  }
}
BENCHMARK(BM_CountTracked)->Threads(1)->Threads(4);

void BM_Lookup(benchmark::State& state) {
  const std::string_view names[] = {"client_log", "transactions", "export_household_workbook", "x"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fin_service::usage::command_feature(names[i++ & 3]));
  }
}
BENCHMARK(BM_Lookup);

}  // namespace
