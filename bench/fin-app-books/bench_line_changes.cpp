// What a person waits for when changing one line by hand, over the books of books_store.hpp of
// 100,000 and 1,000,000 lines, marked over the whole ledger first as the books stand after use:
// a line entered by hand (unpaired, and the second leg of a transfer), deleted, deleted while
// netted with its reversal, brought back from Recently deleted, and the edits of the
// transactions page. Each step's figure is the change alone, with what it runs after (the
// transfer and refund marks, the side rules, the trash's purge); what sets it up and puts the
// books back between steps is not timed. The two sizes' figures are to be read side by side: a
// change's cost should not grow with the books.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "books_store.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_db/sides.hpp"

namespace {

using books_store::kToday;
using fin_app::App;
using fin_app::Result;
using fin_core::day::Day;

// A purchase of the store's middle, which the edits change and put back.
std::int64_t middle_line(App& app, const benchmark::State& state) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = state.range(0) / 2; ids.size() < 50; ++id) ids.push_back(id);
  const auto lines = fin_db::marking_reads::lines_of(app.db(), ids);
  if (lines)
    for (const auto& l : *lines)
      if (l.cents < 0 && l.category && *l.category != "Transfer") return l.id;
  return ids.front();
}

Result<std::int64_t> add(App& app, std::int64_t account, Day day, std::string_view payee,
                         std::int64_t cents) {
  return fin_app::transactions::add_transaction(app, account, day, payee, cents, std::nullopt, "");
}

Result<void> trash(App& app, std::int64_t id) {
  const std::int64_t ids[] = {id};
  MARLOW_TRY(fin_app::trash::delete_transactions(app, ids));
  return {};
}

// One change: `prepare` (untimed) before the step, `step` (timed), `after` (untimed) to put
// the books back. Each answers the id the next one works on, or nothing. With `warm`, one step
// is made untimed first, for what a first step does once (a rule that files every line the rule
// set can file, which the filled books leave unfiled).
struct Change {
  std::function<Result<std::int64_t>(App&, const benchmark::State&, std::int64_t)> prepare;
  std::function<Result<std::int64_t>(App&, const benchmark::State&, std::int64_t)> step;
  std::function<Result<std::int64_t>(App&, const benchmark::State&, std::int64_t)> after;
  bool warm = false;
};

// A distinct amount per step, so that no two steps' lines pair or net with each other.
std::int64_t cents_of(const benchmark::State& state, std::int64_t base) {
  return base + static_cast<std::int64_t>(state.iterations()) * 7;
}

const Day kRecent = kToday - std::chrono::days(40);

void run(benchmark::State& state, const Change& change) {
  books_store::Store& s = books_store::store(static_cast<int>(state.range(0)));
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  App& app = *s.app;
  // The books as a person's stand: marked over the whole ledger once, the business side on.
  static std::map<App*, bool> settled;
  if (!settled[&app]) {
    auto marked = fin_app::marking::mark_transfers(app);
    if (marked) marked = fin_app::marking::mark_refunds(app);
    if (!marked) return state.SkipWithError(marked.error().text().c_str());
    if (auto on = app.db().set_setting("business_enabled", "1"); !on)
      return state.SkipWithError(on.error().text().c_str());
    settled[&app] = true;
  }
  const auto fail = [&](const fin_app::AppError& e) { state.SkipWithError(e.text().c_str()); };
  if (change.warm) {
    if (auto r = change.step(app, state, 0); !r) return fail(r.error());
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::int64_t id = 0;
    if (change.prepare) {
      auto r = change.prepare(app, state, 0);
      if (!r) return fail(r.error());
      id = *r;
    }
    state.ResumeTiming();
    auto r = change.step(app, state, id);
    state.PauseTiming();
    if (!r) return fail(r.error());
    if (change.after) {
      auto back = change.after(app, state, *r);
      if (!back) return fail(back.error());
    }
    state.ResumeTiming();
  }
}

using Step = std::function<Result<std::int64_t>(App&, const benchmark::State&, std::int64_t)>;

