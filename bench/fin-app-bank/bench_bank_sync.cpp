// A linked bank's first sync into busy books: 50,000 lines in 100 pages of 500 from a scripted
// proxy, into a store that already holds 1,000,000 lines (read, mapped, applied, reconciled and
// run through the rules, as `bank_sync_all` does); then a second sync that brings nothing new,
// which should cost little more than its one page. MARLOW_BENCH_LINES sets a smaller store; the
// output names the size used.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "fin_app/app.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"
#include "fin_plaid/proxy.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace {

using fin_core::day::Day;

// Together with kPerPage this sets the 50,000 lines the first sync must report as added.
constexpr int kPages = 100;
constexpr int kPerPage = 500;
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kToday = *fin_core::day::parse_day("2026-12-20");

// A value below 1,000, or text that atoi reads as 0, gives 1,000 lines.
int stored_lines() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1000, std::atoi(text));
  return 1'000'000;
}

// A bare member without outer braces, to be placed inside each reply's object. It goes in as a
// format argument, so its own braces are not doubled.
constexpr std::string_view kAccounts =
    R"("accounts":[{"account_id":"acc-0","name":"Checking","mask":"1234","type":"depository"}])";

std::string page_text(int page) {
  std::string added;
  for (int i = 0; i < kPerPage; ++i) {
    // Numbered across pages, so no transaction id repeats. Page 2, i = 5 is n = 1005: tx00001005,
    // 2026-10-26, 105.05, grocery #28. Days stop at 28 so that every month has them.
    const int n = page * kPerPage + i;
    if (i > 0) added += ",";
    added += fmt::format(
        R"({{"transaction_id":"tx{:08d}","account_id":"acc-0","date":"2026-{:02d}-{:02d}",)"
        R"("amount":{}.{:02d},"name":"POS DEBIT CORNER GROCERY #{}","pending":false}})",
        n, 1 + n % 12, 1 + n % 28, n % 300, n % 100, n % 977);
  }
  // Pages count from 0: page 99 is the last, with cursor c100 and has_more false. fmt prints a
  // bool as true or false, which is valid JSON.
  return fmt::format(R"({{{},"added":[{}],"next_cursor":"c{}","has_more":{}}})", kAccounts, added,
                     page + 1, page + 1 < kPages);
}

// Books of `stored_lines()` lines in ten accounts, and one linked bank not yet synced.
struct Books : bench_books::Books {
  Books() : bench_books::Books("fin-app-bank-bench-", &fill, kToday) {
    if (!error.empty()) throw std::runtime_error(error);
    (void)secrets.set("plaid:it-1", "tok");
  }
  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
    std::vector<fin_db::ledger::NewTxn> rows;
    const int lines = stored_lines();
    for (int a = 0; a < 10; ++a) {
      const auto account = fin_db::accounts::add_account(db, fmt::format("Account {}", a),
                                                         "checking", std::nullopt, std::nullopt);
      if (!account) return tl::unexpected(account.error());
      rows.clear();
      // Account `a` takes every tenth line, so account 3 gets 3, 13, 23 and so on. Importing per
      // account keeps only a tenth of the rows in memory at once.
      for (int i = a; i < lines; i += 10) {
        rows.push_back({*account, kFirst + std::chrono::days(i % 3650), -(100 + i % 9000),
                        fmt::format("PAYEE {} MARKET", i % 400), fmt::format("ref {}", i),
                        i % 3 == 0 ? std::optional<std::string>("Groceries") : std::nullopt,
                        std::nullopt});
      }
      if (auto r = fin_db::imports::import_batch(db, rows); !r) return tl::unexpected(r.error());
    }
    // The itemId must match the id passed to the sync and the one in the secret's key, plaid:it-1.
    const std::string items =
        R"([{"itemId":"it-1","institution":"Hill Bank","cursor":"","status":"active",)"
        R"("lastSynced":"","lastError":"","logo":"","color":"","logoChecked":true}])";
    return db.set_setting("bank.items", items);
  }
  fin_plaid::testing::MemorySecrets secrets;
};

// Built on the first call and shared by both benchmarks, so what the first sync adds is there for
// the second. SecondSyncNothingNew measures a repeat only if FirstSync ran before it in the same
// process.
Books& books() {
  static Books made;
  return made;
}

void sync_once(benchmark::State& state, const std::vector<std::string>& replies,
               std::uint64_t want_added) {
  Books& b = books();
  for (auto _ : state) {
    state.PauseTiming();
    // Scripted afresh for each iteration while the timer is paused. The institution lookup gets no
    // answer, so the sync has to finish without it.
    fin_plaid::testing::ScriptedTransport transport;
    for (const std::string& p : replies) transport.reply(fin_plaid::proxy::kSyncPath, 200, p);
    transport.no_reply(fin_plaid::proxy::kInstitutionPath, "offline");
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    auto report = fin_app::bank::sync(*b.app, transport, b.secrets, "it-1");
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - started;
    if (!report) {
      state.SkipWithError(report.error().text().c_str());
      return;
    }
    // A sync that added another number of lines did other work than the benchmark names, so its
    // time is thrown out.
    if (report->added != want_added) {
      state.SkipWithError(fmt::format("added {} lines", report->added).c_str());
      return;
    }
    // Guards the division when nothing new is expected. A sync of 2 s over 50,000 lines gives 40
    // microseconds a line.
    if (want_added > 0)
      state.counters["us_per_line"] = took.count() / static_cast<double>(want_added);
  }
  state.counters["stored_lines"] = stored_lines();
}

void FirstSync(benchmark::State& state) {
  std::vector<std::string> replies;
  for (int p = 0; p < kPages; ++p) replies.push_back(page_text(p));
  sync_once(state, replies, kPages * kPerPage);
}
// One iteration only: the sync changes the shared books, and a second pass would bring ids they
// already hold.
BENCHMARK(FirstSync)->Unit(benchmark::kMillisecond)->Iterations(1);

void SecondSyncNothingNew(benchmark::State& state) {
  // One empty page with a cursor past the last one of the first sync, c101 after c100.
  const std::vector<std::string> replies = {fmt::format(
      R"({{{},"added":[],"next_cursor":"c{}","has_more":false}})", kAccounts, kPages + 1)};
  sync_once(state, replies, 0);
}
// Adding no lines leaves the store the same size, so this one can be repeated.
BENCHMARK(SecondSyncNothingNew)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
