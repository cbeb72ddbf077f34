// Household sync in the store: folding a large outbox, and applying partner operations.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_store.hpp"
#include "fin_db/db.hpp"
#include "fin_db/history.hpp"
#include "fin_db/outbox.hpp"
#include "fin_db/sync_apply.hpp"

namespace {

using fin_db::Db;
using fin_db::sync_apply::FieldValues;
using fin_db::sync_apply::Json;

constexpr int kOperations = 100'000;
constexpr int kLines = 2'000;

// Each benchmark makes its own store, since each one writes to it. A failed open ends the program,
// so the benchmarks use store.db without a check.
struct Store : bench_store::Store {
  Store() : bench_store::Store("bench-sync-") {
    if (error.empty()) return;
    std::fprintf(stderr, "open failed: %s\n", error.c_str());
    std::abort();
  }
};

// Ends the program on an error, which is why the callers may dereference a result straight after
// checking it. It looks at the expected only: an empty optional inside a successful result passes.
template <class R>
void check(const R& r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.error().text().c_str());
    std::abort();
  }
}

// A partner's account and `count` lines in it, created while applying (so not captured); the
// local ids of the lines.
std::vector<std::int64_t> partner_lines(Db& db, std::string_view prefix, int count) {
  check(fin_db::outbox::set_sync_applying(db, true), "applying");
  // The account must exist before the lines that name it. Its id ends in "a" and theirs in a
  // number, such as "t:fold-a" and "t:fold-0".
  check(fin_db::sync_apply::sync_create(db, "account", std::string(prefix) + "a", {}), "account");
  std::vector<std::int64_t> ids;
  for (int i = 0; i < count; ++i) {
    auto id = fin_db::sync_apply::sync_create(
        db, "txn", std::string(prefix) + std::to_string(i),
        FieldValues{
            {"account", std::string(prefix) + "a"}, {"day", "2026-03-05"}, {"cents", -100 - i}});
    check(id, "line");
    ids.push_back(id->value_or(0));
  }
  check(fin_db::outbox::set_sync_applying(db, false), "applying");
  return ids;
}

// Both loops pick a field by i % 6, so the order and number of entries decide which line gets
// which field.
constexpr std::array<std::string_view, 6> kFields = {"note",  "tags",  "memo",
                                                     "payee", "cents", "hidden"};

// The value depends on i, and its type on the field: a number for cents and hidden, a text such as
// "v12" for the others.
Json value_for(std::string_view field, int i) {
  if (field == "cents") return -i;
  if (field == "hidden") return i % 2;
  return "v" + std::to_string(i);
}

// Folding after 100,000 captured field changes spread over 2,000 lines.
void BM_FoldOutbox(benchmark::State& state) {
  Store store;
  Db& db = *store.db;
  const auto ids = partner_lines(db, "t:fold-", kLines);
  // Turned on only once the lines exist, so that the outbox is filled by the edits below.
  check(fin_db::outbox::set_sync_enabled(db, true), "capture");
  for (int i = 0; i < kOperations; ++i) {
    // Line and field both follow from i, and 6 and 2,000 share the factor 2, so a line meets three
    // of the six fields: even indexes get note, memo and cents, odd ones tags, payee and hidden.
    // That makes 6,000 pairs of line and field, each written 16 or 17 times.
    const auto field = kFields[static_cast<std::size_t>(i) % kFields.size()];
    check(fin_db::sync_apply::sync_set(db, "txn", ids[static_cast<std::size_t>(i) % ids.size()],
                                       field, value_for(field, i)),
          "edit");
  }
  std::size_t folded = 0;
  for (auto _ : state) {
    auto changes = fin_db::outbox::sync_changes(db);
    check(changes, "fold");
    folded = changes->size();
    benchmark::DoNotOptimize(changes);
  }
  state.SetItemsProcessed(state.iterations() * kOperations);
  state.counters["changes"] = static_cast<double>(folded);
}
BENCHMARK(BM_FoldOutbox)->Unit(benchmark::kMillisecond);

// Applying 100,000 partner operations as household sync does: one in ten creates a line, the
// others write one field of a line; each records its field stamp and value first.
void apply_round(Db& db, int round) {
  check(fin_db::outbox::set_sync_applying(db, true), "applying");
  check(fin_db::history::set_history_actor(db, "partner"), "actor");
  // Filled from i = 0 on, so it is never empty when a later operation picks a line from it.
  std::vector<std::pair<std::int64_t, std::string>> created;  // (local id, gid)
  for (int i = 0; i < kOperations; ++i) {
    const std::string stamp = std::to_string(round) + "-" + std::to_string(i);
    if (i % 10 == 0) {
      // The round is part of the id because rounds share one store; without it the second round
      // would create the ids of the first again.
      const std::string gid = "t:r" + std::to_string(round) + "-" + std::to_string(i);
      FieldValues fields{{"account", "a:shared"}, {"day", "2026-03-05"}, {"cents", -i}};
      check(fin_db::sync_apply::set_sync_field(db, "txn", gid, "cents", stamp, -i), "record");
      auto id = fin_db::sync_apply::sync_create(db, "txn", gid, fields);
      check(id, "create");
      created.emplace_back(id->value_or(0), gid);
    } else {
      const auto field = kFields[static_cast<std::size_t>(i) % kFields.size()];
      // Picks among the lines created so far in this round. At i = 25 three exist, from i = 0, 10
      // and 20; 25 % 3 = 1 picks the one from i = 10, and 25 % 6 = 1 the field "tags".
      const auto& [id, gid] = created[static_cast<std::size_t>(i) % created.size()];
      // The stamp is read for its cost alone: it is not compared with the new one, so every
      // operation goes on to write.
      check(fin_db::sync_apply::sync_field_at(db, "txn", gid, field), "stamp");
      check(fin_db::sync_apply::set_sync_field(db, "txn", gid, field, stamp, value_for(field, i)),
            "record");
      check(fin_db::sync_apply::sync_set(db, "txn", id, field, value_for(field, i)), "write");
    }
  }
  // Actor and applying flag are put back, so that later writes to this store do not count as the
  // partner's.
  check(fin_db::history::set_history_actor(db, std::nullopt), "actor");
  check(fin_db::outbox::set_sync_applying(db, false), "applying");
}

// Every write commits on its own, as the apply pass runs today; the disk's syncs dominate.
void BM_ApplyPartnerOperations(benchmark::State& state) {
  Store store;
  Db& db = *store.db;
  // The lines of every round name this account, so it is created once, before the timing starts.
  check(fin_db::sync_apply::sync_create(db, "account", "a:shared", {}), "account");
  int round = 0;
  for (auto _ : state) apply_round(db, ++round);
  state.SetItemsProcessed(state.iterations() * kOperations);
}
BENCHMARK(BM_ApplyPartnerOperations)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same operations inside one transaction: the store's own cost.
void BM_ApplyPartnerOperationsInOneTransaction(benchmark::State& state) {
  Store store;
  Db& db = *store.db;
  check(fin_db::sync_apply::sync_create(db, "account", "a:shared", {}), "account");
  int round = 0;
  for (auto _ : state) {
    ++round;
    // A failing operation inside apply_round ends the program rather than returning, so the lambda
    // can only report success; the check here is for the transaction itself. The commit is part of
    // the measured time.
    check(db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
      apply_round(db, round);
      return {};
    }),
          "transaction");
  }
  state.SetItemsProcessed(state.iterations() * kOperations);
}
// The three rounds run on one store, which gains 10,000 lines in each, so the later rounds work on
// a larger store.
BENCHMARK(BM_ApplyPartnerOperationsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