const Step kAddUnpaired = [](App& app, const benchmark::State& st, std::int64_t) {
  return add(app, 1, kRecent, "Corner Cafe", -cents_of(st, 123'401));
};
const Step kTrashIt = [](App& app, const benchmark::State&,
                         std::int64_t id) -> Result<std::int64_t> {
  MARLOW_TRY(trash(app, id));
  return id;
};
const Step kRestoreIt = [](App& app, const benchmark::State&,
                           std::int64_t id) -> Result<std::int64_t> {
  MARLOW_TRY(fin_app::txn_history::restore_transaction(app, id));
  return id;
};

void BM_AddALine(benchmark::State& state) {
  run(state, {nullptr, kAddUnpaired, kTrashIt});
}

// The money-in leg is there first; the money-out leg entered by hand pairs with it.
void BM_AddATransferLeg(benchmark::State& state) {
  run(state, {[](App& app, const benchmark::State& st, std::int64_t) {
                return add(app, 2, kRecent, "Transfer from checking", cents_of(st, 223'401));
              },
              [](App& app, const benchmark::State& st, std::int64_t) {
                return add(app, 1, kRecent + std::chrono::days(1), "Transfer to savings",
                           -cents_of(st, 223'401));
              },
              kTrashIt});
}

void BM_DeleteALine(benchmark::State& state) {
  run(state, {kAddUnpaired, kTrashIt, nullptr});
}

void BM_RestoreALine(benchmark::State& state) {
  run(state, {[](App& app, const benchmark::State& st, std::int64_t) -> Result<std::int64_t> {
                MARLOW_ASSIGN_OR_RETURN(auto id, kAddUnpaired(app, st, 0));
                MARLOW_TRY(trash(app, id));
                return id;
              },
              kRestoreIt, kTrashIt});
}

// A payment and its reversal, netted; deleting the payment releases the reversal, and the
// refund marks run again.
void BM_DeleteANettedLine(benchmark::State& state) {
  run(state, {[](App& app, const benchmark::State& st, std::int64_t) -> Result<std::int64_t> {
                const std::int64_t cents = cents_of(st, 323'401);
                MARLOW_ASSIGN_OR_RETURN(auto paid, add(app, 3, kRecent, "Lamp Barn", -cents));
                MARLOW_ASSIGN_OR_RETURN(
                    auto back, add(app, 3, kRecent + std::chrono::days(2), "Lamp Barn", cents));
                const std::int64_t both[] = {paid, back};
                MARLOW_TRY(fin_app::from_store(fin_db::flags::set_netted(app.db(), both, true)));
                return paid;
              },
              kTrashIt, nullptr});
}

// An edit of the middle line, made in turn with its `on` and `off` form.
template <class Edit>
void edit(benchmark::State& state, Edit change, bool warm = false) {
  bool on = false;
  run(state, {[](App& app, const benchmark::State& st, std::int64_t) -> Result<std::int64_t> {
                return middle_line(app, st);
              },
              [&](App& app, const benchmark::State& st, std::int64_t id) -> Result<std::int64_t> {
                on = !on;
                MARLOW_TRY(change(app, id > 0 ? id : middle_line(app, st), on));
                return id;
              },
              nullptr, warm});
}

void BM_FileALine(benchmark::State& state) {
  edit(state, [](App& app, std::int64_t id, bool on) -> Result<void> {
    MARLOW_TRY(
        fin_app::transactions::set_category(app, id, on ? "Category 1" : "Category 2", false));
    return {};
  });
}
// The same, with the payee learned as a rule that files its other uncategorised lines.
void BM_FileALineAndItsPayeesOthers(benchmark::State& state) {
  edit(
      state,
      [](App& app, std::int64_t id, bool on) -> Result<void> {
        MARLOW_TRY(
            fin_app::transactions::set_category(app, id, on ? "Category 1" : "Category 2", true));
        return {};
      },
      true);
}
void BM_SplitALine(benchmark::State& state) {
  edit(state, [](App& app, std::int64_t id, bool on) -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(auto line, fin_app::from_store(fin_db::lines::get_txn(app.db(), id)));
    std::vector<fin_app::transactions::SplitPart> parts;
    if (on) {
      const std::int64_t cents = line.cents.cents();
      parts = {{"Category 1", cents / 2, std::nullopt},
               {"Category 2", cents - cents / 2, "business"}};
    }
    MARLOW_TRY(fin_app::split_rules::save_split(app, id, parts, false));
    return {};
  });
}
void BM_NoteALine(benchmark::State& state) {
  edit(state, [](App& app, std::int64_t id, bool on) {
    return fin_app::transactions::set_note_tags(app, id, on ? "kept for taxes" : "",
                                                on ? "receipts" : "");
  });
}
void BM_HideALine(benchmark::State& state) {
  edit(state, [](App& app, std::int64_t id, bool on) {
    return fin_app::transactions::set_hidden(app, id, on);
  });
}
void BM_MoveALineToTheBusinessSide(benchmark::State& state) {
  edit(state, [](App& app, std::int64_t id, bool on) -> Result<void> {
    std::optional<fin_db::sides::Side> side;
    if (on) side = fin_db::sides::Side::Business;
    MARLOW_TRY(fin_app::side_books::move_txn_side(app, id, side, false));
    return {};
  });
}

// The line's last change undone from its history.
void BM_UndoAChange(benchmark::State& state) {
  bool on = false;
  run(state,
      {[&](App& app, const benchmark::State& st, std::int64_t) -> Result<std::int64_t> {
         on = !on;
         const std::int64_t id = middle_line(app, st);
         MARLOW_TRY(
             fin_app::transactions::set_category(app, id, on ? "Category 3" : "Category 4", false));
         MARLOW_ASSIGN_OR_RETURN(auto history, fin_app::txn_history::transaction_history(app, id));
         if (history.empty()) return fin_app::fail("no history");
         return history.front().id;
       },
       [](App& app, const benchmark::State&, std::int64_t entry) -> Result<std::int64_t> {
         MARLOW_TRY(fin_app::txn_history::undo_history(app, entry));
         return entry;
       },
       nullptr});
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100'000)->Arg(1'000'000)->Iterations(20)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_AddALine)->Apply(sizes);
BENCHMARK(BM_AddATransferLeg)->Apply(sizes);
BENCHMARK(BM_DeleteALine)->Apply(sizes);
BENCHMARK(BM_DeleteANettedLine)->Apply(sizes);
BENCHMARK(BM_RestoreALine)->Apply(sizes);
BENCHMARK(BM_FileALine)->Apply(sizes);
BENCHMARK(BM_FileALineAndItsPayeesOthers)->Apply(sizes);
BENCHMARK(BM_SplitALine)->Apply(sizes);
BENCHMARK(BM_NoteALine)->Apply(sizes);
BENCHMARK(BM_HideALine)->Apply(sizes);
BENCHMARK(BM_MoveALineToTheBusinessSide)->Apply(sizes);
BENCHMARK(BM_UndoAChange)->Apply(sizes);
