// Household sync over households of 10,000 and 100,000 lines: the first cycle after pairing,
// which sends everything, applying it on the partner, and writing this computer's snapshot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_books.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/sync_apply.hpp"

namespace {

namespace fs = std::filesystem;
namespace sync = fin_app::sync;
using fin_core::day::Day;

const Day kToday = *fin_core::day::parse_day("2026-12-15");
constexpr std::uint64_t kNow = 1'797'336'000'000;

tl::expected<void, fin_db::DbError> no_lines(fin_db::Db&) {
  return {};
}

// `lines` lines over four accounts, one transaction.
auto fill(int lines) {
  return [lines](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
    return db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
      fin_db::ledger::AccountId accounts[4];
      for (int a = 0; a < 4; ++a) {
        auto id = fin_db::accounts::add_account(db, "Account " + std::to_string(a), "checking",
                                                std::nullopt, std::nullopt);
        if (!id) return tl::unexpected(id.error());
        accounts[a] = *id;
      }
      for (int i = 0; i < lines; ++i) {
        const fin_db::ledger::NewTxn row{accounts[i % 4], kToday - std::chrono::days(i % 3000),
                                         -100 - i % 9000, "Payee " + std::to_string(i % 700),
                                         "memo",          std::nullopt,
                                         std::nullopt};
        if (auto id = fin_db::manual::add_manual_txn(db, row); !id)
          return tl::unexpected(id.error());
      }
      return {};
    });
  };
}

// Two computers paired through a temporary shared folder, the first holding the lines.
struct Household {
  bench_books::Books a, b;
  fs::path shared;
  std::string error;
  explicit Household(int lines)
      : a("marlow-bench-sync-a-", fill(lines), kToday),
        b("marlow-bench-sync-b-", no_lines, kToday) {
    error = !a.error.empty() ? a.error : b.error;
    if (!error.empty()) return;
    shared = a.dir / "shared";
    fs::create_directories(shared);
    auto invite = sync::create_household(*a.app, shared, kToday);
    if (!invite) {
      error = invite.error().text();
      return;
    }
    auto joined = sync::join_household(*b.app, shared, invite->code, kToday);
    if (!joined) {
      error = joined.error().text();
      return;
    }
    auto device = sync::device_id(*b.app);
    if (auto accepted = sync::accept_join(*a.app, *device); !accepted)
      error = accepted.error().text();
  }
};

template <class Step>
void once(benchmark::State& state, const std::string& error, const char* what, Step step) {
  if (!error.empty()) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto r = step();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r) return state.SkipWithError(r.error().text().c_str());
    state.SetIterationTime(seconds);
    state.counters[what] = static_cast<double>(*r);
    state.counters[std::string(what) + "_per_s"] = static_cast<double>(*r) / seconds;
  }
}

void BM_FirstCycleAndApply(benchmark::State& state) {
  Household h(static_cast<int>(state.range(0)));
  std::uint64_t sent = 0;
  once(state, h.error, "ops_sent", [&]() -> fin_app::Result<std::uint64_t> {
    auto r = sync::sync_now(*h.a.app, kNow);
    if (!r) return tl::unexpected(r.error());
    sent = (*r)->sent;
    return sent;
  });
  // Applying on the partner, timed apart.
  const auto start = std::chrono::steady_clock::now();
  auto applied = sync::sync_now(*h.b.app, kNow + 1000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!applied) return state.SkipWithError(applied.error().text().c_str());
  state.counters["ops_applied"] = static_cast<double>((*applied)->merge.applied);
  state.counters["ops_applied_per_s"] = static_cast<double>((*applied)->merge.applied) / seconds;
}
BENCHMARK(BM_FirstCycleAndApply)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WriteSnapshot(benchmark::State& state) {
  Household h(static_cast<int>(state.range(0)));
  if (h.error.empty())
    if (auto r = sync::sync_now(*h.a.app, kNow); !r) h.error = r.error().text();
  std::optional<sync::SyncKeys> keys;
  if (h.error.empty()) keys = std::move(*sync::keys(*h.a.app).value());
  once(state, h.error, "fields", [&]() -> fin_app::Result<std::uint64_t> {
    if (auto r = sync::write_snapshot(*h.a.app, *keys, 1); !r) return tl::unexpected(r.error());
    return fin_db::sync_apply::sync_everything(h.a.app->db())
        .map([](const auto& e) { return static_cast<std::uint64_t>(e.fields.size()); })
        .map_error(fin_app::store_error);
  });
}
BENCHMARK(BM_WriteSnapshot)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
