// The filing side of a 200-page feeder scan, 100 KB a page (20 MB in all, under the 25 MB filing
// limit): binding the pages into one PDF, and filing them as the scan command does (binding, the
// page texts read for splitting, the vault, the library copy and the filing log), without text
// recognition, whose cost per page the documents benchmark measures.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_books.hpp"
#include "fin_app/library/library.hpp"
#include "fin_app/library/scanning.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/testing/pictures.hpp"

namespace {

constexpr std::size_t PAGES = 200;
constexpr std::size_t PAGE_BYTES = 100 * 1024;

// A small grey JPEG grown to PAGE_BYTES by comment segments, as large as a scanned page.
std::string page_of(char shade) {
  fin_ingest::testing::Raster raster{64, 64, 1, std::string(64 * 64, shade)};
  std::string jpeg = fin_ingest::testing::encode_jpeg(raster, 300);
  std::string padding;
  while (jpeg.size() + padding.size() < PAGE_BYTES) {
    const std::size_t body =
        std::min<std::size_t>(60'000, PAGE_BYTES - jpeg.size() - padding.size());
    const std::size_t length = body + 2;
    padding += std::string("\xFF\xFE", 2);
    padding += static_cast<char>(length >> 8);
    padding += static_cast<char>(length & 0xFF);
    padding += std::string(body, 'c');
  }
  return jpeg.insert(2, padding);
}

std::vector<std::string> scan_pages() {
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < PAGES; ++i) pages.push_back(page_of(static_cast<char>(i)));
  return pages;
}

void BM_BindTwoHundredPages(benchmark::State& state) {
  const auto pages = scan_pages();
  for (auto _ : state) {
    auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf(pages);
    if (!pdf) {
      state.SkipWithError(pdf.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(pdf->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PAGES * PAGE_BYTES));
}
BENCHMARK(BM_BindTwoHundredPages)->Unit(benchmark::kMillisecond)->UseRealTime();

tl::expected<void, fin_db::DbError> nothing(fin_db::Db&) {
  return {};
}

void BM_FileTwoHundredPageScan(benchmark::State& state) {
  bench_books::Books books("marlow-bench-scan-", nothing, *fin_core::day::parse_day("2026-03-15"));
  if (books.app) fin_app::library::with_library(*books.app, books.dir / "Marlow");
  auto pages = scan_pages();
  char round = 0;
  bench_books::measure(
      state, books, "documents",
      [&](fin_app::App& app, benchmark::State& s) {
        s.PauseTiming();
        pages.front() = page_of(static_cast<char>(++round));  // never the same file twice
        s.ResumeTiming();
        return fin_app::scanning::file_scan(app, pages, "bench", "Scanner");
      },
      [](const auto& filed) { return filed.size(); });
}
BENCHMARK(BM_FileTwoHundredPageScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
