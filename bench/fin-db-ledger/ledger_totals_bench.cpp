// Line queries and totals over a store of 1,000,000 lines: ten years of eight accounts, with
// split, refund, hidden, netted and business lines in realistic shares. The store is built once
// per run (it takes a while: every trigger runs for every line).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "bench_store.hpp"
#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/db.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"
#include "fin_db/visibility.hpp"
#include "statement.hpp"

namespace {

using fin_core::day::Day;
using fin_core::grain::Grain;
using fin_core::grain::PeriodKey;
using fin_db::Db;
using fin_db::sides::Side;

// The lines spread evenly over kDays days, so each day holds 273 or 274 of them; the row counts
// the benchmarks report scale with this number.
constexpr int kLines = 1'000'000;
constexpr int kAccounts = 8;  // the last two on the business side
constexpr int kCategories = 40;  // category 1 is "Transfer"
// Parsed when the program starts, and dereferenced unchecked, so the literal must be a valid date.
// The Store is built later, on the first call of store(), and can rely on it.
const Day kFirst = *fin_core::day::parse_day("2017-01-01");
// The days from 2017-01-01 to 2026-12-31, with the leap days of 2020 and 2024: 10 * 365 + 2.
constexpr int kDays = 3652;

// For literals known to be valid dates only: the parse result is dereferenced without a check.
Day day(std::string_view text) { return *fin_core::day::parse_day(text); }

struct Store : bench_store::Store {
  Store() : bench_store::Store("fin-db-ledger-bench-", &fill) {}

  // Fills the tables in one transaction that commits only at the end; the first failing step
  // returns its error. It is static because the base constructor receives it before the Store
  // itself exists.
  static tl::expected<void, fin_db::DbError> fill(Db& db) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    auto tx = fin_db::detail::Transaction::begin(conn);
    if (!tx) return tl::unexpected(tx.error());
    auto account = Statement::prepare(conn, "INSERT INTO account(id, name, kind, side) VALUES (?1, ?2, 'checking', ?3)");
    auto category = Statement::prepare(conn, "INSERT INTO category(id, name, kind) VALUES (?1, ?2, 'expense')");
    auto line = Statement::prepare(conn,
                                   "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                                   "cents, payee, category_id, dedupe_key, refund, hidden, netted, side) "
                                   "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
    auto part = Statement::prepare(conn, "INSERT INTO split(txn_id, category_id, cents, side) VALUES (?1,?2,?3,?4)");
    if (!account || !category || !line || !part) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
    // Ids are given explicitly, from 1, because the lines below draw account and category ids from
    // the same ranges. Accounts 1 to 6 are personal, 7 and 8 business.
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = account->bind(a, "Account " + std::to_string(a), a > 6 ? "business" : "personal").run(); !r)
        return tl::unexpected(r.error());
    }
    for (int c = 1; c <= kCategories; ++c) {
      if (auto r = category->bind(c, c == 1 ? std::string("Transfer") : "Category " + std::to_string(c)).run(); !r)
        return tl::unexpected(r.error());
    }
    // The fixed seed makes runs of one build comparable. All the draws share this generator, so
    // adding, removing or moving one changes every line after it.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> pct(0, 99);
    std::uniform_int_distribution<std::int64_t> amount(100, 50000);
    std::uniform_int_distribution<int> cat(1, kCategories);
    std::uniform_int_distribution<int> acct(1, kAccounts);
    for (int i = 0; i < kLines; ++i) {
      // Days in order, as statements arrive, about 274 lines a day.
      const Day d = kFirst + std::chrono::days(static_cast<long long>(i) * kDays / kLines);
      const auto keys = fin_db::ledger::PeriodKeys::of(d);
      // One roll decides the kind of line, so a line is never both income and refund: 0 to 7 is
      // income (8%), 8 and 9 a refund (2%), and the remaining 90% is spending.
      const int roll = pct(rng);
      const bool income = roll < 8;
      const bool refund = roll >= 8 && roll < 10;
      // Spending runs from -100 to -50,000 cents; income and refunds are positive, from 400 to
      // 200,000 in steps of 4.
      const std::int64_t cents = income || refund ? amount(rng) * 4 : -amount(rng);
      std::optional<int> category_id;
      if (pct(rng) >= 10) category_id = cat(rng);  // a tenth uncategorised
      // About 3% of the lines carry a side of their own; the others store NULL, whichever account
      // they are drawn into.
      std::optional<std::string_view> side;
      if (pct(rng) < 3) side = "business";
      // The dedupe key holds the line's index and so differs for every line, while the 5,000
      // payees repeat, 200 lines each.
      auto r = line->bind(acct(rng), fin_core::day::format_day(d), keys.week, keys.month, keys.quarter, keys.year, cents,
                          "PAYEE " + std::to_string(i % 5000), category_id, "b|" + std::to_string(i), refund,
                          pct(rng) < 1, pct(rng) < 1, side)
                   .run();
      if (!r) return tl::unexpected(r.error());
      if (pct(rng) < 5) {  // a twentieth split in two parts
        // Read before the parts are inserted, since each insert into split moves the last row id.
        // Rows inserted by triggers do not disturb it: SQLite restores the value when a trigger
        // ends.
        const std::int64_t id = sqlite3_last_insert_rowid(conn);
        // The division drops the remainder and the second part takes what is left, so the parts
        // always add up to the line: -1000 cents gives -333 and -667.
        const std::int64_t first = cents / 3;
        std::optional<std::string_view> part_side;
        if (pct(rng) < 20) part_side = "business";
        if (auto p = part->bind(id, cat(rng), first, part_side).run(); !p) return tl::unexpected(p.error());
        if (auto p = part->bind(id, cat(rng), cents - first, std::nullopt).run(); !p) return tl::unexpected(p.error());
      }
    }
    // No ANALYZE: a user's store has no planner statistics either.
    return tx->commit();
  }
};

