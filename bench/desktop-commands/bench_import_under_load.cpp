// A long import while the page keeps reading: a new 100,000-line CSV statement sent to the
// `import_file` command over HTTP while 50 clients, each on its own connection, keep asking the
// page's everyday reads in turn until the import has answered. Every request goes to the shell's
// server on the loopback address and stops with the import (or after 10 minutes at most). The
// figure that matters is how long a read waits behind the import: its median, 99th percentile
// and longest. The books already hold one imported 100,000-line statement (MARLOW_BENCH_LINES
// sets both sizes for a quick run).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_served.hpp"
#include "bench_store.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"

namespace {

using namespace marlow_desktop_lib;
using Clock = std::chrono::steady_clock;

constexpr int kReaders = 50;
constexpr auto kLongest = std::chrono::minutes(10);

int line_count() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1, std::atoi(text));
  return 100'000;
}

struct Served {
  bench_store::Store store{"import-load-bench-"};
  std::string& error = store.error;
  std::optional<bench_served::Served> http;

  Served() {
    if (!error.empty()) return;
    http.emplace(std::make_shared<Books>(
        std::move(*store.db),
        std::make_shared<fin_core::FixedClock>(*fin_core::day::parse_day("2026-03-01"))));
    if (!http->error.empty()) error = http->error;
  }

  // The answer's text when the command failed, else empty.
  std::string import(const std::string& body) const {
    return http->failure(*http->client(), "import_file", body);
  }
};

struct Figures {
  double import_seconds = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
  std::size_t reads = 0;
  std::size_t failed = 0;
};
std::optional<Figures> figures;

using bench_served::at;

void BM_ImportWhileFiftyClientsRead(benchmark::State& state) {
  Served s;
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const auto first_started = Clock::now();
  if (auto failed = s.import(bench_served::import_body(bench_served::statement(line_count(), 1)));
      !failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  std::fprintf(stderr, "first import alone: %.2f s\n",
               std::chrono::duration<double>(Clock::now() - first_started).count());
  const std::string body = bench_served::import_body(bench_served::statement(line_count(), 2));
  for (auto _ : state) {
    std::atomic<bool> done{false};
    const auto reads = bench_served::everyday_reads();
    bench_served::Clients clients;
    const auto stop_at = Clock::now() + kLongest;
    clients.start(*s.http, reads, kReaders,
                  [&done, stop_at] { return done.load() || Clock::now() >= stop_at; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the readers are under way
    const auto started = Clock::now();
    const std::string answer = s.import(body);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    done = true;
    clients.join();
    if (!answer.empty()) {
      state.SkipWithError(answer.c_str());
      return;
    }
    const auto& waits = clients.waits;
    figures =
        Figures{seconds,      at(waits, 0.5), at(waits, 0.99), waits.empty() ? 0 : waits.back(),
                waits.size(), clients.failed};
    std::printf("reads while the import ran, by command:\n");
    clients.print_by_command();
    state.counters["importSeconds"] = seconds;
    state.counters["readP99ms"] = figures->p99_ms;
    state.counters["readMaxMs"] = figures->max_ms;
    state.counters["reads"] = static_cast<double>(waits.size());
  }
}

BENCHMARK(BM_ImportWhileFiftyClientsRead)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (figures) {
    std::printf(
        "import of a new %d-line statement while %d clients read: %.2f s; %zu reads (%zu failed), "
        "waits: "
        "median %.0f ms, p99 %.0f ms, longest %.0f ms\n",
        line_count(), kReaders, figures->import_seconds, figures->reads, figures->failed,
        figures->p50_ms, figures->p99_ms, figures->max_ms);
  }
  return 0;
}
