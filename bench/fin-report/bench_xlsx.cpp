// Writing the transaction workbook of 1,000,000 export rows (MARLOW_BENCH_LINES sets fewer), with
// the peak memory the writing adds, against the file's size. Target: under three times the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fin_report/exports.hpp"

namespace {

namespace ex = fin_report::exports;

// Generates export rows and times writing them as a workbook and as CSV text. The workbook run
// also reads the process's memory figures from Linux's /proc around the write, to set the added
// peak against the file size. That needs a strict order: build the rows, note resident memory,
// reset the peak, write, then read the peak.
std::size_t lines() {
  const char* n = std::getenv("MARLOW_BENCH_LINES");
  return n != nullptr ? std::strtoull(n, nullptr, 10) : 1'000'000;
}

std::vector<ex::Row> rows(std::size_t n) {
  const char* payees[] = {"TRADER JOE'S #552", "Caf\u00e9 M\u00fcller", "AMAZON MKTPL*2K4L91",
                          "Smith, J", "PAYROLL DEPOSIT ACME"};
  std::vector<ex::Row> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned month = 1 + static_cast<unsigned>(i % 12);
    out.push_back(ex::Row{
        fin_core::day::Day(std::chrono::year{2026} / month / 15),
        "Checking " + std::to_string(i % 10), payees[i % 5], i % 7 == 0 ? "card ending 4242" : "",
        "Groceries", i % 2 == 0 ? "Personal" : "Business", -static_cast<std::int64_t>(i % 100000)});
  }
  return out;
}

// Resident and peak resident memory in bytes; the peak can be reset.
std::size_t status_kb(const char* key) {
  // Finds the line that starts with the key and reads the number after it; strtoull skips the
  // padding and stops at the unit. The key must include its colon. Returns 0 if no line matches.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}
void reset_peak() {
  // Makes the kernel lower the recorded peak to the current resident size, so an earlier, higher
  // peak does not count towards the next write.
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_TransactionWorkbook(benchmark::State& state) {
  const std::size_t n = lines();
  std::size_t file = 0;
  std::size_t added_peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto input = rows(n);
    // Taken once the rows exist, so their memory belongs to the baseline and the difference shows
    // what writing adds on top.
    const std::size_t before = status_kb("VmRSS:") * 1024;
    reset_peak();
    state.ResumeTiming();
    // The rows are moved in, not copied, since a second copy of the input would raise the measured
    // peak.
    auto bytes = ex::workbook(std::move(input), true);
    state.PauseTiming();
    added_peak = status_kb("VmHWM:") * 1024 - before;
    file = bytes->size();
    // Drops the finished file while the clock is stopped, so releasing it is not timed.
    bytes = std::string();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(n);
  state.counters["file_mb"] = static_cast<double>(file) / 1048576.0;
  state.counters["peak_added_mb"] = static_cast<double>(added_peak) / 1048576.0;
  state.counters["peak_per_file_byte"] =
      static_cast<double>(added_peak) / static_cast<double>(file);
}

void BM_TransactionCsv(benchmark::State& state) {
  const auto input = rows(lines());
  std::size_t file = 0;
  for (auto _ : state) {
    const auto text = ex::csv(input, true);
    file = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["file_mb"] = static_cast<double>(file) / 1048576.0;
}

// Two fixed iterations keep the library from choosing its own repeat count for such a long run.
BENCHMARK(BM_TransactionWorkbook)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TransactionCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
