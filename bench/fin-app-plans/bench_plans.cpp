// Alternate plans: the difference of a full household (4 people, 20 streams with 30 changes
// each, 40 purchases) from the base and its resolving back, the time the plan cards hold the
// books' lock to build the inputs of the base and 20 alternate plans, and plan versus actual and
// the start of progress tracking over books of 1,000,000 lines (MARLOW_BENCH_LINES), whose
// engine runs (300 and 10 runs) hold the lock.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_app/planning/plan_vs_actual.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/testing/temp_folder.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/scenario.hpp"

namespace {

namespace hh = fin_app::household;
using fin_core::day::Day;

// Two builders supply the data for all five benchmarks here: full() gives a fixed household and
// changed() an edited copy of it. The diff and the engine runs use them straight from memory. The
// plan cards get books of their own, where the base is saved first and then the twenty plans. Plan
// versus actual and progress tracking share the books of large_books(), which are filled once, on
// first use, and kept until the process ends.
const Day kToday = *fin_core::day::parse_day("2026-12-15");

hh::Household full() {
  hh::Household h;
  for (int i = 0; i < 4; ++i) {
    hh::PersonRow p;
    p.id = "p" + std::to_string(i);
    p.name = "Person " + std::to_string(i);
    // The written-out zero works only while i + 1 stays below 10: four people give months 01 to
    // 04.
    p.birthDate = "1980-0" + std::to_string(i + 1) + "-15";
    p.retireAge = 65;
    p.ssAnnualCents = 2'000'000;
    h.people.push_back(std::move(p));
  }
  for (int s = 0; s < 20; ++s) {
    hh::StreamRow row;
    row.id = "s" + std::to_string(s);
    row.label = "Pay " + std::to_string(s);
    // The index of one of the four people above, so each has five streams: person 1 gets streams
    // 1, 5, 9, 13 and 17.
    row.person = static_cast<std::uint64_t>(s % 4);
    row.annualCents = 5'000'000 + s * 1000;
    for (int c = 0; c < 30; ++c) {
      hh::ChangeRow change;
      change.year = 2027 + c;
      change.growthBp = 100;
      row.changes.push_back(change);
    }
    h.streams.push_back(std::move(row));
  }
  for (int r = 0; r < 40; ++r) {
    hh::ReplacementRow row;
    row.id = "r" + std::to_string(r);
    row.label = "Thing " + std::to_string(r);
    row.cents = 100'000;
    // Adding 1 keeps the interval from being zero: row 0 repeats every year, row 9 every ten
    // years, and row 10 every year again.
    row.everyYears = 1 + r % 10;
    h.replacements.push_back(std::move(row));
  }
  h.filing = "married_joint";
  h.state = "TX";
  h.spendingCents = 9'000'000;
  h.cashCents = h.taxableCents = h.traditionalCents = h.rothCents = 10'000'000;
  return h;
}

// The same household with 30 of its values changed, a stream left out and one added.
hh::Household changed(hh::Household h) {
  // The 30 pairs of stream and change all differ, and 300 to 329 never equals the base's 100, so
  // each write is a real change. It must come before the erase, as i = 19 needs a twentieth
  // stream.
  for (int i = 0; i < 30; ++i) h.streams[i % 20].changes[i % 30].growthBp = 300 + i;
  // Stream s3 goes together with its two edits (i = 3 and i = 23), so 28 of the 30 remain in the
  // streams that are kept.
  h.streams.erase(h.streams.begin() + 3);
  h.streams.push_back(h.streams.front());
  // The copy of s0 brings that stream's edits along, and would share its id too if this were not
  // cleared.
  h.streams.back().id = "";
  h.spendingCents = 8'000'000;
  return h;
}

void BM_DiffAndResolveAFullHousehold(benchmark::State& state) {
  const auto lists = *fin_app::plans::scoped_lists("household");
  const auto base = full().to_value();
  const auto target = changed(full()).to_value();
  // Counts on across iterations, so the ids handed to the diff never repeat: n1, n2 and so on.
  int n = 0;
  for (auto _ : state) {
    const auto d =
        fin_app::overlay::diff(base, target, lists, [&] { return "n" + std::to_string(++n); });
    auto resolved = fin_app::overlay::resolve(base, d, lists);
    benchmark::DoNotOptimize(resolved);
  }
}
BENCHMARK(BM_DiffAndResolveAFullHousehold)->Unit(benchmark::kMicrosecond);

void BM_PreparePlanCardsOfTwentyPlans(benchmark::State& state) {
  // Books of its own, apart from large_books(), so the plans saved here don't turn up in the other
  // benchmarks.
  bench_books::Books books("fin-app-plans-bench-", &bench_store::nothing, kToday);
  if (!books.error.empty()) return state.SkipWithError(books.error.c_str());
  fin_app::App& app = *books.app;
  if (auto saved = hh::save(app, full()); !saved)
    return state.SkipWithError(saved.error().text().c_str());
  for (int i = 0; i < 20; ++i) {
    auto entry = fin_app::scenarios::new_plan(app, "Plan " + std::to_string(i));
    if (!entry) return state.SkipWithError(entry.error().text().c_str());
    hh::Household mine = changed(full());
    // Spending runs from 8,000,000 to 8,000,019 cents, so no two plans hold the same household.
    mine.spendingCents += i;
    if (auto r = hh::save_in(app, entry->id, mine); !r)
      return state.SkipWithError(r.error().text().c_str());
  }
  for (auto _ : state) {
    // Only this call is timed: the saves above lie outside the loop.
    auto prep = fin_app::plans::prepare_plan_cards(app, kToday);
    if (!prep) return state.SkipWithError(prep.error().text().c_str());
    benchmark::DoNotOptimize(prep);
  }
}
BENCHMARK(BM_PreparePlanCardsOfTwentyPlans)->Unit(benchmark::kMillisecond);

int stored_lines() {
  // atoi gives 0 for text that is no number, which the floor turns into 1,000 lines; with the
  // variable unset the books get the full million.
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1000, std::atoi(text));
  return 1'000'000;
}

