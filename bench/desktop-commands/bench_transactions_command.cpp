// The `transactions` command end to end: an HTTP request to the shell's server on the loopback
// address, the dispatcher, the application over a store of 1,000,000 lines, and the JSON answer
// back. The store is filled once per run.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench_lines.hpp"
#include "bench_served.hpp"
#include "bench_store.hpp"
#include "bench_ten_years.hpp"
#include "fin_core/clock.hpp"
#include "fin_db/db.hpp"
#include "lib.hpp"
#include "usage.hpp"

namespace {

using namespace marlow_desktop_lib;

// MARLOW_BENCH_LINES sets a smaller store for a quick run.
using bench_lines::line_count;

struct Served {
  bench_store::Store store{"desktop-commands-bench-", &bench_ten_years::fill};
  std::string& error = store.error;
  double fill_seconds = store.fill_seconds;
  std::optional<bench_served::Served> http;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers bearer;

  Served() {
    if (!error.empty()) return;
    http.emplace(std::make_shared<Books>(
        std::move(*store.db), std::make_shared<fin_core::FixedClock>(bench_ten_years::today())));
    if (!http->error.empty()) {
      error = http->error;
      return;
    }
    bearer = http->bearer;
    client = http->client();
    client->set_read_timeout(std::chrono::seconds(120));
  }
};

Served& served() {
  static Served s;
  return s;
}

void request(benchmark::State& state, const std::string& body) {
  Served& s = served();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = s.client->Post("/ipc/transactions", s.bearer, body, "application/json");
    if (!answer || answer->status != 200 || answer->body.rfind(R"({"ok":true)", 0) != 0) {
      state.SkipWithError(answer ? answer->body.c_str() : "no answer");
      return;
    }
    bytes = answer->body.size();
  }
  state.counters["lines"] = line_count();
  state.counters["answerBytes"] = static_cast<double>(bytes);
  state.counters["fillSeconds"] = s.fill_seconds;
}

// The 500 newest rows of the last year, of all ten years, and of the uncategorised lines.
void BM_TransactionsOfAYear(benchmark::State& state) {
  request(state, R"({"from":"2026-01-01","to":"2026-12-31","onlyUncategorized":false})");
}
void BM_TransactionsOfTenYears(benchmark::State& state) {
  request(state, R"({"from":"2017-01-01","to":"2026-12-31","onlyUncategorized":false})");
}
// The year again with the day's feature count running, as in the program: it must cost at
// most a few per cent. Counting starts here, so the figures above are without it.
void BM_TransactionsOfAYearCounted(benchmark::State& state) {
  usage::counter().start(served().store.dir);
  request(state, R"({"from":"2026-01-01","to":"2026-12-31","onlyUncategorized":false})");
}
void BM_TransactionsUncategorized(benchmark::State& state) {
  request(state, R"({"from":"2017-01-01","to":"2026-12-31","onlyUncategorized":true})");
}
// A refused request: the dispatcher's own cost without the store's work.
void BM_RefusedArguments(benchmark::State& state) {
  Served& s = served();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  for (auto _ : state) {
    auto answer =
        s.client->Post("/ipc/transactions", s.bearer, R"({"from":"x"})", "application/json");
    benchmark::DoNotOptimize(answer);
  }
}

BENCHMARK(BM_TransactionsOfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransactionsOfTenYears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransactionsUncategorized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusedArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransactionsOfAYearCounted)->Unit(benchmark::kMillisecond);

}  // namespace
