// The `accounts` read after a change, over HTTP as the page asks it (the page asks for the
// accounts after every change, so the first read after one is what a person waits for), on
// books of 100,000 and of 1,000,000 lines (MARLOW_BENCH_LINES: that one size instead):
//  - the read after a start: the session that filled the books closes and the program opens
//    them again;
//  - the read after each of five hand-entered lines;
//  - the read after each of two new 100,000-line statements imported into an account of the
//    books (a tenth of MARLOW_BENCH_LINES, when it is set);
// each beside the read after it (the reader's kept answer), and the change's own time.
// The books are filled anew for each size.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_served.hpp"
#include "bench_store.hpp"
#include "bench_ten_years.hpp"
#include "fin_core/clock.hpp"
#include "fin_db/db.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHandLines = 5;
constexpr int kImports = 2;

std::optional<int> lines_asked() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(10, std::atoi(text));
  return std::nullopt;
}

double ms_since(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// A change's time and the two reads of the accounts after it, in ms.
struct After {
  double change = 0;
  double first = 0;
  double again = 0;
};

// Lowest–highest (median) of one figure of `runs`.
std::string spread(const std::vector<After>& runs, double After::*figure) {
  std::vector<double> v;
  for (const After& a : runs) v.push_back(a.*figure);
  std::sort(v.begin(), v.end());
  if (v.size() == 1) return fmt::format("{:.0f} ms", v.front());
  return fmt::format("{:.0f}–{:.0f} ms (median {:.0f})", v.front(), v.back(),
                     bench_served::at(v, 0.5));
}

void BM_AccountsAfterAChange(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int statement_lines = lines_asked() ? std::max(1, lines / 10) : 100'000;
  bench_store::Store store("read-after-write-bench-", [lines](fin_db::Db& db) {
    return bench_ten_years::fill_lines(db, lines);
  });
  if (!store.error.empty()) {
    state.SkipWithError(store.error.c_str());
    return;
  }
  // The filling session ends as a person's does, and the program starts again over its books.
  store.db.reset();
  auto db = fin_db::Db::open_encrypted(store.dir / "marlow.db", bench_store::kKey);
  if (!db) {
    state.SkipWithError(db.error().text().c_str());
    return;
  }
  bench_served::Served http(std::make_shared<marlow_desktop_lib::Books>(
      std::move(*db), std::make_shared<fin_core::FixedClock>(bench_ten_years::today())));
  if (!http.error.empty()) {
    state.SkipWithError(http.error.c_str());
    return;
  }
  auto client = http.client();
  std::string failed;
  const auto ask = [&](std::string_view command, const std::string& body) {
    const auto started = Clock::now();
    if (auto f = http.failure(*client, command, body); !f.empty() && failed.empty())
      failed = fmt::format("{}: {}", command, f);
    return ms_since(started);
  };
  const auto after = [&](std::string_view command, const std::string& body) {
    After a;
    a.change = command.empty() ? 0 : ask(command, body);
    a.first = ask("accounts", "{}");
    a.again = ask("accounts", "{}");
    return a;
  };
  std::vector<std::string> statements;
  for (int i = 0; i < kImports; ++i)
    statements.push_back(bench_served::import_body(
        bench_served::statement(statement_lines, static_cast<unsigned>(i + 1)), "Account 1"));

  for (auto _ : state) {
    const After start = after({}, {});
    std::vector<After> by_hand;
    for (int i = 0; i < kHandLines; ++i)
      by_hand.push_back(after(
          "add_transaction",
          fmt::format(R"({{"accountId":1,"day":"2026-12-{:02}","cents":-{},"payee":"Corner Cafe",)"
                      R"("category":null,"note":""}})",
                      20 + i, 1234 + i)));
    std::vector<After> imported;
    for (const std::string& body : statements) imported.push_back(after("import_file", body));
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
    const auto print = [](const std::string& label, const std::vector<After>& runs,
                          const char* change) {
      std::printf("  %-40s %s, then %s", label.c_str(), spread(runs, &After::first).c_str(),
                  spread(runs, &After::again).c_str());
      if (*change != '\0') std::printf("; %s %s", change, spread(runs, &After::change).c_str());
      std::printf("\n");
    };
    std::printf("accounts over %d lines, the first read after each, then the read after it:\n",
                lines);
    print("after a start:", {start}, "");
    print(fmt::format("after a hand-entered line ({} lines):", kHandLines), by_hand,
          "the line took");
    print(fmt::format("after a {}-line import ({} imports):", statement_lines, kImports), imported,
          "the import took");
    std::fflush(stdout);
    state.counters["startMs"] = start.first;
    const auto slowest = [](const std::vector<After>& runs) {
      double most = 0;
      for (const After& a : runs) most = std::max(most, a.first);
      return most;
    };
    state.counters["handMaxMs"] = slowest(by_hand);
    state.counters["importMaxMs"] = slowest(imported);
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  if (const auto asked = lines_asked()) {
    b->Arg(*asked);
  } else {
    b->Arg(100'000)->Arg(1'000'000);
  }
}

BENCHMARK(BM_AccountsAfterAChange)
    ->Apply(sizes)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