// Ten years of lines in a checking, a savings and an investment account, and a saved household.
bench_books::Books& large_books() {
  static bench_books::Books books(
      "marlow-bench-plans-",
      [](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
        const Day first = *fin_core::day::parse_day("2016-12-01");
        const int lines = stored_lines();
        int a = 0;
        for (const char* kind : {"checking", "savings", "investment"}) {
          auto account = fin_db::accounts::add_account(db, fmt::format("Account {}", a), kind,
                                                       std::nullopt, std::nullopt);
          if (!account) return tl::unexpected(account.error());
          std::vector<fin_db::ledger::NewTxn> rows;
          for (int i = a; i < lines; i += 3)
            rows.push_back({*account, first + std::chrono::days(i % 3650),
                            i % 5 == 0 ? 40'000 : -(100 + i % 9000),
                            fmt::format("PAYEE {}", i % 400), "", std::nullopt, std::nullopt});
          if (auto r = fin_db::imports::import_batch(db, rows); !r)
            return tl::unexpected(r.error());
          // Serves as both the account's number and the first line of its share, so it moves on
          // only after both are used.
          ++a;
        }
        // The same household the in-memory benchmarks use, written straight to its setting.
        return db.set_setting("household", full().serialize());
      },
      kToday);
  return books;
}

void BM_PlanVsActualOverLargeBooks(benchmark::State& state) {
  // The books are an argument, so a first-time fill is over before measure starts.
  bench_books::measure(
      state, large_books(), "months",
      [](fin_app::App& app, benchmark::State&) {
        return fin_app::plan_vs_actual::plan_vs_actual(app);
      },
      [](const auto& r) { return r.months.size(); });
}
BENCHMARK(BM_PlanVsActualOverLargeBooks)->Unit(benchmark::kMillisecond);

// The engine's part of plan versus actual alone: 300 runs of the saved household's plan.
void BM_PlanVsActualSimulation(benchmark::State& state) {
  auto pair = fin_app::scenarios::input_of(full(), kToday);
  if (!pair) return state.SkipWithError(pair.error().text().c_str());
  for (auto _ : state) {
    // Each iteration gets the same input and arguments, so timings can be compared; the default
    // assumptions are fetched inside the loop and count toward it.
    auto run = fin_plan::scenario::run(pair->input, fin_plan::params::Assumptions::defaults(),
                                       pair->picks, 300, 20260101);
    if (!run) return state.SkipWithError(run.error().text().c_str());
    benchmark::DoNotOptimize(run);
  }
}
BENCHMARK(BM_PlanVsActualSimulation)->Unit(benchmark::kMillisecond);

void BM_StartProgressOverLargeBooks(benchmark::State& state) {
  bench_books::measure(
      state, large_books(), "runs",
      [](fin_app::App& app, benchmark::State&) {
        // Success carries no value, so map supplies a fixed 10 as the count of runs. It is not
        // measured, and has to be changed by hand if the engine's runs change. An error passes
        // through untouched.
        return fin_app::progress::start_progress_tracking(app).map([] { return 10; });
      },
      [](int runs) { return runs; });
}
BENCHMARK(BM_StartProgressOverLargeBooks)->Unit(benchmark::kMillisecond);

}  // namespace
