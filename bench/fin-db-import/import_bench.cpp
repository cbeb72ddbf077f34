// Statement import into growing books: a 100,000-line statement into a store that already holds
// 100,000 and then 1,000,000 lines, and the same statement again (every row a duplicate), in lines
// per second. The stored lines span ten years of ten accounts, with statement, hand-entered and
// bank-fed keys and one import span per account; the statement covers the last two years of the
// first account, in day order as statements come, so it weighs a tenth of the stored lines of
// those years as near duplicates.
// Each store is built once per run (every trigger runs for every line, so that takes a while).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_store.hpp"
#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_db/import.hpp"
#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;
using fin_db::Db;
using fin_db::ledger::NewTxn;

constexpr int kAccounts = 10;
constexpr int kStatementLines = 100'000;
constexpr int kYears = 10;
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kStatementFirst = *fin_core::day::parse_day("2024-01-01");

// Payees of distinct first words, so that only lines of one counterparty look alike.
std::vector<std::string> payees() {
  static const char* const kStart[] = {"KOR", "BEL", "MAR", "TIS", "VON", "DRU", "PAL",
                                       "QUE", "SAN", "HOL", "FEN", "GAR", "LUM", "NOR",
                                       "ORB", "RIV", "WEX", "YAR", "ZEN", "CAL"};
  static const char* const kEnd[] = {"ANO",  "ETTI", "IKUS", "OLA",  "UMBRA",
                                     "ESTA", "INGO", "AVIA", "ORTH", "ELLE",
                                     "AMBO", "IDES", "USTE", "ONNA", "ERRA"};
  static const char* const kKind[] = {"MARKET", "CAFE",     "FUEL", "PHARMACY",
                                      "BOOKS",  "HARDWARE", "DINER"};
  std::vector<std::string> out;
  for (int i = 0; i < 300; ++i) {
    out.push_back(fmt::format("{}{} {}", kStart[i % 20], kEnd[(i / 20) % 15], kKind[i % 7]));
  }
  return out;
}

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
    auto filled = fill(db, stored);
    (void)fin_db::detail::exec(conn, ("PRAGMA cache_size = " + cache).c_str());
    std::fprintf(stderr, "built a store of %d lines in %.1f s\n", stored,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return filled;
  }

  static tl::expected<void, fin_db::DbError> fill(Db& db, int stored) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    auto tx = fin_db::detail::Transaction::begin(conn);
    if (!tx) return tl::unexpected(tx.error());
    auto account =
        Statement::prepare(conn, "INSERT INTO account(id, name, kind) VALUES (?1, ?2, 'checking')");
    auto line = Statement::prepare(
        conn,
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
        "cents, payee, memo, dedupe_key, external_id) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    auto span = Statement::prepare(
        conn, "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)");
    if (!account || !line || !span)
      return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
    const auto names = payees();
    std::mt19937_64 rng(7);
    const int days =
        static_cast<int>((fin_core::day::add_months(kFirst, 12 * kYears) - kFirst).count());
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = account->bind(a, fmt::format("Account {}", a)).run(); !r)
        return tl::unexpected(r.error());
    }
    for (int i = 0; i < stored; ++i) {
      const int a = 1 + i % kAccounts;
      const Day day =
          kFirst + std::chrono::days(static_cast<int>(rng() % static_cast<unsigned>(days)));
      const auto keys = fin_db::ledger::PeriodKeys::of(day);
      const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
      const std::string& payee = names[rng() % names.size()];
      const std::string text_day = fin_core::day::format_day(day);
      std::optional<std::string> external;
      std::string key;
      if (i % 50 == 0) {
        external = fmt::format("X{}", i);
        key = fmt::format("bank|item|X{}", i);
      } else if (i % 100 == 1) {
        key = fmt::format("manual|{}|0", i);
      } else {
        key = fmt::format("{}|{}|{}|{}|ref {}#0", a, text_day, cents, payee, i);
      }
      auto r = line->bind(a, text_day, keys.week, keys.month, keys.quarter, keys.year, cents, payee,
                          fmt::format("ref {}", i), key, external)
                   .run();
      if (!r) return tl::unexpected(r.error());
    }
    const std::string last = fin_core::day::format_day(kFirst + std::chrono::days(days - 1));
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = span->bind(a, fin_core::day::format_day(kFirst), last).run(); !r)
        return tl::unexpected(r.error());
    }
    return tx->commit();
  }

  void make_statement() {
    const auto names = payees();
    std::mt19937_64 rng(11);
    for (int i = 0; i < kStatementLines; ++i) {
      const Day day = kStatementFirst + std::chrono::days(static_cast<int>(rng() % 731));
      statement.push_back({fin_db::ledger::AccountId{1}, day,
                           -static_cast<std::int64_t>(100 + rng() % 50'000),
                           names[rng() % names.size()], "", std::nullopt, std::nullopt});
    }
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
