// Backups of the books: a snapshot of a store of 1,000,000 lines against one full read of every
// table and index of it (and how long the application is held meanwhile, which is the whole
// snapshot); the portable backup's writer at 100,000 and 1,000,000 lines, per line and with its
// peak memory beside the file's size; and a restore of 100,000 lines into empty books against
// importing the same lines as a statement, then the same restore again (all duplicates).
// MARLOW_BENCH_LINES sets a smaller store for the snapshot and the larger writer run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_books.hpp"
#include "bench_memory.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/backups/backup.hpp"
#include "fin_app/backups/db_backup.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"
#include "fin_db/lines.hpp"

namespace {

namespace fs = std::filesystem;
using fin_core::day::Day;

// rows_for spreads its lines over the 3,650 days from here, so the last one falls on 2025-12-28,
// before kToday. The one line of restore_long_text, dated 2025-06-01, also lies between the two
// dates, and its read-back depends on that.
const Day kFirst = *fin_core::day::parse_day("2016-01-01");
const Day kToday = *fin_core::day::parse_day("2026-01-15");

// Text that isn't a number gives 0 from atoi and is raised to 1,000, as is any smaller count. One
// caller is a BENCHMARK registration, which runs before main, so the variable has to be set when
// the process starts.
int large_lines() {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(1000, std::atoi(text));
  return 1'000'000;
}

// The rows depend only on `i`, so two calls with the same arguments give the same lines. Row 4000,
// for example, is 2016-12-16, -4100 cents, PAYEE 0 MARKET, ref 4000 and no category. The ref
// differs in every row, so no two rows of a call are identical.
std::vector<fin_db::ledger::NewTxn> rows_for(std::int64_t account, int lines) {
  std::vector<fin_db::ledger::NewTxn> rows;
  rows.reserve(lines);
  for (int i = 0; i < lines; ++i) {
    rows.push_back(
        {fin_db::ledger::AccountId{account}, kFirst + std::chrono::days(i % 3650),
         -(100 + i % 9000), fmt::format("PAYEE {} MARKET", i % 400), fmt::format("ref {}", i),
         i % 3 == 0 ? std::optional<std::string>("Groceries") : std::nullopt, std::nullopt});
  }
  return rows;
}

// Books of `lines` lines in one account, in a folder of their own.
struct Books : bench_books::Books {
  explicit Books(int lines)
      : bench_books::Books(
            "fin-app-backup-bench-", [lines](fin_db::Db& db) { return fill(db, lines); }, kToday) {
    // A failed fill is left in `error` by the base; throwing here keeps a benchmark from measuring
    // half-filled books.
    if (!error.empty()) throw std::runtime_error(error);
  }
  static tl::expected<void, fin_db::DbError> fill(fin_db::Db& db, int lines) {
    // Zero lines means no account either: a restore then has to bring the account itself, and a
    // plain import has to add one first.
    if (lines == 0) return {};
    auto account =
        fin_db::accounts::add_account(db, "Checking", "checking", std::nullopt, std::nullopt);
    if (!account) return tl::unexpected(account.error());
    if (auto r = fin_db::imports::import_batch(db, rows_for(account->value, lines)); !r)
      return tl::unexpected(r.error());
    return {};
  }
};

// Steps through every row of every table and every index once.
void read_everything(fin_db::Db& db) {
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  std::vector<std::pair<std::string, std::string>> objects;  // (type, name)
  // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY constraints have a NULL `sql`
  // and are not listed.
  sqlite3_exec(
      conn,
      "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table','index') AND sql IS "
      "NOT NULL",
      [](void* into, int, char** v, char**) {
        // The quotes inside an index's entry close and reopen those the query below puts around
        // the name. An index txn_day on txn becomes FROM "txn" INDEXED BY "txn_day".
        static_cast<std::vector<std::pair<std::string, std::string>>*>(into)->emplace_back(
            v[0],
            std::string(v[0]) == "index" ? fmt::format("{}\" INDEXED BY \"{}", v[2], v[1]) : v[1]);
        // Any other value would make sqlite3_exec stop at this row.
        return 0;
      },
      &objects, nullptr);
  for (const auto& [type, name] : objects) {
    const std::string sql = type == "index"
                                ? fmt::format("SELECT count(*) FROM \"{}\" WHERE 1", name)
                                : fmt::format("SELECT * FROM \"{}\"", name);
    // The callback ignores its row but has to be there: sqlite3_exec fetches the column values
    // only when it has one to hand them to.
    sqlite3_exec(
        conn, sql.c_str(), [](void*, int, char**, char**) { return 0; }, nullptr, nullptr);
  }
}

void BM_BackUpNow(benchmark::State& state) {
  const int lines = large_lines();
  Books books(lines);
  const fin_app::db_backup::Place place{books.dir / "Backups", "bench001"};
  double read_seconds = 0;
  {
    // The yardstick is taken once, on the same open store and before the first snapshot, outside
    // the benchmark's own timing.
    const auto start = std::chrono::steady_clock::now();
    read_everything(books.app->db());
    read_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double held = 0;
  std::uint32_t second = 0;
  for (auto _ : state) {
    // Each iteration gets its own second (02:00:00, 02:00:01, 02:00:02), so no two of the three
    // snapshots carry the same time.
    const auto now =
        fin_app::db_backup::LocalDateTime::make(2026, 1, 15, 2, 0, second++ % 60).value();
    const auto start = std::chrono::steady_clock::now();
    auto overview = fin_app::db_backup::back_up_now(*books.app, place, now);
    held = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!overview) state.SkipWithError(overview.error().text().c_str());
  }
  state.counters["lines"] = lines;
  state.counters["full_read_s"] = read_seconds;
  state.counters["lock_held_s"] = held;
  // The snapshot's time here is the last iteration's alone, not a mean. A snapshot of 3 s against
  // a read of 1.5 s gives 2.
  state.counters["times_full_read"] = held / read_seconds;
}
BENCHMARK(BM_BackUpNow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportBackup(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Books books(lines);
  std::int64_t bytes = 0;
  std::int64_t peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The peak has to be reset before the export, or VmHWM would still show the higher mark left
    // by filling the books. With 300 MB resident before and a mark of 420 MB after, the export's
    // own peak is 120 MB.
    bench_memory::reset_peak();
    const auto start = std::chrono::steady_clock::now();
    const auto before = static_cast<std::int64_t>(bench_memory::status_bytes("VmRSS:"));
    auto written = fin_app::backup::export_backup(*books.app, books.dir / "Exports");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = static_cast<std::int64_t>(bench_memory::status_bytes("VmHWM:")) - before;
    if (!written) {
      state.SkipWithError(written.error().text().c_str());
      break;
    }
    // The size is taken before the file is removed, and the removal keeps exports from piling up
    // between iterations.
    bytes = static_cast<std::int64_t>(fs::file_size(*written));
    fs::remove(*written);
  }
  state.counters["lines"] = lines;
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["peak_over_file"] = static_cast<double>(peak) / static_cast<double>(bytes);
  // Taken from the last export: 2 s for 100,000 lines is 20 microseconds a line.
  state.counters["us_per_line"] = seconds * 1e6 / lines;
}
BENCHMARK(BM_ExportBackup)
    ->Arg(100'000)
    ->Arg(large_lines())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A restore of 100,000 lines into empty books, the same again, and the import of those lines.
void BM_Restore(benchmark::State& state) {
  constexpr int kLines = 100'000;
  std::string file;
  {
    // The source books live only in this block, so they are closed before any restore is timed;
    // just the JSON text stays, in memory, and no file reading enters the figures.
    Books source(kLines);
    file = fin_app::backup::backup_json(*source.app).value();
  }
  double first = 0, again = 0, import = 0;
  for (auto _ : state) {
    Books target(0);
    auto start = std::chrono::steady_clock::now();
    auto report = fin_app::backup::restore_backup(*target.app, file);
    first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    // The same text goes into the same books, so this run finds every line already there.
    auto repeat = fin_app::backup::restore_backup(*target.app, file);
    again = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both counts must be exactly 100,000: the times compare nothing unless the first run added
    // every line and the second skipped every one.
    if (!report || !repeat || report->added != kLines || repeat->skipped_duplicates != kLines) {
      state.SkipWithError("the restore did not take every line");
      break;
    }
    Books plain(0);
    const auto account = fin_db::accounts::add_account(plain.app->db(), "Checking", "checking",
                                                       std::nullopt, std::nullopt);
    // Built before the clock starts, so the import is charged for storing the rows only, while the
    // restore's time also covers reading its JSON.
    const auto rows = rows_for(account->value, kLines);
    start = std::chrono::steady_clock::now();
    if (!fin_db::imports::import_batch(plain.app->db(), rows))
      state.SkipWithError("the import failed");
    import = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["first_s"] = first;
  state.counters["again_s"] = again;
  state.counters["import_s"] = import;
  state.counters["first_over_import"] = first / import;
  state.counters["again_over_first"] = again / first;
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(1);

// A backup of one line whose payee (or note) is `MB` megabytes long, restored into empty books:
// the peak beside the file's size, and the longest payee the books then hold.
void restore_long_text(benchmark::State& state, std::string_view key) {
  // A megabyte is 1,000,000 bytes here, as in the file_MB and peak_MB counters, so Arg(50) gives a
  // text of 50,000,000 bytes.
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1'000'000;
  std::string file =
      R"({"app":"Marlow","backupVersion":1,"accounts":[{"name":"Checking"}],)"
      R"("transactions":[{"day":"2025-06-01","amountCents":-500,"account":"Checking",)";
  // A run on the note still needs a payee; a run on the payee must not write that key twice.
  if (key != "payee") file += R"("payee":"Corner Deli",)";
  file += fmt::format(R"("{}":")", key);
  // The letter needs no JSON escape and takes one byte, so the file is only slightly larger than
  // the text it carries.
  file.append(size, 'A');
  file += R"("}],"documents":[],"settings":{}})";
  std::int64_t peak = 0;
  std::size_t longest = 0;
  double seconds = 0;
  for (auto _ : state) {
    Books target(0);
    // The empty books and the file's text are already in memory at this point, so the peak counts
    // only what the restore adds to them.
    bench_memory::reset_peak();
    const auto before = static_cast<std::int64_t>(bench_memory::status_bytes("VmRSS:"));
    const auto start = std::chrono::steady_clock::now();
    auto report = fin_app::backup::restore_backup(*target.app, file);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = static_cast<std::int64_t>(bench_memory::status_bytes("VmHWM:")) - before;
    if (!report) {
      state.SkipWithError(report.error().text().c_str());
      break;
    }
    auto lines = fin_db::lines::txns_between(target.app->db(), kFirst, kToday);
    // Measured on what the store gives back, so a payee shortened on its way in shows as fewer
    // bytes than the file held. The note run reports the payee too, not the note.
    for (const auto& line : lines.value()) longest = std::max(longest, line.payee.size());
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_over_file"] = static_cast<double>(peak) / static_cast<double>(file.size());
  state.counters["longest_payee_bytes"] = static_cast<double>(longest);
  state.counters["s"] = seconds;
}
void BM_RestoreLongPayee(benchmark::State& state) {
  restore_long_text(state, "payee");
}
void BM_RestoreLongNote(benchmark::State& state) {
  restore_long_text(state, "note");
}
BENCHMARK(BM_RestoreLongPayee)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RestoreLongNote)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
