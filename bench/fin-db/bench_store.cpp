// Opening and migrating a new encrypted store, and adding lines with every trigger at work.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_store.hpp"
#include "db_impl.hpp"
#include "fin_core/testing/temp_folder.hpp"
#include "fin_db/db.hpp"
#include "statement.hpp"

namespace {

using bench_store::kKey;
using fin_core::testing::TempFolder;
using fin_db::Db;

// Creates, keys and migrates a store through all 27 scripts.
void BM_OpenNewStore(benchmark::State& state) {
  TempFolder dir;
  int n = 0;
  for (auto _ : state) {
    const auto path = dir / ("store-" + std::to_string(n++) + ".db");
    auto db = Db::open_encrypted(path, kKey);
    if (!db) {
      state.SkipWithError(db.error().text().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenNewStore)->Unit(benchmark::kMillisecond);

// Reopening an existing store: the key derivation and the proof, no migration.
void BM_OpenExistingStore(benchmark::State& state) {
  TempFolder dir;
  const auto path = dir / "marlow.db";
  if (!Db::open_encrypted(path, kKey)) state.SkipWithError("could not create the store");
  for (auto _ : state) {
    auto db = Db::open_encrypted(path, kKey);
    benchmark::DoNotOptimize(db);
  }
}
BENCHMARK(BM_OpenExistingStore)->Unit(benchmark::kMillisecond);

// Adds state.range(0) statement lines in one transaction while household sync captures, so the
// trash guard, history, household-id and outbox triggers all run for every line.
void BM_InsertLines(benchmark::State& state) {
  const auto lines = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    bench_store::Store store("fin-db-bench-");
    if (!store.error.empty()) {
      state.SkipWithError(store.error.c_str());
      break;
    }
    auto& db = store.db;
    sqlite3* conn = fin_db::detail::DbAccess::conn(*db);
    (void)fin_db::detail::exec(conn,
                               "INSERT INTO account(id, name, kind) VALUES (1, 'Checking', "
                               "'checking'); UPDATE sync_state SET on_ = 1;");
    auto insert = fin_db::detail::Statement::prepare(
        conn,
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, "
        "payee, memo, category_id, stream, dedupe_key) VALUES "
        "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
    state.ResumeTiming();

    auto tx = fin_db::detail::Transaction::begin(conn);
    for (std::int64_t i = 0; i < lines && insert && tx; ++i) {
      const std::int64_t cents = -100 - i % 5000;
      auto done = insert
                      ->bind(1, "2026-03-05", "2026-W10", "2026-03", "2026-Q1", "2026", cents,
                             "COFFEE SHOP", "", std::nullopt, std::nullopt,
                             "1|2026-03-05|" + std::to_string(cents) + "|COFFEE SHOP||#" +
                                 std::to_string(i))
                      .run();
      if (!done) {
        state.SkipWithError(done.error().text().c_str());
        break;
      }
    }
    if (!insert || !tx || !tx->commit()) state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertLines)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