// Built on the first call and then shared by all the benchmarks of this program, so a benchmark
// that changed the store would change the figures of those after it. A failed build is not
// retried: its error stays in the Store and each benchmark skips with it.
Store& store() {
  static Store s;
  return s;
}

// Runs the query once per iteration and reports the size of its last result as "rows". The query
// returns an expected that holds either a container or a plain count. The result is destroyed
// inside the loop, so the time covers building and freeing it as well.
template <class F>
void measure(benchmark::State& state, F&& query) {
  // Fetched before the timed loop, so the benchmark that happens to build the store does not count
  // the build in its time.
  Store& s = store();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = query(*s.db);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    // Chosen at compile time, because a count has no size(); BM_LineMaps is the query that returns
    // one.
    if constexpr (std::is_integral_v<std::decay_t<decltype(*r)>>) {
      rows = *r;
    } else {
      rows = r->size();
    }
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// May 2024 lies well inside the stored years, with about 8,500 stored lines in its 31 days.
const Day kMonthFirst = day("2024-05-01");
const Day kMonthLast = day("2024-05-31");

void BM_TxnsBetweenMonth(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::lines::txns_between(db, kMonthFirst, kMonthLast); });
}
// 2024 has 366 days, so about 100,200 stored lines fall in the range.
void BM_TxnsBetweenYear(benchmark::State& state) {
  measure(state, [](Db& db) {
    return fin_db::lines::txns_between(db, day("2024-01-01"), day("2024-12-31"));
  });
}
void BM_TotalsMonth(benchmark::State& state) {
  measure(state,
          [](Db& db) { return fin_db::lines::totals(db, kMonthFirst, kMonthLast, Grain::Month); });
}
void BM_SideTotalsMonthBusiness(benchmark::State& state) {
  measure(state, [](Db& db) {
    return fin_db::lines::side_totals(db, kMonthFirst, kMonthLast, Grain::Month, Side::Business);
  });
}
void BM_TotalsYearByWeek(benchmark::State& state) {
  measure(state, [](Db& db) {
    return fin_db::lines::totals(db, day("2024-01-01"), day("2024-12-31"), Grain::Week);
  });
}
// The range is exactly the span the store was filled with, so it covers every stored line.
void BM_TotalsTenYearsByMonth(benchmark::State& state) {
  measure(state, [](Db& db) {
    return fin_db::lines::totals(db, day("2017-01-01"), day("2026-12-31"), Grain::Month);
  });
}
void BM_CategoryTotalsMonth(benchmark::State& state) {
  // Worked out before measure() so that it stays out of the timing. The lambda may hold it by
  // reference because measure() returns before it goes out of scope.
  const auto may = PeriodKey::containing(Grain::Month, kMonthFirst);
  measure(state, [&](Db& db) { return fin_db::lines::category_totals(db, may, false); });
}
void BM_SideCategoryTotalsMonthPersonal(benchmark::State& state) {
  const auto may = PeriodKey::containing(Grain::Month, kMonthFirst);
  measure(state, [&](Db& db) {
    return fin_db::lines::side_category_totals(db, may, false, Side::Personal);
  });
}
void BM_CategoryTotalsYear(benchmark::State& state) {
  const auto year = PeriodKey::containing(Grain::Year, kMonthFirst);
  // The last argument is true here and false in the month benchmarks, so the figures differ by
  // more than the length of the period.
  measure(state, [&](Db& db) { return fin_db::lines::category_totals(db, year, true); });
}
void BM_DailySpendingMonth(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::lines::daily_spending(db, kMonthFirst, kMonthLast); });
}
void BM_Accounts(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::accounts::accounts(db); });
}
void BM_CategoryUsage(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::accounts::category_usage(db); });
}
// About 100,000 lines are stored without a category, split ones among them.
void BM_UncategorizedTxns(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::lines::uncategorized_txns(db); });
}
void BM_HiddenIds(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::flags::hidden_ids(db); });
}
// About 50,000 lines are split, so the split table holds about 100,000 rows.
void BM_AllSplits(benchmark::State& state) {
  measure(state, [](Db& db) { return fin_db::splits::all_sided_splits(db); });
}
// The per-line maps a transaction listing reads besides the lines; rows = their entries in all.
void BM_LineMaps(benchmark::State& state) {
  // The return type is spelled out because the lambda returns both an error and a plain count.
  measure(state, [](Db& db) -> tl::expected<std::size_t, fin_db::DbError> {
    std::size_t entries = 0;
    // Starts out as success. A failing query does not stop the ones after it, and if several fail
    // the last error is the one reported.
    tl::expected<void, fin_db::DbError> failed;
    // Generic because the queries return different containers. Each result is a temporary that is
    // freed before the next query runs, so the maps are never all in memory at once.
    auto add = [&](const auto& r) {
      if (!r) failed = tl::unexpected(r.error());
      else entries += r->size();
    };
    add(fin_db::lines::txn_extras(db));
    add(fin_db::flags::netted_ids(db));
    add(fin_db::flags::refund_ids(db));
    add(fin_db::sides::txn_sides(db));
    add(fin_db::sides::txn_side_by(db));
    add(fin_db::lines::txn_merchants(db));
    add(fin_db::flags::hidden_ids(db));
    add(fin_db::owners::txn_owners(db));
    add(fin_db::visibility::private_txn_ids(db));
    add(fin_db::lines::txn_flags(db));
    if (!failed) return tl::unexpected(failed.error());
    return entries;
  });
}

}  // namespace

// Without a filter this one runs first and so triggers the build of the store; a long wait before
// its result is expected.
BENCHMARK(BM_TxnsBetweenMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TxnsBetweenYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideTotalsMonthBusiness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsYearByWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalsTenYearsByMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryTotalsMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideCategoryTotalsMonthPersonal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryTotalsYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailySpendingMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryUsage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncategorizedTxns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllSplits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineMaps)->Unit(benchmark::kMillisecond);
