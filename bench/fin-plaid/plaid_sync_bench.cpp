// A first sync of a busy bank: 50,000 lines in 100 pages of 500, read from the proxy's replies,
// mapped and collected; then the page reading alone. The store's apply is not part of it.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "fin_plaid/proxy.hpp"
#include "fin_plaid/sync.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace {

// Feeds generated sync replies through a scripted transport to time a full multi-page sync, and
// separately times parsing one reply. The page texts are built once, kept for the life of the
// program and shared by both benchmarks. The page count and page size also fix the number of lines
// a complete sync must return.
constexpr int kPages = 100;
constexpr int kPerPage = 500;

std::string page_text(int page) {
  std::string added;
  for (int i = 0; i < kPerPage; ++i) {
    const int n = page * kPerPage + i;
    if (i > 0) added += ",";
    added += fmt::format(
        R"({{"transaction_id":"tx{:08d}","account_id":"acc-{}","date":"2026-{:02d}-{:02d}",)"
        R"("amount":{}.{:02d},"name":"POS DEBIT CORNER GROCERY #{}","merchant_name":"Corner Grocery",)"
        R"("pending":false,"pending_transaction_id":null,)"
        R"("personal_finance_category":{{"primary":"FOOD_AND_DRINK","detailed":"FOOD_AND_DRINK_GROCERIES"}}}})",
        n, n % 3, 1 + n % 12, 1 + n % 28, n % 300, n % 100, n % 977);
  }
  // Doubled braces print as single ones. The last page, index 99, carries cursor c100 and has_more
  // false, which marks the end of the sync.
  return fmt::format(
      R"({{"accounts":[{{"account_id":"acc-0","name":"Checking","mask":"1234","type":"depository"}}],)"
      R"("added":[{}],"modified":[],"removed":[],"next_cursor":"c{}","has_more":{}}})",
      added, page + 1, page + 1 < kPages);
}

const std::vector<std::string>& pages() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (int p = 0; p < kPages; ++p) out.push_back(page_text(p));
    return out;
  }();
  return texts;
}

void FirstSync(benchmark::State& state) {
  for (auto _ : state) {
    fin_plaid::testing::ScriptedTransport transport;
    for (const std::string& p : pages()) transport.reply(fin_plaid::proxy::kSyncPath, 200, p);
    fin_plaid::proxy::Service api(transport, "tok");
    auto synced = fin_plaid::sync_all(api, std::nullopt);
    // A sync that stops early would look fast, so anything but 50,000 added lines is reported as
    // an error. The size is read only once the result is known to hold a value.
    if (!synced || synced->added.size() != kPages * kPerPage) state.SkipWithError("sync failed");
    benchmark::DoNotOptimize(synced);
  }
  state.SetItemsProcessed(state.iterations() * kPages * kPerPage);
}
BENCHMARK(FirstSync)->Unit(benchmark::kMillisecond);

void ReadOnePage(benchmark::State& state) {
  // Fetched before the loop, so building the page texts is not timed here.
  const std::string& text = pages().front();
  for (auto _ : state) {
    auto page = fin_plaid::proxy::parse_ok<fin_plaid::SyncPage>(text);
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * kPerPage);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace
