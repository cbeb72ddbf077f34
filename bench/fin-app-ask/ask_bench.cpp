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
#include "bench_lines.hpp"
#include "fin_app/ask/ask.hpp"
#include "fin_app/ask/insights.hpp"
#include "fin_core/day.hpp"

namespace {

using fin_core::day::Day;

constexpr int kLines = 1'000'000;
constexpr int kAccounts = 10;
constexpr int kCategories = 40;
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
constexpr int kDays = 3652;
// The last line falls on day 3651, 2025-12-30, and today is day 3666, 2026-01-14. "Last month" is
// therefore December 2025, which has lines on all but its final day.
const Day kToday = kFirst + std::chrono::days(kDays + 14);

tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
  MARLOW_ASSIGN_OR_RETURN(auto writer, bench_lines::Writer::begin(db));
  for (int a = 1; a <= kAccounts; ++a) MARLOW_TRY(writer.account(a, fmt::format("Account {}", a)));
  for (int k = 1; k <= kCategories; ++k)
    MARLOW_TRY(writer.category(k, fmt::format("Category {}", k)));
  // Id 41 lies outside the 1 to 40 that `which` draws, so only the pay lines below use it.
  MARLOW_TRY(writer.category(kCategories + 1, "Salary", "income"));
  // The fixed seed repeats the same draws on each run, which keeps timings comparable.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<std::int64_t> amount(100, 50000);
  std::uniform_int_distribution<int> which(1, kCategories);
  std::uniform_int_distribution<int> acct(1, kAccounts);
  for (int n = 0; n < kLines; ++n) {
    // The product is widened first because 999,999 * 3652 is about 3.65 billion, too large for a
    // 32-bit int. Dates never go backwards, with about 274 lines a day.
    const Day d = kFirst + std::chrono::days(static_cast<long long>(n) * kDays / kLines);
    const int shape = pct(rng);
    const int k = which(rng);
    std::int64_t cents = -amount(rng);
    std::optional<std::int64_t> category = k;
    std::string payee = fmt::format("Shop {}", k);
    // Of 100 equally likely values, 0 to 4 make pay (5%), 5 and 6 make uncategorised spending
    // (2%), and the other 93% keep the category and shop drawn above.
    if (shape < 5) {
      cents = 400000;
      category = kCategories + 1;
      payee = "ACME PAYROLL";
    } else if (shape < 7) {
      category = std::nullopt;
      payee = "UNKNOWN MERCHANT";
    }
    MARLOW_TRY(writer.line(
        {acct(rng), d, cents, std::move(payee), category, fmt::format("a|{}", n), std::nullopt}));
  }
  MARLOW_TRY(db.set_setting("budgets",
                            R"({"monthly":{"*":500000,"Category 1":20000,"Category 2":30000}})"));
  // Reached only when every write succeeded; an earlier error returns before the commit.
  return writer.commit();
}

bench_books::Books& books() {
  // The static is built on the first call and shared by both benchmarks, so they measure the same
  // lines.
  static bench_books::Books made("fin-app-ask-bench-", &fill, kToday);
  return made;
}

void BM_AskLastMonthsCategory(benchmark::State& state) {
  bench_books::measure(
      state, books(), "behind",
      [](fin_app::App& app, benchmark::State&) {
        // Expect about 190 lines behind the answer: 30 days * 274 lines * 93% / 40 categories.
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
