// Ask and insights on a store of 1,000,000 lines over ten years (ten accounts, 40 categories,
// pay, a few uncategorised lines, budgets): a question about last month's spending on one
// category, the lines behind it included (target under 100 ms), and the insights of last month
// (under 150 ms). The store is built once per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/ask/ask.hpp"
#include "fin_app/ask/insights.hpp"
#include "fin_core/day.hpp"
#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;

constexpr int kLines = 1'000'000;
constexpr int kAccounts = 10;
constexpr int kCategories = 40;
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
constexpr int kDays = 3652;
const Day kToday = kFirst + std::chrono::days(kDays + 14);

tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
  using fin_db::detail::Statement;
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  auto account =
      Statement::prepare(conn, "INSERT INTO account(id, name, kind) VALUES (?1, ?2, 'checking')");
  auto cat = Statement::prepare(conn, "INSERT INTO category(id, name, kind) VALUES (?1, ?2, ?3)");
  auto line = Statement::prepare(
      conn,
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, "
      "category_id, dedupe_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
  if (!account || !cat || !line) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  for (int a = 1; a <= kAccounts; ++a)
    if (auto r = account->bind(a, fmt::format("Account {}", a)).run(); !r)
      return tl::unexpected(r.error());
  for (int k = 1; k <= kCategories; ++k)
    if (auto r = cat->bind(k, fmt::format("Category {}", k), "expense").run(); !r)
      return tl::unexpected(r.error());
  if (auto r = cat->bind(kCategories + 1, "Salary", "income").run(); !r)
    return tl::unexpected(r.error());
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<std::int64_t> amount(100, 50000);
  std::uniform_int_distribution<int> which(1, kCategories);
  std::uniform_int_distribution<int> acct(1, kAccounts);
  for (int n = 0; n < kLines; ++n) {
    const Day d = kFirst + std::chrono::days(static_cast<long long>(n) * kDays / kLines);
    const auto keys = fin_db::ledger::PeriodKeys::of(d);
    const int shape = pct(rng);
    const int k = which(rng);
    std::int64_t cents = -amount(rng);
    std::optional<int> category = k;
    std::string payee = fmt::format("Shop {}", k);
    if (shape < 5) {
      cents = 400000;
      category = kCategories + 1;
      payee = "ACME PAYROLL";
    } else if (shape < 7) {
      category = std::nullopt;
      payee = "UNKNOWN MERCHANT";
    }
    auto ran = line->bind(acct(rng), fin_core::day::format_day(d), keys.week, keys.month,
                          keys.quarter, keys.year, cents, payee, category, fmt::format("a|{}", n))
                   .run();
    if (!ran) return tl::unexpected(ran.error());
  }
  if (auto r = db.set_setting("budgets",
                              R"({"monthly":{"*":500000,"Category 1":20000,"Category 2":30000}})");
      !r)
    return tl::unexpected(r.error());
  return tx->commit();
}

bench_books::Books& books() {
  static bench_books::Books made("fin-app-ask-bench-", &fill, kToday);
  return made;
}

void BM_AskLastMonthsCategory(benchmark::State& state) {
  bench_books::measure(
      state, books(), "behind",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::ask::ask(app, "How much did I spend on Category 7 last month?");
      },
      [](const fin_app::ask::Answer& a) { return a.behind.size(); });
}
BENCHMARK(BM_AskLastMonthsCategory)->Unit(benchmark::kMillisecond);

void BM_Insights(benchmark::State& state) {
  bench_books::measure(
      state, books(), "insights",
      [](fin_app::App& app, benchmark::State&) { return fin_app::insights::insights(app); },
      [](const std::vector<fin_app::insights::Insight>& list) { return list.size(); });
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

}  // namespace
