// Bursts of log lines: the sanitiser alone, and whole lines written with rotation, in a
// temporary folder removed afterwards.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fin_core/testing/temp_folder.hpp"
#include "fin_log/line.hpp"
#include "fin_log/rotate.hpp"
#include "fin_log/sanitize.hpp"

namespace {

using fin_core::testing::TempFolder;

// A typical line: a command, an amount, a date, an address and a token field.
constexpr std::string_view kMessage =
    "import_file account=3 rows=42 total $1,234.56 on 2026-02-15 from ann@example.com "
    "token: 9f8e7d6c5b4a39281706f5e4 ref 00012345 memo (Coffee shop, Main St.)";

void BM_Sanitize(benchmark::State& state) {
  for (auto _ : state) {
    auto out = fin_log::sanitize::sanitize(kMessage);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessage.size()));
}
BENCHMARK(BM_Sanitize);

// Lines formatted and appended to a file that rotates every `range(0)` bytes, five kept.
void BM_LogBurst(benchmark::State& state) {
  const TempFolder folder;
  auto file = fin_log::rotate::RotatingFile::open(folder.path(), "marlow",
                                                  static_cast<std::uint64_t>(state.range(0)), 5);
  if (!file) {
    state.SkipWithError(file.error().message().c_str());
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string line = fin_log::format_line(
        std::chrono::system_clock::now(), fin_log::Level::Info, "fin_app::import", kMessage);
    bytes += static_cast<std::int64_t>(line.size()) + 1;
    if (!file->append(line)) {
      state.SkipWithError("append failed");
      break;
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogBurst)->Arg(1'000'000)->Arg(64 * 1024)->ArgName("limit");

}  // namespace
