// The business books over a store of 1,000,000 lines: ten years of eight accounts (two of them
// business) and 1,000 merchants, each with a learned side rule. The side rules' run is measured
// against one full read of the ledger, both when it places a hundredth of the lines and when
// nothing is left to change, and Schedule C of a year and the quarterly estimate (the example
// household, the books' clock at the start of the January after the last year) beside it.
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_db/lines.hpp"
#include "fin_ledger/normalize.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;

constexpr int kLines = 1'000'000;
constexpr int kAccounts = 8;
constexpr int kMerchants = 1000;
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
constexpr int kDays = 3652;

// "vendor aaa", "vendor aab", ...: three letters, so no merchant key begins another.
std::string payee(int k) {
  return std::string("vendor ") + static_cast<char>('a' + k / 676) +
         static_cast<char>('a' + k / 26 % 26) + static_cast<char>('a' + k % 26) + " inc";
}
const char* const kCategories[] = {"Software", "Business meals", "Advertising", "Office supplies",
                                   "Travel",   "Groceries",      "Consulting",  "Web hosting"};

// Ten years of lines, a tenth of them money in, each merchant filed under one of the categories.
// The odd merchants are paid from the two business accounts and the even ones from the six
// personal accounts, but for one line in a hundred paid from an account of the other side: the
// lines the rules move.
tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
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
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
      "cents, payee, category_id, dedupe_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
  if (!account || !cat || !line) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  for (int a = 1; a <= kAccounts; ++a)
    if (auto r =
            account->bind(a, "Account " + std::to_string(a), a > 6 ? "business" : "personal").run();
        !r)
      return tl::unexpected(r.error());
  for (int c = 0; c < 8; ++c)
    if (auto r = cat->bind(c + 1, kCategories[c]).run(); !r) return tl::unexpected(r.error());
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<std::int64_t> amount(100, 50000);
  std::uniform_int_distribution<int> who(0, kMerchants - 1);
  std::uniform_int_distribution<int> personal(1, 6);
  std::uniform_int_distribution<int> business(7, 8);
  for (int i = 0; i < kLines; ++i) {
    const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / kLines);
    const auto keys = fin_db::ledger::PeriodKeys::of(d);
    const int k = who(rng);
    const std::int64_t cents = pct(rng) < 10 ? amount(rng) * 4 : -amount(rng);
    const bool on_business = (k % 2 == 1) != (pct(rng) == 0);
    const int acct = on_business ? business(rng) : personal(rng);
    if (auto r = line->bind(acct, fin_core::day::format_day(d), keys.week, keys.month, keys.quarter,
                            keys.year, cents, payee(k), k % 8 + 1, "b|" + std::to_string(i))
                     .run();
        !r)
      return tl::unexpected(r.error());
  }
  return tx->commit();
}

// The books with a learned rule for each merchant: the odd ones business, the even personal.
bench_books::Books& books() {
  static bench_books::Books b("fin-app-business-bench-", &fill, kFirst + std::chrono::days(kDays));
  static const bool ruled = [] {
    if (!b.error.empty()) return false;
    fin_ledger::side_rules::RuleSet rules;
    for (int k = 0; k < kMerchants; ++k)
      rules.emplace(fin_ledger::normalize::merchant_stem(payee(k)),
                    k % 2 ? "business" : "personal");
    if (auto r = fin_app::side_books::save_side_rules(*b.app, rules); !r)
      b.error = r.error().text();
    return true;
  }();
  (void)ruled;
  return b;
}

template <class Step, class Count>
void measure(benchmark::State& state, const char* what, Step step, Count counted) {
  bench_books::measure(
      state, books(), what, [&](fin_app::App& app, benchmark::State&) { return step(app); },
      counted);
}

// What the side rules' run is measured against: every line read once.
void BM_ReadWholeLedger(benchmark::State& state) {
  measure(
      state, "lines",
      [](fin_app::App& app) {
        return fin_app::from_store(fin_db::lines::txns_between(
            app.db(), fin_app::business::far_past(), fin_app::business::far_future()));
      },
      [](const auto& lines) { return lines.size(); });
}

// The first run places the lines whose rule differs from their account, a hundredth (registered
// first); later runs find nothing left to change.
void apply_rules(benchmark::State& state) {
  measure(
      state, "changed",
      [](fin_app::App& app) { return fin_app::side_books::apply_side_rules(app); },
      [](std::uint64_t n) { return n; });
}
void BM_ApplySideRules_FirstRun(benchmark::State& state) {
  apply_rules(state);
}
void BM_ApplySideRules_NothingLeft(benchmark::State& state) {
  apply_rules(state);
}

void BM_ScheduleCOfAYear(benchmark::State& state) {
  measure(
      state, "lines", [](fin_app::App& app) { return fin_app::schedule_c::report(app, 2026); },
      [](const auto& report) { return report.lines.size(); });
}

void BM_QuarterlyEstimate(benchmark::State& state) {
  measure(
      state, "payment",
      [](fin_app::App& app) { return fin_app::schedule_c::quarterly_estimate(app); },
      [](const auto& estimate) { return estimate.next_payment; });
}

BENCHMARK(BM_ReadWholeLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySideRules_FirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ApplySideRules_NothingLeft)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScheduleCOfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterlyEstimate)->Unit(benchmark::kMillisecond);

}  // namespace
