// The mortgage payments of the last year on books of 1,000,000 lines over ten years (the plan
// check asks for it while it holds the books' lock), and the Goals page's rows for 30 goals drawn
// from 200 accounts. MARLOW_BENCH_LINES sets a smaller store for a quick run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_books.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"

namespace {

using fin_core::day::Day;

const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kToday = *fin_core::day::parse_day("2026-01-15");

// Without the variable the size is 1,000,000 lines. Text that is not a number reads as 0 in atoi,
// and max lifts that, like any value below 1000, to 1000.
int large_lines() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1000, std::atoi(text));
  return 1'000'000;
}

tl::expected<std::int64_t, fin_db::DbError> account(fin_db::Db& db, const std::string& name,
                                                    std::string_view kind) {
  const auto id = fin_db::accounts::add_account(db, name, kind, std::nullopt, std::nullopt);
  if (!id) return tl::unexpected(id.error());
  return id->value;
}

// Builds all rows of one account in memory and hands them to a single import_batch call. payees is
// a divisor, so it must not be 0.
tl::expected<void, fin_db::DbError> lines(fin_db::Db& db, std::int64_t account, int count,
                                          int payees) {
  std::vector<fin_db::ledger::NewTxn> rows;
  rows.reserve(count);
  // The day offset is i * 3650 / count, so the rows spread evenly whatever the count. With
  // 1,000,000 rows the last one gets offset 3649, which is 2025-12-28, before kToday. The product
  // passes the range of a 32-bit int at that size, hence the cast to 64 bits.
  for (int i = 0; i < count; ++i) {
    const bool mortgage = i % 40 == 0;
    // In date order over ten years, as books fill month by month.
    const auto day = kFirst + std::chrono::days(static_cast<std::int64_t>(i) * 3650 / count);
    // The mortgage test comes first, so i = 280, a multiple of both 40 and 7, is a payment of
    // 180,000 cents and not income. Otherwise i = 7 brings in 250,000 cents and i = 8 spends 108.
    // The category goes by i % 3 alone, so some mortgage rows, such as i = 120, carry it too.
    rows.push_back({fin_db::ledger::AccountId{account}, day,
                    mortgage ? -180'000 : (i % 7 == 0 ? 250'000 : -(100 + i % 9000)),
                    mortgage ? "FIRST MORTGAGE CO" : fmt::format("PAYEE {} MARKET", i % payees), "",
                    i % 3 == 0 ? std::optional<std::string>("Groceries") : std::nullopt,
                    std::nullopt});
  }
  auto imported = fin_db::imports::import_batch(db, rows);
  if (!imported) return tl::unexpected(imported.error());
  return {};
}

void BM_MortgagePaidInYear(benchmark::State& state) {
  // The books are local, so each call of this function fills a new store, and the library may call
  // it several times while it settles on an iteration count.
  bench_books::Books books(
      "marlow-goals-bench-",
      [](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
        const auto checking = account(db, "Checking", "checking");
        if (!checking) return tl::unexpected(checking.error());
        return lines(db, *checking, large_lines(), 400);
      },
      kToday);
  bench_books::measure(
      state, books, "paid_dollars",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::debts::mortgage_paid_in_year(app);
      },
      [](std::int64_t paid) { return paid / 100; });
}
BENCHMARK(BM_MortgagePaidInYear)->Unit(benchmark::kMillisecond);

void BM_GoalsOver200Accounts(benchmark::State& state) {
  // The fill callback appends to this vector by reference, so it is declared before the books. Its
  // order is the order in which the accounts were added.
  std::vector<std::int64_t> ids;
  bench_books::Books books(
      "marlow-goals-bench-",
      [&](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
        for (int a = 0; a < 200; ++a) {
          const auto id = account(db, fmt::format("Savings {}", a), "savings");
          if (!id) return tl::unexpected(id.error());
          ids.push_back(*id);
          if (auto r = lines(db, *id, 50, 20); !r) return r;
        }
        return {};
      },
      kToday);
  // Leaves before ids.size() serves as a divisor and before books.app is dereferenced, neither of
  // which can be relied on after a failed fill.
  if (!books.error.empty()) return state.SkipWithError(books.error.c_str());
  for (int g = 0; g < 30; ++g) {
    // The target years run from 2027 to 2036 and repeat every ten goals: g = 13 gives 2030-06-30.
    fin_app::goals::Goal goal{
        "", fmt::format("Goal {}", g), 5'000'000, 0, fmt::format("20{}-06-30", 27 + g % 10), {}};
    // Each goal links ten accounts in a row, starting 7 further on than the goal before, so
    // neighbours share three: goal 0 takes 0 to 9 and goal 1 takes 7 to 16. The remainder wraps
    // the last goals round to the first accounts, as g = 29 starts at 203 % 200 = 3. Even links
    // carry an amount of 10,000 and odd ones none.
    for (int l = 0; l < 10; ++l)
      goal.links.push_back({ids[(g * 7 + l) % ids.size()],
                            l % 2 == 0 ? std::optional<std::int64_t>(10'000) : std::nullopt});
    if (auto r = fin_app::goals::set_goal(*books.app, goal); !r)
      return state.SkipWithError(r.error().text().c_str());
  }
  bench_books::measure(
      state, books, "goals",
      [](fin_app::App& app, benchmark::State&) { return fin_app::goals::goals(app); },
      [](const auto& rows) { return rows.size(); });
}
BENCHMARK(BM_GoalsOver200Accounts)->Unit(benchmark::kMillisecond);

}  // namespace
