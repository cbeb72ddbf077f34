// Rendering the largest reports the renderer accepts: 2,000 blocks, and a table of 5,000 rows.
// Target: each within 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "fin_report/pdf_report.hpp"

namespace {

namespace pdf = fin_report::pdf_report;

// Builds two large documents, one of many mixed blocks and one with a single long table, and times
// rendering each to a finished file. Both go through the same helper, which takes the document
// ready-made, so building it stays out of the measurement. File size and page count are reported
// beside the time.
pdf::PdfDoc many_blocks() {
  pdf::PdfDoc doc{"Recap \u2013 every week of 2026", "All sides", {}};
  // Each group of four blocks is one week with a heading, paragraph, big figure and note: i = 8
  // starts "Week 3", and the 2,000 blocks make 500 weeks.
  for (int i = 0; i < 2000; ++i) {
    switch (i % 4) {
      case 0:
        doc.blocks.emplace_back(std::in_place_type<pdf::Heading>,
                                "Week " + std::to_string(i / 4 + 1));
        break;
      case 1:
        doc.blocks.emplace_back(
            std::in_place_type<pdf::Paragraph>,
            "Spending was a little above the usual pace this week, mostly groceries and one "
            "larger repair; income arrived on the usual day and the savings moves went through.");
        break;
      case 2:
        doc.blocks.emplace_back(std::in_place_type<pdf::Big>, "$1,234.56");
        break;
      default:
        doc.blocks.emplace_back(std::in_place_type<pdf::Note>, "Made on 2026-12-31");
        break;
    }
  }
  return doc;
}

pdf::PdfDoc long_table() {
  pdf::Table t{{"Date", "Account", "Payee", "Category", "Amount"}, {}};
  t.rows.reserve(5000);
  // Rows carry one cell for each of the five headers. Row 95 is dated 2026-12-15 with amount
  // -$15.25.
  for (int i = 0; i < 5000; ++i)
    t.rows.push_back({"2026-" + std::to_string(1 + i % 12) + "-15", "Checking",
                      "Caf\u00e9 M\u00fcller No " + std::to_string(i), "Eating out",
                      "-$" + std::to_string(10 + i % 90) + ".25"});
  pdf::PdfDoc doc{"Transactions of 2026", "Personal side", {}};
  doc.blocks.push_back(std::move(t));
  return doc;
}

void render(benchmark::State& state, const pdf::PdfDoc& doc) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = pdf::render(doc);
    // Returning here also keeps a failed document from reaching the page count after the loop.
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
  // Lays the document out once more after timing has ended, so counting pages adds nothing to the
  // measured time.
  state.counters["pages"] = static_cast<double>(pdf::layout(doc)->size());
}

void BM_Render2000Blocks(benchmark::State& state) {
  render(state, many_blocks());
}
void BM_Render5000RowTable(benchmark::State& state) {
  render(state, long_table());
}

BENCHMARK(BM_Render2000Blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render5000RowTable)->Unit(benchmark::kMillisecond);

}  // namespace
