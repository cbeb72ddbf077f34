// Statement import into growing books: a 100,000-line statement into a store that already holds
// 100,000 and then 1,000,000 lines, and the same statement again (every row a duplicate), in lines
// per second. The stored lines span ten years of ten accounts, with statement, hand-entered and
// bank-fed keys and one import span per account; the statement covers the last two years of the
// first account, in day order as statements come, so it weighs a tenth of the stored lines of
// those years as near duplicates.
// Each store is built once per run (every trigger runs for every line, so that takes a while).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_store.hpp"
#include "db_impl.hpp"
#include "fin_db/db.hpp"
#include "fin_db/import.hpp"
#include "fin_db/ledger.hpp"
#include "import_books.hpp"
#include "statement.hpp"

namespace {

using fin_db::Db;
using fin_db::ledger::NewTxn;

constexpr int kStatementLines = 100'000;

struct Store : bench_store::Store {
  std::vector<NewTxn> statement;
  bool imported = false;

  explicit Store(int stored)
      : bench_store::Store("fin-db-import-bench-", [stored](Db& db) { return build(db, stored); }) {
    if (error.empty()) make_statement();
  }

  // The setup alone runs with a large page cache; the imports measured run as the store opens.
  static tl::expected<void, fin_db::DbError> build(Db& db, int stored) {
    const auto started = std::chrono::steady_clock::now();
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    const std::string cache = fin_db::detail::query_text(conn, "PRAGMA cache_size")
                                  .value_or(std::nullopt)
                                  .value_or("-2000");
    (void)fin_db::detail::exec(conn, "PRAGMA cache_size = -262144");
    auto filled = import_books::fill(db, stored, {.fed_and_by_hand = true, .known = false});
    (void)fin_db::detail::exec(conn, ("PRAGMA cache_size = " + cache).c_str());
    std::fprintf(stderr, "built a store of %d lines in %.1f s\n", stored,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return filled;
  }

  void make_statement() {
    const auto names = import_books::payees(false);
    for (const auto& [day, cents, payee] : import_books::statement_lines(kStatementLines, names))
      statement.push_back(
          {fin_db::ledger::AccountId{1}, day, cents, *payee, "", std::nullopt, std::nullopt});
    // Statements list their lines by day.
    std::stable_sort(statement.begin(), statement.end(),
                     [](const NewTxn& a, const NewTxn& b) { return a.day < b.day; });
  }
};

Store& store(int stored) {
  static std::map<int, std::unique_ptr<Store>> stores;
  auto& s = stores[stored];
  if (!s) s = std::make_unique<Store>(stored);
  return *s;
}

// Seconds of each run, by (stored lines, re-import), for the summary.
std::map<std::pair<int, bool>, double> seconds;

void BM_Import(benchmark::State& state, bool again) {
  const int stored = static_cast<int>(state.range(0));
  Store& s = store(stored);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  if (again && !s.imported) {
    state.PauseTiming();
    (void)fin_db::imports::import_batch(*s.db, s.statement);
    s.imported = true;
    state.ResumeTiming();
  }
  fin_db::ledger::Imported result;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto r = fin_db::imports::import_batch(*s.db, s.statement);
    seconds[{stored, again}] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    result = *r;
    s.imported = true;
  }
  state.counters["added"] = static_cast<double>(result.added);
  state.counters["skipped"] = static_cast<double>(result.skipped);
  state.counters["lines_per_s"] = benchmark::Counter(
      static_cast<double>(kStatementLines) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void stored_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Import, new_statement, false)->Apply(stored_sizes);
BENCHMARK_CAPTURE(BM_Import, same_statement_again, true)->Apply(stored_sizes);

void summary() {
  for (const bool again : {false, true}) {
    const auto small = seconds.find({100'000, again});
    const auto large = seconds.find({1'000'000, again});
    if (small == seconds.end() || large == seconds.end()) continue;
    std::printf(
        "%s: %.0f lines/s with 100,000 lines stored, %.0f lines/s with 1,000,000 stored; "
        "10x the stored lines costs %.2fx the time\n",
        again ? "re-import (all duplicates)" : "import of a new statement",
        kStatementLines / small->second, kStatementLines / large->second,
        large->second / small->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
