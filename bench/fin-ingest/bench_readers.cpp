// Reading speed of the statement readers on large exports, in lines per second.
#include <benchmark/benchmark.h>

#include <string>

#include "fin_core/clock.hpp"
#include "fin_ingest/sniff.hpp"

namespace {

constexpr int kLines = 100000;

// Starts with an account line above the header. Months stay within 1 to 9 and days within 10 to
// 27, so the fixed "0" always gives a valid two-digit date. The payee is quoted because it holds a
// comma. Row 1 reads 02/11/2024,"MERCHANT 1, STORE",-1.11,REF1.
std::string csv_file() {
  std::string out = "Account 1234\nDate,Description,Amount,Memo\n";
  for (int i = 0; i < kLines; ++i) {
    out += "0" + std::to_string(1 + i % 9) + "/" + std::to_string(10 + i % 18) + "/2024,";
    out += "\"MERCHANT " + std::to_string(i % 977) + ", STORE\",";
    out += (i % 7 == 0 ? "" : "-") + std::to_string(i % 5000) + "." + std::to_string(10 + i % 90) +
           ",REF" + std::to_string(i) + "\n";
  }
  return out;
}

// The fields inside a transaction have no closing tags, as OFX 1.x in SGML allows. FITID is the
// index, so it is unique; the first date is 20240110 at noon.
std::string ofx_file() {
  std::string out =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<"
      "BANKTRANLIST>\n";
  for (int i = 0; i < kLines; ++i) {
    out += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240" + std::to_string(1 + i % 9) +
           std::to_string(10 + i % 18) + "120000.000[-5:EST]\n<TRNAMT>-" +
           std::to_string(i % 5000) + ".25\n<FITID>" + std::to_string(i) + "\n<NAME>MERCHANT " +
           std::to_string(i % 977) + "\n<MEMO>card 1234\n</STMTTRN>\n";
  }
  out +=
      "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>5.07\n<DTASOF>20240131\n</LEDGERBAL>\n</STMTRS></"
      "STMTTRNRS>"
      "</BANKMSGSRSV1>\n</OFX>\n";
  return out;
}

void read(benchmark::State& state, const std::string& file) {
  // A fixed day keeps the result independent of when the benchmark runs.
  const fin_core::FixedClock clock(*fin_core::day::make_day(2024, 6, 15));
  std::size_t lines = 0;
  for (auto _ : state) {
    auto result = fin_ingest::read_statement(file, clock);
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      break;
    }
    lines = result->size();
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  // The library multiplies this kind of counter by the iterations itself, so it takes the figure
  // of one pass, unlike the items above.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(file.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Csv100kLines(benchmark::State& state) {
  // Static, since the library may call the function several times while it settles the number of
  // iterations; the text is built once, outside the timed loop.
  static const std::string file = csv_file();
  read(state, file);
}
BENCHMARK(BM_Csv100kLines)->Unit(benchmark::kMillisecond);

void BM_Ofx100kTransactions(benchmark::State& state) {
  static const std::string file = ofx_file();
  read(state, file);
}
BENCHMARK(BM_Ofx100kTransactions)->Unit(benchmark::kMillisecond);

}  // namespace
