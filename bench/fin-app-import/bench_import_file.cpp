// App::import_file end to end: a 100,000-line CSV statement (read, categorised, stored without
// duplicates, the after-import passes, the balance, the library copy and the remembered hash)
// into books that already hold 1,000,000 lines, then the same file again (every line a
// duplicate). The stored lines span ten years of ten accounts with one import span each; the
// statement covers the last two years of the first account. The store is built once per run with
// SQL of its own (household sync capture off, as on a computer without a household); that still
// runs the change-history trigger of every line, so it takes a while. MARLOW_BENCH_STORED_LINES
// sets a smaller store for a quick look; the output names the size used. MARLOW_BENCH_KEEP_STORE
// names a folder where the built store is kept, so that a later run of the same size copies it
// instead of building it again.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "bench_memory.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/library/library.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/sides.hpp"
#include "import_books.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::day::Day;

constexpr int kDefaultStored = 1'000'000;
constexpr int kStatementLines = 100'000;
using import_books::kToday;

int stored_lines() {
  static const int n = [] {
    const char* text = std::getenv("MARLOW_BENCH_STORED_LINES");
    const int v = text ? std::atoi(text) : 0;
    return v > 0 ? v : kDefaultStored;
  }();
  return n;
}

// The kept copy of a store of this size, when a folder for it is named.
std::optional<fs::path> kept_store() {
  const char* folder = std::getenv("MARLOW_BENCH_KEEP_STORE");
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return fs::path(folder) / fmt::format("import-file-{}.db", stored_lines());
}

struct Books : bench_books::Books {
  std::string statement;
  double build_seconds = 0;

  Books() : bench_books::Books("fin-app-import-bench-", &fill, kToday, kept_store()) {
    if (!error.empty()) return;
    build_seconds = store.fill_seconds;
    fin_app::library::with_library(*app, dir / "Marlow");
    statement = import_books::statement(kStatementLines);
  }

  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    return import_books::fill(db, stored_lines());
  }
};

Books& books() {
  static Books b;
  return b;
}

std::map<bool, double> seconds;
std::map<bool, double> peak_mb;

void BM_ImportFile(benchmark::State& state, bool again) {
  Books& b = books();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  if (again && seconds.find(false) == seconds.end()) {
    state.PauseTiming();
    (void)fin_app::statement_import::import_file(*b.app, "statement.csv", b.statement, "Account 1",
                                                 "checking");
    state.ResumeTiming();
  }
  fin_app::ImportReport report;
  for (auto _ : state) {
    bench_memory::reset_peak();
    const auto started = std::chrono::steady_clock::now();
    auto r = fin_app::statement_import::import_file(*b.app, "statement.csv", b.statement,
                                                    "Account 1", "checking");
    seconds[again] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    peak_mb[again] = bench_memory::status_bytes("VmHWM:") / (1024 * 1024);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    report = *r;
  }
  state.counters["added"] = static_cast<double>(report.added);
  state.counters["skipped"] = static_cast<double>(report.skipped_duplicates);
  state.counters["peak_MB"] = peak_mb[again];
  state.counters["lines_per_s"] = benchmark::Counter(
      static_cast<double>(kStatementLines) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_ImportFile, new_statement, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportFile, same_file_again, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (books().error.empty() && books().build_seconds > 0)
    std::printf("store of %d lines built in %.1f s (once, outside the timings)\n", stored_lines(),
                books().build_seconds);
  for (const bool again : {false, true}) {
    const auto it = seconds.find(again);
    if (it == seconds.end()) continue;
    std::printf(
        "%s: %d lines in %.2f s, %.0f lines/s, into a store of %d lines; peak memory %.0f MB\n",
        again ? "the same file again (all duplicates)" : "a new 100,000-line statement",
        kStatementLines, it->second, kStatementLines / it->second, stored_lines(), peak_mb[again]);
  }
  return 0;
}
