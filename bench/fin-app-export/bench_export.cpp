// The transaction export of every line of a store of 1,000,000 lines (MARLOW_BENCH_LINES sets
// fewer): ten accounts over ten years, the business side on, two in a hundred lines split over
// both sides. Targets: the CSV and the workbook each within twice one `txns_between` read of the
// same lines; the workbook's peak added memory under three times its size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/reports/exports.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_db/lines.hpp"
#include "statement.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::day::Day;

const Day kFirst = *fin_core::day::parse_day("2016-01-01");
// Ten years with three leap days: 3,653 days from 2016-01-01 lead to 2026-01-01. The last line of
// a full store falls on 2025-12-31, and the books' clock stands on the day after.
constexpr int kDays = 3653;
constexpr int kAccounts = 10;

// A value that is set is taken as it is: text without a leading number gives 0, and the store then
// has accounts and categories but no lines.
int lines() {
  const char* n = std::getenv("MARLOW_BENCH_LINES");
  return n != nullptr ? std::atoi(n) : 1'000'000;
}

// Accounts and categories go in before the lines that carry their ids, and each split part after
// its line. A single transaction covers them all.
tl::expected<void, fin_db::DbError> fill(fin_db::Db& db, int count) {
  using fin_db::detail::Statement;
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  auto account = Statement::prepare(
      conn, "INSERT INTO account(id, name, kind, side) VALUES (?1, ?2, 'checking', ?3)");
  auto cat =
      Statement::prepare(conn, "INSERT INTO category(id, name, kind) VALUES (?1, ?2, 'expense')");
  auto line = Statement::prepare(
      conn,
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, "
      "memo, category_id, dedupe_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
  auto part = Statement::prepare(
      conn, "INSERT INTO split(txn_id, category_id, cents, side) VALUES (?1,?2,?3,?4)");
  if (!account || !cat || !line || !part)
    return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  for (int a = 1; a <= kAccounts; ++a) {
    // Accounts 9 and 10 are business, the other eight personal.
    if (auto r =
            account->bind(a, "Account " + std::to_string(a), a > 8 ? "business" : "personal").run();
        !r)
      return tl::unexpected(r.error());
  }
  for (int k = 1; k <= 50; ++k) {
    if (auto r = cat->bind(k, "Category " + std::to_string(k)).run(); !r)
      return tl::unexpected(r.error());
  }
  // Payees that put the writers to work: a comma, which a CSV field must quote, letters that take
  // two bytes in UTF-8, an apostrophe and signs.
  const char* payees[] = {"TRADER JOE'S #552", "Caf\u00e9 M\u00fcller", "AMAZON MKTPL*2K4L91",
                          "Smith, J", "PAYROLL DEPOSIT ACME"};
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<std::int64_t> amount(100, 50000);
  for (int i = 0; i < count; ++i) {
    // Spreads the lines evenly in date order: of 1,000,000 lines, number 500,000 gets day 1826,
    // which is 2020-12-31. The product passes three billion, too much for a 32-bit int, hence the
    // long long.
    const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / count);
    const auto keys = fin_db::ledger::PeriodKeys::of(d);
    // About 8 lines in 100 bring in 4.00 to 2,000.00; the rest spend 1.00 to 500.00.
    const std::int64_t cents = pct(rng) < 8 ? amount(rng) * 4 : -amount(rng);
    const int k = 1 + i % 50;
    auto r = line->bind(1 + i % kAccounts, fin_core::day::format_day(d), keys.week, keys.month,
                        keys.quarter, keys.year, cents, payees[i % 5],
                        i % 7 == 0 ? "card ending 4242" : "", k, "b|" + std::to_string(i))
                 .run();
    if (!r) return tl::unexpected(r.error());
    if (pct(rng) < 2) {
      // Read before the parts are inserted, because a later insert on this connection can replace
      // the value.
      const std::int64_t id = sqlite3_last_insert_rowid(conn);
      if (auto p = part->bind(id, k, cents / 3, "business").run(); !p)
        return tl::unexpected(p.error());
      // The second part is what the first left over, so the two always add up to the line: -1000
      // splits into -333 and -667. Its category is the next one, with 50 going round to 1, so it
      // never equals the first.
      if (auto p =
              part->bind(id, 1 + k % 50, cents - cents / 3, std::optional<std::string>()).run();
          !p)
        return tl::unexpected(p.error());
    }
  }
  return tx->commit();
}

// The books, with the business side on so that the side filter is exercised.
struct Store : bench_books::Books {
  Store()
      : Books(
            "fin-app-export-bench-",
            [](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
              // The setting is written only after the fill has committed; when the fill fails, its
              // error is returned instead.
              if (auto r = fill(db, lines()); !r) return r;
              return db.set_setting("business_enabled", "1");
            },
            kFirst + std::chrono::days(kDays)) {}
};

// Built on the first call and shared by all three benchmarks.
Store& store() {
  static Store s;
  return s;
}

constexpr std::string_view kFrom = "2016-01-01";
constexpr std::string_view kTo = "2026-12-31";

// Finds the line that starts with the key and reads its number; strtoull skips the blanks and
// stops before the unit, so "VmRSS:   1234 kB" gives 1234. The answer is 0 when the file or the
// key is absent.
std::size_t status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string text;
  while (std::getline(in, text))
    if (text.rfind(key, 0) == 0) return std::strtoull(text.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

// Runs `step` once per iteration; the size of its answer is reported, and the peak memory it
// added over what was resident before.
template <class Step>
void measure(benchmark::State& state, Step step) {
  // Fetched before the loop, so building the store is not timed.
  Store& s = store();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::size_t size = 0;
  std::size_t added_peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = status_kb("VmRSS:") * 1024;
    // On Linux, writing 5 here resets the peak resident size to the present one. Without it VmHWM
    // would still hold an earlier peak, such as that of filling the store. The temporary stream
    // closes at the end of the statement, so the reset is done before the step starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
    auto r = step(*s.app);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    state.PauseTiming();
    // Both readings are turned from kB into bytes. Each iteration overwrites the figure, so the
    // last one is reported.
    added_peak = status_kb("VmHWM:") * 1024 - before;
    size = r->size();
    benchmark::DoNotOptimize(r);
    // The answer is destroyed at the end of the loop body, after the timer resumes, so freeing it
    // counts towards the time.
    state.ResumeTiming();
  }
  state.counters["size"] = static_cast<double>(size);  // lines read, or bytes written
  state.counters["added_peak_MB"] = static_cast<double>(added_peak) / 1e6;
}

// The yardstick for both exports, over the same dates and the same store.
void BM_ReadEveryLine(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    return fin_app::from_store(fin_db::lines::txns_between(
        app.db(), *fin_core::day::parse_day(kFrom), *fin_core::day::parse_day(kTo)));
  });
}

void BM_ExportCsv(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    return fin_app::exports::side_transactions_csv(app, *fin_core::day::parse_day(kFrom),
                                                   *fin_core::day::parse_day(kTo), std::nullopt);
  });
}

void BM_ExportXlsx(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    return fin_app::exports::side_transactions_xlsx(app, *fin_core::day::parse_day(kFrom),
                                                    *fin_core::day::parse_day(kTo), std::nullopt);
  });
}

BENCHMARK(BM_ReadEveryLine)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
