// A long import while the page keeps reading: a new 100,000-line CSV statement sent to the
// `import_file` command over HTTP while 50 clients, each on its own connection, keep asking for
// `accounts` and `transactions` until the import has answered. Every request goes to the shell's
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
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench_store.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "lib.hpp"
#include "shell/access.hpp"
#include "shell/events.hpp"
#include "shell/main_loop.hpp"
#include "shell/server.hpp"
#include "shell/shell.hpp"

namespace {

using namespace marlow_desktop_lib;
using Clock = std::chrono::steady_clock;

constexpr int kReaders = 50;
constexpr auto kLongest = std::chrono::minutes(10);

int line_count() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1, std::atoi(text));
  return 100'000;
}

// A CSV statement of `lines` lines over two years, payees distinct per line.
std::string statement(int lines, unsigned seed) {
  std::mt19937_64 rng(seed);
  const auto first = *fin_core::day::parse_day("2024-01-01");
  std::string csv = "Date,Description,Amount\n";
  for (int i = 0; i < lines; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 731));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP{} {} {},-{}.{:02}\n", fin_core::day::format_day(day), rng() % 300,
                       seed, i, cents / 100, cents % 100);
  }
  return csv;
}

// The import command's arguments: the file as its list of bytes, as the page sends it.
std::string import_body(const std::string& csv) {
  std::string body = R"({"name":"statement.csv","account":"Checking","kind":"checking","bytes":[)";
  body.reserve(csv.size() * 4 + 100);
  for (std::size_t i = 0; i < csv.size(); ++i) {
    if (i > 0) body += ',';
    body += std::to_string(static_cast<unsigned char>(csv[i]));
  }
  body += "]}";
  return body;
}

struct Served {
  bench_store::Store store{"import-load-bench-"};
  shell::Shell app{std::make_unique<shell::HeadlessLoop>(), {}};
  shell::EventHub hub;
  std::unique_ptr<shell::HttpServer> server;
  httplib::Headers bearer;
  std::string& error = store.error;

  Served() {
    if (!error.empty()) return;
    app.state().manage(std::make_shared<Books>(
        std::move(*store.db),
        std::make_shared<fin_core::FixedClock>(*fin_core::day::parse_day("2026-03-01"))));
    auto token = shell::make_token();
    if (!token) {
      error = token.error();
      return;
    }
    bearer = {{"Authorization", "Bearer " + *token}};
    server = std::make_unique<shell::HttpServer>(std::span<const shell::Asset>(),
                                                 command_handler(app), hub, *token);
    if (auto up = server->start(); !up) error = up.error();
  }
  ~Served() {
    if (server) server->stop();
  }

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    c->set_read_timeout(std::chrono::minutes(10));
    c->set_write_timeout(std::chrono::minutes(10));
    return c;
  }

  // The answer's text when the command failed, else empty.
  std::string import(const std::string& body) const {
    auto answer = client()->Post("/ipc/import_file", bearer, body, "application/json");
    if (!answer) return "no answer";
    if (answer->status != 200 || answer->body.rfind(R"({"ok":true)", 0) != 0) return answer->body;
    return {};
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

double at(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

void BM_ImportWhileFiftyClientsRead(benchmark::State& state) {
  Served s;
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const auto first_started = Clock::now();
  if (auto failed = s.import(import_body(statement(line_count(), 1))); !failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  std::fprintf(stderr, "first import alone: %.2f s\n",
               std::chrono::duration<double>(Clock::now() - first_started).count());
  const std::string body = import_body(statement(line_count(), 2));
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::vector<double> waits;
    std::size_t failed = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&, r] {
        auto client = s.client();
        std::vector<double> mine;
        std::size_t bad = 0;
        const auto stop_at = Clock::now() + kLongest;
        for (int n = 0; !done.load() && Clock::now() < stop_at; ++n) {
          const bool listing = (r + n) % 2 == 0;
          const auto started = Clock::now();
          auto answer =
              listing ? client->Post(
                            "/ipc/transactions", s.bearer,
                            R"({"from":"2024-01-01","to":"2026-12-31","onlyUncategorized":false})",
                            "application/json")
                      : client->Post("/ipc/accounts", s.bearer, "{}", "application/json");
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
          if (!answer || answer->status != 200 || answer->body.rfind(R"({"ok":true)", 0) != 0) {
            if (bad++ == 0)
              std::fprintf(stderr, "a read failed: %s\n",
                           answer ? answer->body.substr(0, 200).c_str()
                                  : httplib::to_string(answer.error()).c_str());
          }
        }
        std::lock_guard guard(mutex);
        waits.insert(waits.end(), mine.begin(), mine.end());
        failed += bad;
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the readers are under way
    const auto started = Clock::now();
    const std::string answer = s.import(body);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    done = true;
    for (auto& t : readers) t.join();
    if (!answer.empty()) {
      state.SkipWithError(answer.c_str());
      return;
    }
    std::sort(waits.begin(), waits.end());
    figures =
        Figures{seconds,      at(waits, 0.5), at(waits, 0.99), waits.empty() ? 0 : waits.back(),
                waits.size(), failed};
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
