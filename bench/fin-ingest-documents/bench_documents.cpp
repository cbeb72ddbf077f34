// Scanned documents: recognising a 300-dpi Letter page (the aim: within 5 s a page on one core),
// taking the pictures out of a scanned PDF, and reading and splitting a text PDF's pages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fin_ingest/scan.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/split.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"
#include "fin_ocr/tesseract.hpp"

namespace {

namespace t = fin_ingest::testing;

// A full statement page: a heading and 50 dated lines in 10-point type.
t::TextPage statement_page(int page) {
  t::TextPage p;
  p.lines = {"ACME BANK CHECKING STATEMENT", "Statement period 01/01/2026 to 01/31/2026",
             "Page " + std::to_string(page) + " of 10", ""};
  for (int i = 0; i < 50; ++i)
    p.lines.push_back("01/" + std::to_string(10 + i % 20) + "/2026   GROCERY STORE #" +
                      std::to_string(1000 + i * 7) + "   CARD PURCHASE   -" +
                      std::to_string(10 + i * 3) + ".45   " + std::to_string(2000 + i * 11) +
                      ".10");
  return p;
}

// A scanned page as a scanner delivers it: a 300-dpi grey JPEG of 2550 x 3300 pixels.
std::string scanned_jpeg(int page) {
  const std::string pdf = t::text_pdf({statement_page(page)});
  return t::encode_jpeg(t::render_page(pdf, 0, 300, 1), 300, 85);
}

void BM_RecogniseLetterPage(benchmark::State& state) {
  const auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf({{scanned_jpeg(1)}});
  const auto pictures = fin_ingest::scan::page_pictures(*pdf);
  if (pictures.size() != 1) {
    state.SkipWithError("no page picture");
    return;
  }
  const fin_ocr::Tesseract engine;
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto text = engine.read_image(pictures[0]);
    if (!text) {
      state.SkipWithError(text.error().c_str());
      return;
    }
    lines = static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) + 1;
  }
  state.counters["lines_read"] = static_cast<double>(lines);
}
BENCHMARK(BM_RecogniseLetterPage)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_PicturesOfScannedPdf(benchmark::State& state) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 10; ++i) pages.push_back(scanned_jpeg(i));
  const auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf(pages);
  std::size_t pictures = 0;
  for (auto _ : state) pictures = fin_ingest::scan::page_pictures(*pdf).size();
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["file_MB"] = static_cast<double>(pdf->size()) / 1e6;
}
BENCHMARK(BM_PicturesOfScannedPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTextsAndSplit(benchmark::State& state) {
  std::vector<t::TextPage> pages;
  for (int i = 1; i <= 10; ++i) pages.push_back(statement_page(i));
  const std::string pdf = t::text_pdf(pages);
  std::size_t parts = 0;
  for (auto _ : state) {
    const auto texts = fin_ingest::split::page_texts(pdf);
    parts = fin_ingest::split::split_pages(texts).size();
  }
  state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_PageTextsAndSplit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
