// The budget and bill passes over the books of books_store.hpp, of 100,000 and 1,000,000 lines.
//
// Figures to read against each other: MarkRefunds and MarkTransfers (first and second run)
// against WholeLedgerRead of the same store, and the 100,000 against the 1,000,000 store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "books_store.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/budget_plan.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_core/day.hpp"
#include "fin_db/lines.hpp"

namespace {

using books_store::kToday;
using books_store::Store;
using books_store::store;

// `warm`: one untimed step first, for what the connection keeps from one step to the next.
template <class Step>
void measure(benchmark::State& state, Step step, bool warm = false) {
  Store& s = store(static_cast<int>(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  if (warm) {
    if (auto r = step(*s.app); !r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
  }
  double figure = 0;
  for (auto _ : state) {
    auto r = step(*s.app);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    if constexpr (std::is_arithmetic_v<std::decay_t<decltype(*r)>>)
      figure = static_cast<double>(*r);
    else if constexpr (requires { r->size(); })
      figure = static_cast<double>(r->size());
    benchmark::DoNotOptimize(r);
  }
  state.counters["figure"] = figure;
}

void BM_WholeLedgerRead(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    return fin_app::from_store(
        fin_db::lines::txns_between(app.db(), *fin_core::day::parse_day("1900-01-01"),
                                    *fin_core::day::parse_day("2999-12-31")));
  });
}
// The first run marks; every later one (the second run of the Part) marks nothing.
void BM_MarkTransfers(benchmark::State& state) {
  measure(state, [](fin_app::App& app) { return fin_app::marking::mark_transfers(app); });
}
void BM_MarkRefunds(benchmark::State& state) {
  measure(state, [](fin_app::App& app) { return fin_app::marking::mark_refunds(app); });
}
// A write on the app's own connection before each step, so that the step finds it.
tl::expected<void, fin_db::DbError> write(fin_app::App& app, const char* sql) {
  return fin_db::detail::exec(fin_db::detail::DbAccess::conn(app.db()), sql);
}

fin_app::Result<std::size_t> grid_of(fin_app::App& app, std::uint64_t months) {
  auto grid = fin_app::budget_plan::budget_grid(
      app,
      fin_core::day::format_month(fin_core::day::add_months(kToday, -static_cast<int>(months) + 1)),
      fin_app::budget_plan::GridGrain::Month, months, std::nullopt);
  return grid ? fin_app::Result<std::size_t>(grid->rows.size())
              : fin_app::Result<std::size_t>(tl::unexpected(grid.error()));
}

// The grid loaded again with nothing changed (the repeating payments found are kept).
void BM_BudgetGrid(benchmark::State& state) {
  const auto months = static_cast<std::uint64_t>(state.range(1));
  measure(
      state, [&](fin_app::App& app) { return grid_of(app, months); }, true);
}
// After one line of the range changed its amount: only its payment group is judged again.
void BM_BudgetGridAfterALineChanged(benchmark::State& state) {
  const auto months = static_cast<std::uint64_t>(state.range(1));
  if (Store& s = store(static_cast<int>(state.range(0))); s.error.empty())
    (void)grid_of(*s.app, months);  // what is kept is there before the first change
  bool up = false;
  measure(state, [&](fin_app::App& app) -> fin_app::Result<std::size_t> {
    up = !up;
    state.PauseTiming();  // the write itself is not the grid's
    auto written =
        write(app, up ? "UPDATE txn SET cents = cents - 1 WHERE id = (SELECT max(id) FROM txn)"
                      : "UPDATE txn SET cents = cents + 1 WHERE id = (SELECT max(id) FROM txn)");
    state.ResumeTiming();
    MARLOW_TRY(fin_app::from_store(std::move(written)));
    return grid_of(app, months);
  });
}
// After an account changed (every line's side may have): everything is found again, as every
// load did before the groups were kept.
void BM_BudgetGridAfterAnAccountChanged(benchmark::State& state) {
  const auto months = static_cast<std::uint64_t>(state.range(1));
  measure(state, [&](fin_app::App& app) -> fin_app::Result<std::size_t> {
    MARLOW_TRY(fin_app::from_store(write(app, "UPDATE account SET name = name WHERE id = 1")));
    return grid_of(app, months);
  });
}
void BM_BudgetStatusWithRollover(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    return fin_app::budget::side_budget_status(app, kToday, fin_core::grain::Grain::Month,
                                               std::nullopt);
  });
}
void BM_Recurring1098Days(benchmark::State& state) {
  measure(
      state,
      [](fin_app::App& app) {
        return fin_app::recurring::recurring(
            app, fin_core::day::format_day(kToday - std::chrono::days(1098)),
            fin_core::day::format_day(kToday));
      },
      true);
}
void BM_MatchBills200(benchmark::State& state) {
  measure(state, [](fin_app::App& app) {
    auto report = fin_app::bills::match_bills(app);
    return report ? fin_app::Result<std::size_t>(report->bills.size())
                  : fin_app::Result<std::size_t>(tl::unexpected(report.error()));
  });
}

// The account list as the first read after a start: each time on a connection of its own,
// opened (untimed) just before.
void BM_AccountsFirstAfterAStart(benchmark::State& state) {
  Store& s = store(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = fin_db::Db::open_encrypted(s.dir / "marlow.db", bench_books::kKey);
    if (!db) return state.SkipWithError(db.error().text().c_str());
    fin_app::App app(std::move(*db), std::make_shared<fin_core::FixedClock>(kToday));
    state.ResumeTiming();
    auto list = fin_app::accounts::list(app);
    if (!list) return state.SkipWithError(list.error().text().c_str());
    rows = list->size();
  }
  state.counters["accounts"] = static_cast<double>(rows);
}
void BM_AccountsAgain(benchmark::State& state) {
  measure(
      state, [](fin_app::App& app) { return fin_app::accounts::list(app); }, true);
}

}  // namespace

BENCHMARK(BM_AccountsFirstAfterAStart)
    ->Arg(1'000'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountsAgain)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLedgerRead)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkTransfers)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Name("MarkTransfers/first")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkTransfers)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Name("MarkTransfers/second")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkRefunds)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Name("MarkRefunds/first")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkRefunds)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Name("MarkRefunds/second")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetGrid)
    ->Args({1'000'000, 12})
    ->Args({1'000'000, 120})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetGridAfterALineChanged)->Args({1'000'000, 12})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetGridAfterAnAccountChanged)->Args({1'000'000, 12})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetStatusWithRollover)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recurring1098Days)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchBills200)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
