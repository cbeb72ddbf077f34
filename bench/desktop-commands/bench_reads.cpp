// Reads over 1,000,000 lines as the page reaches them, over HTTP on the loopback address:
//  - each read alone, one client;
//  - 50 clients, each on its own connection, asking the page's everyday reads in turn for
//    MARLOW_BENCH_SECONDS (20 by default): every answer's wait (median, p99, longest), the
//    failures, and each command's p99;
//  - `all_transactions` over the ten years: its time, and the process's peak memory above what it
//    held before, beside the answer's size; then the floor: a plain SQLite read of the same rows
//    (each line with its account, category and own facts) written as JSON text.
// The store is filled once per run.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench_lines.hpp"
#include "bench_served.hpp"
#include "bench_store.hpp"
#include "bench_ten_years.hpp"
#include "db_impl.hpp"
#include "fin_core/clock.hpp"
#include "fin_db/db.hpp"
#include "statement.hpp"

namespace {

using namespace marlow_desktop_lib;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 50;

int seconds() {
  if (const char* text = std::getenv("MARLOW_BENCH_SECONDS")) return std::max(1, std::atoi(text));
  return 20;
}

struct Books {
  bench_store::Store store{"desktop-reads-bench-", &bench_ten_years::fill};
  std::string& error = store.error;
  std::optional<bench_served::Served> http;

  Books() {
    if (!error.empty()) return;
    http.emplace(std::make_shared<marlow_desktop_lib::Books>(
        std::move(*store.db), std::make_shared<fin_core::FixedClock>(bench_ten_years::today())));
    if (!http->error.empty()) error = http->error;
  }
};

// The books, filled on first use; none when they could not be made, and the benchmark is
// skipped with the reason.
Books* books_for(benchmark::State& state) {
  static Books b;
  if (b.error.empty()) return &b;
  state.SkipWithError(b.error.c_str());
  return nullptr;
}

// A figure of the process's memory in /proc/self/status, in bytes ("VmRSS", "VmHWM").
double memory(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(std::string(key) + ":", 0) == 0)
      return std::atof(line.c_str() + key.size() + 1) * 1024;
  }
  return 0;
}

// Starts the peak ("VmHWM") again from what the process holds now.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Each read on its own, one client, five times: the first answer (a reader may keep it for the
// rest) and the median, the floor under any load.
void BM_EachReadAlone(benchmark::State& state) {
  Books* ready = books_for(state);
  if (ready == nullptr) return;
  Books& b = *ready;
  auto client = b.http->client();
  for (auto _ : state) {
    std::printf("each read alone, one client:\n");
    for (const auto& read : bench_served::everyday_reads()) {
      std::vector<double> waits;
      for (int i = 0; i < 5; ++i) {
        const auto started = Clock::now();
        const auto failure = b.http->failure(*client, read.command, read.body);
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (!failure.empty())
          std::fprintf(stderr, "%s failed: %s\n", std::string(read.command).c_str(),
                       failure.c_str());
      }
      const double first = waits.front();
      std::sort(waits.begin(), waits.end());
      std::printf("  %-18s first %5.0f ms, median %5.0f ms\n", std::string(read.command).c_str(),
                  first, bench_served::at(waits, 0.5));
    }
  }
}

void BM_FiftyClientsMixedReads(benchmark::State& state) {
  Books* ready = books_for(state);
  if (ready == nullptr) return;
  Books& b = *ready;
  const auto reads = bench_served::everyday_reads();
  for (auto _ : state) {
    bench_served::Clients clients;
    const auto stop_at = Clock::now() + std::chrono::seconds(seconds());
    clients.start(*b.http, reads, kClients, [stop_at] { return Clock::now() >= stop_at; });
    clients.join();
    const auto& waits = clients.waits;
    std::printf(
        "%d clients of mixed reads over %d lines for %d s: %zu answers (%zu failed), "
        "median %.0f ms, p99 %.0f ms, longest %.0f ms\n",
        kClients, bench_lines::line_count(), seconds(), waits.size(), clients.failed,
        bench_served::at(waits, 0.5), bench_served::at(waits, 0.99),
        waits.empty() ? 0 : waits.back());
    clients.print_by_command();
    state.counters["p99ms"] = bench_served::at(waits, 0.99);
    state.counters["failed"] = static_cast<double>(clients.failed);
  }
}

