// An outside assistant's suggestion and the person's approval of one, each with 25 suggestions
// pending (24 before a new one) and 50 decided ones in the store, on an encrypted store.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "fin_app/app.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_core/testing/temp_folder.hpp"

namespace {

namespace p = fin_app::proposals;

constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Each benchmark builds its own store, with the 50 decided suggestions laid down before the
// pending ones. A failed step throws, so nothing is timed on a half-built store.
struct Books {
  explicit Books(std::size_t pending) {
    auto db = fin_db::Db::open_encrypted(folder.path() / "marlow.db", kKey);
    if (!db) throw std::runtime_error(db.error().text());
    app.emplace(std::move(*db), std::make_shared<fin_core::SystemClock>());
    if (!p::set_suggestions_allowed(*app, true)) throw std::runtime_error("switch");
    // Each suggestion is declined as soon as it is stored, so these passes leave none pending; the
    // next loop then adds exactly the number asked for.
    for (int i = 0; i < 50; ++i) (void)p::decline_proposal(*app, store().id);
    for (std::size_t i = 0; i < pending; ++i) (void)store();
  }
  p::Proposal store() {
    auto made = p::store_proposal(*app, p::BudgetChange{"Dining", 20000}, "eat in", std::nullopt);
    if (!made) throw std::runtime_error(made.error().text());
    return *made;
  }
  // Declared before app because members are destroyed in reverse order: the app, with its open
  // database, goes before the folder that holds the file.
  fin_core::testing::TempFolder folder;
  std::optional<fin_app::App> app;
};

void BM_Propose(benchmark::State& state) {
  Books books(24);
  for (auto _ : state) {
    auto made = p::propose(*books.app, p::BudgetChange{"Dining", 30000}, "a reason");
    if (!made) throw std::runtime_error(made.error().text());
    state.PauseTiming();
    (void)p::decline_proposal(*books.app, made->id);  // back to 24 pending, 50 decided
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Propose)->Unit(benchmark::kMillisecond);

void BM_ApproveProposal(benchmark::State& state) {
  Books books(25);
  for (auto _ : state) {
    state.PauseTiming();
    // Looked up anew on each pass, since the last approval used up its suggestion. The refill
    // below keeps the list from being empty, which front() needs.
    const auto id = p::pending_proposals(*books.app).value().front().id;
    state.ResumeTiming();
    auto done = p::approve_proposal(*books.app, id);
    if (!done) throw std::runtime_error(done.error().text());
    state.PauseTiming();
    (void)books.store();  // 25 pending again
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApproveProposal)->Unit(benchmark::kMillisecond);

}  // namespace
