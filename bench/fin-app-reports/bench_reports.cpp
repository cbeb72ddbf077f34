// The Overview's and the net worth page's figures over a store of 1,000,000 lines: ten years of
// eight accounts (cards and a loan among them). Net worth reports stored lines per second (the
// goal, at most 1 µs a line, is 1,000,000 a second), the weekly recap and the spending pace their
// wall time (goals 0.5 s and 20 ms). The household workbook of the last year: its preparation
// under the lock (goal 1 s) and its sheets and file without the plan runs (goal at most 2 µs a
// line, 500,000 lines a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/books/history.hpp"
#include "fin_app/reports/dashboard.hpp"
#include "fin_app/reports/net_worth.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_app/reports/workbook.hpp"
#include "fin_core/day.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;

// All six benchmarks read one store of synthetic lines, which books() opens and fill() loads by
// direct SQL the first time it is asked for. per_line() wraps the two net worth benchmarks and
// adds a rate over the whole store, while the recap, the pace and the workbook's preparation go to
// the measure helper directly. The sheets benchmark runs its own loop, because its preparation
// must stay outside the timing. The workbook's year has to lie within the span of days set here.
constexpr int kLines = 1'000'000;
constexpr int kAccounts = 8;
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
// Ten years with the leap days of 2020 and 2024, so the last day is 2026-12-31.
constexpr int kDays = 3652;
// Indexed by account id less one. Raising kAccounts without adding kinds would leave null pointers
// at the end.
const char* const kKinds[kAccounts] = {"checking",   "savings",    "credit",   "loan",
                                       "investment", "retirement", "checking", "credit"};

tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
  using fin_db::detail::Statement;
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  // One transaction for the whole load: without it SQLite would commit each of the million inserts
  // by itself, which is far slower. An early return skips the commit.
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  auto account = Statement::prepare(
      conn, "INSERT INTO account(id, name, kind, opening_cents) VALUES (?1, ?2, ?3, ?4)");
  auto line = Statement::prepare(conn,
                                 "INSERT INTO txn(account_id, day, week_key, month_key, "
                                 "quarter_key, year_key, cents, payee, dedupe_key) "
                                 "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
  if (!account || !line) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  // Ids are given explicitly, from 1 to 8, because the lines below draw their account from that
  // same range.
  for (int a = 1; a <= kAccounts; ++a)
    if (auto r = account->bind(a, "Account " + std::to_string(a), kKinds[a - 1], 100000 * a).run();
        !r)
      return tl::unexpected(r.error());
  // A fixed seed gives the same lines on each run with the same standard library. A draw added or
  // moved below shifts those that follow.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<std::int64_t> amount(100, 40000);
  std::uniform_int_distribution<int> which(1, kAccounts);
  for (int i = 0; i < kLines; ++i) {
    const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / kLines);
    // Raw inserts must fill the period columns themselves, from the same day as the line's.
    const auto keys = fin_db::ledger::PeriodKeys::of(d);
    // About 15% of lines bring in 600 to 240,000 cents and the others take out 100 to 40,000,
    // which nearly balances: 0.15 × 120,300 is 18,045 against 0.85 × 20,050, or about 17,043.
    const std::int64_t cents = pct(rng) < 15 ? amount(rng) * 6 : -amount(rng);
    const std::string payee = pct(rng) < 2 ? "Monthly fee" : "Shop " + std::to_string(pct(rng));
    if (auto r = line->bind(which(rng), fin_core::day::format_day(d), keys.week, keys.month,
                            keys.quarter, keys.year, cents, payee, "r|" + std::to_string(i))
                     .run();
        !r)
      return tl::unexpected(r.error());
  }
  return tx->commit();
}

bench_books::Books& books() {
  // The day passed is 2027-01-01, one after the last line's, so no line lies in the future.
  static bench_books::Books b("fin-app-reports-bench-", &fill, kFirst + std::chrono::days(kDays));
  return b;
}

// Stored lines per second of wall time: at least 1,000,000 is at most 1 µs a line.
template <class Step>
void per_line(benchmark::State& state, Step step) {
  bench_books::measure(
      state, books(), "periods", [&](fin_app::App& app, benchmark::State&) { return step(app); },
      [](const auto& r) { return r.size(); });
  // The flag multiplies by the iterations before dividing by time. The whole store is counted,
  // whatever part the step reads.
  state.counters["lines_per_s"] =
      benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NetWorthSeries_260Weeks(benchmark::State& state) {
  per_line(state, [](fin_app::App& app) {
    // 260 weeks reach back about five of the ten years. Only the periods are kept, as per_line
    // needs a result with a size().
    return fin_app::net_worth::net_worth_series(app, "week", 260, std::nullopt, std::nullopt)
        .map([](fin_app::net_worth::NetWorthSeries s) { return s.periods; });
  });
}

void BM_NetWorthHistory_120Months(benchmark::State& state) {
  per_line(state, [](fin_app::App& app) { return fin_app::history::net_worth_history(app, 120); });
}

void BM_WeeklyRecap(benchmark::State& state) {
  bench_books::measure(
      state, books(), "moves",
      [](fin_app::App& app, benchmark::State&) { return fin_app::recap::weekly_recap(app); },
      [](const fin_app::recap::WeeklyRecap& r) { return r.moves.size(); });
}

void BM_SpendingPace(benchmark::State& state) {
  bench_books::measure(
      state, books(), "days",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::dashboard::spending_pace_on(app, app.today());
      },
      [](const fin_app::dashboard::SpendingPace& p) { return p.this_days.size(); });
}

// The last year in the store, holding 99,945 of its lines: those from number 900,055 on.
constexpr const char* kYearFrom = "2026-01-01";
constexpr const char* kYearTo = "2026-12-31";

void BM_PrepareWorkbook_OneYear(benchmark::State& state) {
  bench_books::measure(
      state, books(), "lines",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::workbook::prepare(app, kYearFrom, kYearTo);
      },
      [](const fin_app::workbook::WorkbookPrep& p) { return p.lines.size(); });
}

void BM_WorkbookSheets_OneYear(benchmark::State& state) {
  // measure is not used here, so whether the store could be made is checked by hand.
  if (!books().error.empty()) return state.SkipWithError(books().error.c_str());
  // Prepared once, before the loop, so that only building the sheets and the file is timed.
  auto prep = fin_app::workbook::prepare(*books().app, kYearFrom, kYearTo);
  if (!prep) return state.SkipWithError(prep.error().text().c_str());
  const fin_app::workbook::PlanRuns no_runs;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto sheets = fin_app::workbook::sheets(*prep, no_runs);
    if (!sheets) return state.SkipWithError(sheets.error().text().c_str());
    // Writing the file is timed along with the sheets; the size of the last one is reported below.
    bytes = fin_report::xlsx::workbook(*sheets).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // The year's prepared lines are counted here, not kLines, since the sheets are built from them
  // alone.
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(prep->lines.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// By default the benchmarks run in this order, so the first one fills the store for the rest.
BENCHMARK(BM_NetWorthSeries_260Weeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetWorthHistory_120Months)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyRecap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpendingPace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareWorkbook_OneYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookSheets_OneYear)->Unit(benchmark::kMillisecond);

}  // namespace