// Every line of the ten years through the command; the answer is counted as it arrives and not
// kept, so the peak is the server's.
void BM_AllTransactionsTenYears(benchmark::State& state) {
  Books* ready = books_for(state);
  if (ready == nullptr) return;
  Books& b = *ready;
  auto client = b.http->client();
  for (auto _ : state) {
    const double held = memory("VmRSS");
    reset_peak();
    std::uint64_t bytes = 0;
    bool ok = false;
    httplib::Request req;
    req.method = "POST";
    req.path = "/ipc/all_transactions";
    req.headers = b.http->bearer;
    req.set_header("Content-Type", "application/json");
    req.body = R"({"from":"2017-01-01","to":"2026-12-31"})";
    req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
      if (bytes == 0) ok = std::string_view(data, n).rfind(R"({"ok":true)", 0) == 0;
      bytes += n;
      return true;
    };
    const auto started = Clock::now();
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client->send(req, res, error);
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    if (!sent || !ok) {
      state.SkipWithError("all_transactions did not answer");
      return;
    }
    const double peak = memory("VmHWM") - held;
    std::printf(
        "all_transactions over ten years: %.2f s, answer %.0f MB, peak memory %.0f MB "
        "above the %.0f MB held before (%.2f x the answer)\n",
        took, static_cast<double>(bytes) / 1e6, peak / 1e6, held / 1e6,
        peak / static_cast<double>(bytes));
    state.counters["seconds"] = took;
    state.counters["answerMB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peakMB"] = peak / 1e6;
  }
}

// The floor: the same rows by one plain query on a connection of its own, written as the
// answer's JSON text.
void BM_AllTransactionsFloor(benchmark::State& state) {
  Books* ready = books_for(state);
  if (ready == nullptr) return;
  Books& b = *ready;
  auto db = fin_db::ReaderOpener(b.store.dir / "marlow.db", bench_store::kKey).open();
  if (!db) {
    state.SkipWithError(db.error().text().c_str());
    return;
  }
  using fin_db::detail::Statement;
  // Quotes, backslashes and control characters escaped, every other byte as it is, as the
  // sqlite3 shell's JSON mode writes text.
  const auto text = [](std::string& out, std::string_view value) {
    out += '"';
    for (const char c : value) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
      } else {
        out += c;
      }
    }
    out += '"';
  };
  for (auto _ : state) {
    const auto started = Clock::now();
    auto st = Statement::prepare(
        fin_db::detail::DbAccess::conn(*db),
        "SELECT t.id, t.day, t.payee, t.memo, t.cents, c.name, a.name, t.note, t.tags, "
        "t.netted = 1, t.refund = 1, coalesce(t.side, a.side, 'personal'), "
        "coalesce(t.owner, 'joint'), t.merchant, t.hidden <> 0, "
        "t.dedupe_key LIKE 'manual|%', t.private = 1 FROM txn t "
        "LEFT JOIN category c ON c.id = t.category_id LEFT JOIN account a ON a.id = t.account_id "
        "WHERE t.day BETWEEN '2017-01-01' AND '2026-12-31' ORDER BY t.day DESC, t.id DESC");
    if (!st) {
      state.SkipWithError(st.error().text().c_str());
      return;
    }
    std::string out = R"({"ok":true,"value":[)";
    bool first = true;
    const auto flag = [](const Statement& row, int col) {
      return !row.is_null(col) && row.i64(col) != 0 ? "true" : "false";
    };
    auto each = st->each([&](const Statement& row) -> tl::expected<void, fin_db::DbError> {
      if (!first) out += ',';
      first = false;
      out += R"({"id":)";
      out += std::to_string(row.i64(0));
      out += R"(,"day":")";
      out += row.text(1);
      out += R"(","payee":)";
      text(out, row.text(2));
      out += R"(,"memo":)";
      text(out, row.text(3));
      out += R"(,"amountCents":)";
      out += std::to_string(row.i64(4));
      out += R"(,"category":)";
      if (row.is_null(5))
        out += "null";
      else
        text(out, row.text(5));
      out += R"(,"account":)";
      text(out, row.is_null(6) ? "" : row.text(6));
      out += R"(,"note":)";
      text(out, row.text(7));
      out += R"(,"tags":[],"splits":[],"refunded":)";
      out += flag(row, 9);
      out += R"(,"partialRefund":)";
      out += flag(row, 10);
      out += R"(,"side":)";
      text(out, row.text(11));
      out += R"(,"sideByHand":false,"owner":)";
      text(out, row.text(12));
      out += R"(,"ownerByHand":false)";
      if (!row.is_null(13)) {
        out += R"(,"merchant":)";
        text(out, row.text(13));
      }
      out += R"(,"hidden":)";
      out += flag(row, 14);
      out += R"(,"byHand":)";
      out += flag(row, 15);
      out += R"(,"private":)";
      out += flag(row, 16);
      out += R"(,"splitOwners":[]})";
      return {};
    });
    out += "]}";
    if (!each) {
      state.SkipWithError(each.error().text().c_str());
      return;
    }
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("the floor, a plain SQLite read of the same rows into JSON text: %.2f s, %.0f MB\n",
                took, static_cast<double>(out.size()) / 1e6);
    state.counters["seconds"] = took;
    benchmark::DoNotOptimize(out);
  }
}

// The answer first, while the process holds no memory freed by earlier benchmarks.
BENCHMARK(BM_AllTransactionsTenYears)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllTransactionsFloor)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EachReadAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftyClientsMixedReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
