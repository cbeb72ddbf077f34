// Very large files through the commands the page sends them to, with the peak memory each takes
// beside the size of what was sent (the goal for each: under three times it):
//   - a 100 MB CSV statement sent raw to `import_file` (past the statement cap, so refused),
//     and one at the cap, 20 MB, into empty books;
//   - a 20 MB portable backup sent raw to `restore_backup`, into empty books (the backup is
//     written by the program from books of that many lines), and the same with its lines in no
//     order, as a file the program did not write may have them;
//   - a 100 MB JSON list of bytes sent to `import_file` (a statement of about 33 MB, refused),
//     and the list of a statement at the cap (about 60 MB).
// The peak is the process's resident size at its highest during the command, less what it held
// just before (the request already in memory); the store's page cache is part of it. The books
// are then closed, and the close's own peak and time are printed beside.
// MARLOW_BENCH_SCALE (a fraction, 1 by default) makes every input smaller for a quick look; the
// output names the sizes used.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench_memory.hpp"
#include "bench_store.hpp"
#include "books.hpp"
#include "fin_app/backups/backup.hpp"
#include "fin_app/import/import.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "lib.hpp"
#include "shell/main_loop.hpp"
#include "shell/shell.hpp"

namespace {

using namespace marlow_desktop_lib;

const auto kToday = *fin_core::day::parse_day("2026-03-01");
constexpr double kMB = 1'000'000.0;

double scale() {
  const char* text = std::getenv("MARLOW_BENCH_SCALE");
  const double v = text ? std::atof(text) : 0;
  return v > 0 && v <= 1 ? v : 1;
}

// A fresh program over empty books, answering commands as the page's requests reach them.
struct Program {
  bench_store::Store store{"large-inputs-bench-"};
  shell::Shell app{std::make_unique<shell::HeadlessLoop>(), {}};
  shell::InvokeHandler handler;

  Program() {
    if (!store.error.empty()) return;
    app.state().manage(std::make_shared<Books>(std::move(*store.db),
                                               std::make_shared<fin_core::FixedClock>(kToday)));
    handler = command_handler(app);
  }

  // The command's answer (its first 200 characters), and its peak above what was held before.
  std::pair<std::string, double> run(std::string_view command, shell::IpcArgs args) {
    auto [responder, reply] = shell::Responder::make();
    std::string answer;
    const double peak = peak_of([&] {
      handler(command, std::move(args), responder);
      auto got = reply.get();
      answer = got ? got->substr(0, 200) : "! " + got.error().message.substr(0, 200);
    });
    return {answer, peak};
  }

  // The peak of `work` above what was held before it.
  template <class Work>
  static double peak_of(Work work) {
    malloc_trim(0);
    const double before = bench_memory::status_bytes("VmRSS:");
    bench_memory::reset_peak();
    work();
    return bench_memory::status_bytes("VmHWM:") - before;
  }
};

double seconds_since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A CSV statement of at least `bytes` bytes: two years of card lines, payees of a few hundred
// shops with a line number each.
std::string statement(std::size_t bytes) {
  std::mt19937_64 rng(5);
  const auto first = *fin_core::day::parse_day("2024-01-01");
  std::string csv = "Date,Description,Amount\n";
  csv.reserve(bytes + 100);
  for (std::size_t i = 0; csv.size() < bytes; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 731));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP {} MARKET STREET {},-{}.{:02}\n", fin_core::day::format_day(day),
                       rng() % 300, i, cents / 100, cents % 100);
  }
  return csv;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The JSON arguments of `import_file` with the file as a list of its bytes.
std::string byte_list_body(const std::string& file) {
  std::string body = R"({"name":"statement.csv","account":"Checking","kind":"checking","bytes":[)";
  body.reserve(file.size() * 4 + 100);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i > 0) body += ',';
    body += std::to_string(static_cast<unsigned char>(file[i]));
  }
  return body + "]}";
}

