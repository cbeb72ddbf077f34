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
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench_lines.hpp"
#include "bench_store.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_core/result.hpp"
#include "fin_db/db.hpp"
#include "lib.hpp"
#include "shell/access.hpp"
#include "shell/events.hpp"
#include "shell/main_loop.hpp"
#include "shell/server.hpp"
#include "shell/shell.hpp"
#include "usage.hpp"

namespace {

using namespace marlow_desktop_lib;
using fin_core::day::Day;

// MARLOW_BENCH_LINES sets a smaller store for a quick run.
using bench_lines::line_count;
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
constexpr int kDays = 3652;  // ten years
constexpr int kAccounts = 6;
constexpr int kPayees = 300;
constexpr int kCategories = 40;

struct Served {
  bench_store::Store store{"desktop-commands-bench-", &fill};
  shell::Shell app{std::make_unique<shell::HeadlessLoop>(), {}};
  shell::EventHub hub;
  std::unique_ptr<shell::HttpServer> server;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers bearer;
  std::string& error = store.error;
  double fill_seconds = store.fill_seconds;

  Served() {
    if (!error.empty()) return;
    app.state().manage(std::make_shared<Books>(
        std::move(*store.db),
        std::make_shared<fin_core::FixedClock>(kFirst + std::chrono::days(kDays))));
    auto token = shell::make_token();
    if (!token) {
      error = token.error();
      return;
    }
    bearer = {{"Authorization", "Bearer " + *token}};
    server = std::make_unique<shell::HttpServer>(std::span<const shell::Asset>(),
                                                 command_handler(app), hub, *token);
    if (auto up = server->start(); !up) {
      error = up.error();
      return;
    }
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(std::chrono::seconds(120));
  }
  ~Served() {
    if (server) server->stop();
  }

  // Lines spread evenly over the ten years, one in twenty uncategorised and one in fifty entered
  // by hand.
  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    MARLOW_ASSIGN_OR_RETURN(auto writer, bench_lines::Writer::begin(db));
    for (int a = 1; a <= kAccounts; ++a)
      MARLOW_TRY(writer.account(a, "Account " + std::to_string(a)));
    for (int c = 1; c <= kCategories; ++c)
      MARLOW_TRY(writer.category(c, "Category " + std::to_string(c)));
    const int lines = line_count();
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> payee(0, kPayees - 1);
    std::uniform_int_distribution<int> account_of(1, kAccounts);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::int64_t> cents(100, 40000);
    for (int i = 0; i < lines; ++i) {
      const int p = payee(rng);
      std::optional<std::int64_t> category_id;
      if (percent(rng) >= 5) category_id = p % kCategories + 1;
      const std::int64_t amount = percent(rng) < 10 ? cents(rng) * 5 : -cents(rng);
      MARLOW_TRY(writer.line({account_of(rng),
                              kFirst + std::chrono::days(static_cast<long long>(i) * kDays / lines),
                              amount, "Merchant " + std::to_string(p) + " store", category_id,
                              (i % 50 == 0 ? "manual|0|" : "bench|") + std::to_string(i),
                              fmt::format("d:bench{}", i)}));
    }
    return writer.commit();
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
