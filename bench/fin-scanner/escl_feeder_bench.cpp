// A 200-page feeder scan from a network scanner that answers at once, 100 KB a page (20 MB in
// all, under the 25 MB filing limit): what the client itself costs per page, HTTP on loopback
// included. The target is under 10 ms a page.
#include <benchmark/benchmark.h>

#include "fin_scanner/escl.hpp"
#include "fin_scanner/testing/fake_escl.hpp"

namespace {

using fin_scanner::testing::Reply;

constexpr std::size_t PAGES = 200;
constexpr std::size_t PAGE_BYTES = 100 * 1024;

void BM_FeederScan200Pages(benchmark::State& state) {
  fin_scanner::testing::FakeEscl fake;
  const std::vector<Reply> pages(PAGES, Reply(200, std::string(PAGE_BYTES, '\x5a')));
  const fin_scanner::Scanner record{"escl:" + fake.base(), "Bench", "Network", true, false, true};
  const fin_scanner::ScanOptions options{fin_scanner::Source::Feeder, false, true, 300};
  for (auto _ : state) {
    state.PauseTiming();
    fake.script_pages(pages);
    fake.forget_requests();
    state.ResumeTiming();
    const auto scanned = fin_scanner::escl::scan(fake.base(), record, options);
    if (!scanned || scanned->pages.size() != PAGES) {
      state.SkipWithError("the scan did not bring 200 pages");
      break;
    }
    benchmark::DoNotOptimize(scanned->pages.data());
  }
  // Seconds a page, real time ("250u" is 0.25 ms).
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(PAGES), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PAGES * PAGE_BYTES));
}
BENCHMARK(BM_FeederScan200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
