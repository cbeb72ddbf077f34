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
#include "statement.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::day::Day;

constexpr int kDefaultStored = 1'000'000;
constexpr int kStatementLines = 100'000;
constexpr int kAccounts = 10;
constexpr int kYears = 10;
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kStatementFirst = *fin_core::day::parse_day("2024-01-01");
const Day kToday = *fin_core::day::parse_day("2026-01-15");

// Payees of distinct first words, so that only lines of one counterparty look alike; some of
// them are known to the starter rules.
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
  for (int i = 0; i < 300; ++i)
    out.push_back(fmt::format("{}{} {}", kStart[i % 20], kEnd[(i / 20) % 15], kKind[i % 7]));
  for (const char* known : {"STARBUCKS #1234", "SHELL OIL 5521", "NETFLIX.COM", "PAYROLL ACME INC"})
    out.emplace_back(known);
  return out;
}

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
    statement = make_statement();
  }

  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    auto tx = fin_db::detail::Transaction::begin(conn);
    if (!tx) return tl::unexpected(tx.error());
    auto account =
        Statement::prepare(conn, "INSERT INTO account(id, name, kind) VALUES (?1, ?2, 'checking')");
    auto line = Statement::prepare(
        conn,
        "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
        "cents, payee, memo, dedupe_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
    auto span = Statement::prepare(
        conn, "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)");
    if (!account || !line || !span)
      return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = account->bind(a, fmt::format("Account {}", a)).run(); !r)
        return tl::unexpected(r.error());
    }
    const auto names = payees();
    std::mt19937_64 rng(7);
    const int days =
        static_cast<int>((fin_core::day::add_months(kFirst, 12 * kYears) - kFirst).count());
    for (int i = 0, n = stored_lines(); i < n; ++i) {
      const int a = 1 + i % kAccounts;
      const Day day =
          kFirst + std::chrono::days(static_cast<int>(rng() % static_cast<unsigned>(days)));
      const auto keys = fin_db::ledger::PeriodKeys::of(day);
      const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
      const std::string& payee = names[rng() % names.size()];
      const std::string text_day = fin_core::day::format_day(day);
      const std::string memo = fmt::format("ref {}", i);
      auto r = line->bind(a, text_day, keys.week, keys.month, keys.quarter, keys.year, cents, payee,
                          memo, fmt::format("{}|{}|{}|{}|{}#0", a, text_day, cents, payee, memo))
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

  static std::string make_statement() {
    const auto names = payees();
    std::mt19937_64 rng(11);
    std::string csv = "Date,Description,Amount\n";
    for (int i = 0; i < kStatementLines; ++i) {
      const Day day = kStatementFirst + std::chrono::days(static_cast<int>(rng() % 731));
      const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
      csv += fmt::format("{},{} {},-{}.{:02}\n", fin_core::day::format_day(day),
                         names[rng() % names.size()], i, -cents / 100, -cents % 100);
    }
    return csv;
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