// A portable backup of at least `bytes` bytes, written by the program from books it filled.
std::string backup(std::size_t bytes) {
  bench_store::Store source("large-inputs-backup-");
  fin_app::App books(std::move(*source.db), std::make_shared<fin_core::FixedClock>(kToday));
  // About 180 bytes of backup a line, as the writer sets them out.
  const std::size_t lines = bytes / 180 + 1;
  std::mt19937_64 rng(9);
  const auto first = *fin_core::day::parse_day("2018-01-01");
  std::string csv = "Date,Description,Memo,Amount\n";
  for (std::size_t i = 0; i < lines; ++i) {
    const auto day = first + std::chrono::days(static_cast<int>(rng() % 2900));
    const std::int64_t cents = 100 + static_cast<std::int64_t>(rng() % 50'000);
    csv += fmt::format("{},SHOP {} MARKET {},ref {},-{}.{:02}\n", fin_core::day::format_day(day),
                       rng() % 300, i, i, cents / 100, cents % 100);
  }
  if (auto r = fin_app::statement_import::import_statement(books, csv, "Checking", "checking");
      !r) {
    std::fprintf(stderr, "filling the backup failed: %s\n", r.error().text().c_str());
    return {};
  }
  auto text = fin_app::backup::backup_json(books);
  return text ? std::move(*text) : std::string();
}

struct Figure {
  std::string what;
  double input_mb = 0;
  double peak_mb = 0;
  double seconds = 0;
  std::string answer;
  double close_peak_mb = 0;
  double close_seconds = 0;
};
std::vector<Figure> figures;

void report(benchmark::State& state, Figure f) {
  state.counters["input_MB"] = f.input_mb;
  state.counters["peak_MB"] = f.peak_mb;
  state.counters["times_input"] = f.peak_mb / f.input_mb;
  figures.push_back(std::move(f));
}

template <class Make>
void measure(benchmark::State& state, const char* what, std::string_view command, Make make) {
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<Program>();
    if (!program->store.error.empty()) {
      state.SkipWithError(program->store.error.c_str());
      return;
    }
    auto [args, input] = make();
    state.ResumeTiming();
    auto started = std::chrono::steady_clock::now();
    auto [answer, peak] = program->run(command, std::move(args));
    const double seconds = seconds_since(started);
    state.PauseTiming();
    started = std::chrono::steady_clock::now();
    const double close_peak = Program::peak_of([&] { program.reset(); });
    const double close_seconds = seconds_since(started);
    state.ResumeTiming();
    // A close that lets go of more than it takes shows 0.
    report(state, Figure{what, static_cast<double>(input) / kMB, peak / kMB, seconds, answer,
                         std::max(0.0, close_peak) / kMB, close_seconds});
  }
}

constexpr std::string_view kImportArgs =
    R"({"name":"statement.csv","account":"Checking","kind":"checking"})";
constexpr double kStatementCap = 20'000'000;

void statement_raw(benchmark::State& state, double bytes) {
  measure(state, "statement sent raw to import_file", "import_file", [bytes] {
    const std::string csv = statement(static_cast<std::size_t>(bytes * scale()));
    return std::pair{shell::IpcArgs(std::string(kImportArgs), bytes_of(csv)), csv.size()};
  });
}
void BM_StatementRaw100MB(benchmark::State& state) {
  statement_raw(state, 100 * kMB);
}
void BM_StatementRawAtTheCap(benchmark::State& state) {
  statement_raw(state, kStatementCap - 1000);
}

void BM_BackupRaw20MB(benchmark::State& state) {
  measure(state, "portable backup sent raw to restore_backup", "restore_backup", [] {
    const std::string text = backup(static_cast<std::size_t>(20 * kMB * scale()));
    return std::pair{shell::IpcArgs("", bytes_of(text)), text.size()};
  });
}

void BM_BackupRawOutOfOrder20MB(benchmark::State& state) {
  measure(state, "portable backup out of day order sent raw to restore_backup", "restore_backup",
          [] {
            auto file =
                fin_core::json::Json::parse(backup(static_cast<std::size_t>(20 * kMB * scale())));
            auto& lines = file["transactions"];
            std::shuffle(lines.begin(), lines.end(), std::mt19937_64(11));
            const std::string text = file.dump(2);
            return std::pair{shell::IpcArgs("", bytes_of(text)), text.size()};
          });
}

void byte_list(benchmark::State& state, double file_bytes) {
  measure(state, "JSON list of bytes sent to import_file", "import_file", [file_bytes] {
    std::string body = byte_list_body(statement(static_cast<std::size_t>(file_bytes * scale())));
    const std::size_t size = body.size();
    return std::pair{shell::IpcArgs(std::move(body)), size};
  });
}
// About 3 bytes of list a byte of the file.
void BM_ByteList100MB(benchmark::State& state) {
  byte_list(state, 100 * kMB / 3);
}
void BM_ByteListOfAStatementAtTheCap(benchmark::State& state) {
  byte_list(state, kStatementCap - 1000);
}

BENCHMARK(BM_StatementRaw100MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StatementRawAtTheCap)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BackupRaw20MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BackupRawOutOfOrder20MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ByteList100MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ByteListOfAStatementAtTheCap)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Figure& f : figures) {
    std::printf(
        "%s: %.1f MB in %.1f s; peak memory %.0f MB above the start, %.2f times the input; "
        "closing the books then: %.0f MB, %.2f s\n",
        f.what.c_str(), f.input_mb, f.seconds, f.peak_mb, f.peak_mb / f.input_mb, f.close_peak_mb,
        f.close_seconds);
    if (f.answer.rfind("! ", 0) == 0) std::printf("  refused: %s\n", f.answer.c_str());
  }
  return 0;
}
