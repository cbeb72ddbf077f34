// Statement import beside its floor, in one run: Marlow's import of a CSV statement, and the
// engine alone (the same SQLCipher library, unencrypted, through its C API) reading the same CSV
// and inserting its rows, de-duplicated by their keys, into a line table of the same columns and
// indexes holding the same stored lines (the indexes built over them afresh, and the rows written
// in day order: the engine at its best). Two cases:
//   (a) a new 100,000-line statement into books of 1,000,000 lines (App::import_file, the whole
//       command: read, categorised, de-duplicated, the after-import passes, the library copy);
//   (b) a fresh 1,000,000-line statement into books with no lines (read and imported through
//       App::import_read, as import_statement does past its size refusal, which stops at 500,000
//       lines);
//   (c) the statement of (a) imported again once it is in the books (every line a duplicate),
//       beside the floor inserting the same rows again, each refused by its key.
// The floor writes no change history and runs no pass; it is what the engine takes to write the
// rows. Each case prints both times and their ratio. MARLOW_BENCH_STORED_LINES and
// MARLOW_BENCH_FRESH_LINES set smaller sizes for a quick look; MARLOW_BENCH_CASE=a, b or c runs
// one case; MARLOW_BENCH_KEEP_STORE keeps the built books of (a), as bench_import_file does (the
// two share the copy).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_app/import/import.hpp"
#include "fin_app/library/library.hpp"
#include "fin_core/day.hpp"
#include "fin_db/ledger.hpp"
#include "fin_ingest/sniff.hpp"
#include "import_books.hpp"
#include "statement.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int env_count(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int v = text ? std::atoi(text) : 0;
  return v > 0 ? v : fallback;
}

double since(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

// A plain connection of the floor; empty with the engine's message printed when it fails.
struct Plain {
  sqlite3* db = nullptr;
  explicit Plain(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
      std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
      sqlite3_close(db);
      db = nullptr;
    }
  }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;
  ~Plain() { sqlite3_close(db); }
  bool exec(const std::string& sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "floor: %s\n", message ? message : "failed");
    sqlite3_free(message);
    return false;
  }
};

// The floor's store next to the books: the line table and the tables its keys name, made from
// the books' own schema and holding the books' accounts, categories and lines as they are now,
// then the line table's indexes, built over those rows as the engine builds them best. No trigger
// is copied.
std::optional<fs::path> make_floor(fin_db::Db& books, const fs::path& path) {
  using fin_db::detail::Statement;
  sqlite3* conn = fin_db::detail::DbAccess::conn(books);
  std::vector<std::string> tables;
  std::vector<std::string> indexes;
  auto st = Statement::prepare(
      conn,
      "SELECT type = 'index', sql FROM sqlite_master WHERE sql IS NOT NULL AND ((type = 'table' "
      "AND name IN ('account', 'category', 'txn')) OR (type = 'index' AND tbl_name = 'txn')) "
      "ORDER BY rowid");
  if (!st || !st->each([&](const Statement& row) {
        (row.i64(0) != 0 ? indexes : tables).push_back(row.text(1));
      }))
    return std::nullopt;
  const Plain floor(path);
  if (floor.db == nullptr || !floor.exec("PRAGMA journal_mode = WAL")) return std::nullopt;
  for (const auto& sql : tables)
    if (!floor.exec(sql)) return std::nullopt;
  if (auto attach = Statement::prepare(conn, "ATTACH DATABASE ?1 AS floor KEY ''");
      !attach || !attach->bind(path.string()).run())
    return std::nullopt;
  auto copied = fin_db::detail::exec(conn,
                                     "INSERT INTO floor.account SELECT * FROM main.account; "
                                     "INSERT INTO floor.category SELECT * FROM main.category; "
                                     "INSERT INTO floor.txn SELECT * FROM main.txn;");
  (void)fin_db::detail::exec(conn, "DETACH DATABASE floor");
  if (!copied) {
    std::fprintf(stderr, "floor: %s\n", copied.error().text().c_str());
    return std::nullopt;
  }
  for (const auto& sql : indexes)
    if (!floor.exec(sql)) return std::nullopt;
  return path;
}

// The floor's import of the CSV into account 1: each row's day, period keys, cents, payee, key
// and household id as the books store them, one prepared insert per row in day order that skips
// a key already held, in one transaction with the books' import cache. The rows added, or none.
std::optional<std::size_t> floor_import(const fs::path& path, std::string_view csv) {
  Plain floor(path);
  if (floor.db == nullptr) return std::nullopt;
  if (!floor.exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA cache_size = -" +
                  std::to_string(fin_db::detail::kBulkCacheKiB)))
    return std::nullopt;
  std::string gid;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(floor.db, "SELECT gid FROM account WHERE id = 1", -1, &q, nullptr);
    if (q != nullptr && sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0) != nullptr)
      gid = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
  }
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(floor.db,
                         "INSERT OR IGNORE INTO txn(account_id, day, week_key, month_key, "
                         "quarter_key, year_key, cents, payee, memo, dedupe_key, gid) "
                         "VALUES (1,?1,?2,?3,?4,?5,?6,?7,'',?8,?9)",
                         -1, &insert, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(floor.db));
    return std::nullopt;
  }
  // The rows as the CSV gives them, then in day order (the file's order within a day).
  struct Row {
    std::string day;
    std::string payee;
    std::int64_t cents;
  };
  std::vector<Row> rows;
  std::size_t at = csv.find('\n') + 1;  // past the header
  while (at < csv.size()) {
    const std::size_t end = csv.find('\n', at);
    const std::string_view row = csv.substr(at, end - at);
    at = end == std::string_view::npos ? csv.size() : end + 1;
    const std::size_t c1 = row.find(',');
    const std::size_t c2 = row.rfind(',');
    const std::string_view amount = row.substr(c2 + 1);
    const std::size_t dot = amount.find('.');
    const bool negative = amount.front() == '-';
    const std::int64_t whole =
        std::atoll(std::string(amount.substr(negative, dot - negative)).c_str());
    const std::int64_t cents =
        (whole * 100 + std::atoll(std::string(amount.substr(dot + 1)).c_str())) *
        (negative ? -1 : 1);
    rows.push_back(
        {std::string(row.substr(0, c1)), std::string(row.substr(c1 + 1, c2 - c1 - 1)), cents});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.day < b.day; });
  if (!floor.exec("BEGIN")) return std::nullopt;
  std::size_t added = 0;
  bool ok = true;
  for (const auto& [day, payee, cents] : rows) {
    if (!ok) break;
    const auto keys = fin_db::ledger::PeriodKeys::of(*fin_core::day::parse_day(day));
    const std::string tail = fmt::format("|{}|{}|{}|#0", day, cents, payee);
    const std::string key = "1" + tail;
    const std::string household = "d:" + gid + tail;
    sqlite3_bind_text(insert, 1, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, keys.week.data(), static_cast<int>(keys.week.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, keys.month.data(), static_cast<int>(keys.month.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, keys.quarter.data(), static_cast<int>(keys.quarter.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, keys.year.data(), static_cast<int>(keys.year.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(insert, 6, cents);
    sqlite3_bind_text(insert, 7, payee.data(), static_cast<int>(payee.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (gid.empty())
      sqlite3_bind_null(insert, 9);
    else
      sqlite3_bind_text(insert, 9, household.data(), static_cast<int>(household.size()),
                        SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    added += static_cast<std::size_t>(sqlite3_changes(floor.db));
    sqlite3_reset(insert);
  }
  if (!ok) std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(floor.db));
  sqlite3_finalize(insert);
  if (!ok || !floor.exec("COMMIT")) return std::nullopt;
  return added;
}

struct Figures {
  double marlow = 0;
  double floor = 0;
  std::size_t marlow_added = 0;
  std::size_t floor_added = 0;
};

void print(const char* what, const Figures& f) {
  std::printf("%s\n  Marlow %.2f s (%zu added), floor %.2f s (%zu added): %.2fx the floor\n", what,
              f.marlow, f.marlow_added, f.floor, f.floor_added, f.marlow / f.floor);
}

// Imports `csv` into new books of `stored` lines with `import`, then the floor into a copy of
// those books made before it. With `again`, each imports it once first, untimed, so that the
// timed import finds every line held.
template <class Import>
std::optional<Figures> side_by_side(const char* prefix, int stored, const std::string& csv,
                                    const std::optional<fs::path>& kept, Import import,
                                    bool again = false) {
  bench_books::Books books(
      prefix, [stored](fin_db::Db& db) { return import_books::fill(db, stored); },
      import_books::kToday, kept);
  if (!books.error.empty()) {
    std::fprintf(stderr, "%s\n", books.error.c_str());
    return std::nullopt;
  }
  if (books.store.fill_seconds > 0)
    std::fprintf(stderr, "built books of %d lines in %.1f s\n", stored, books.store.fill_seconds);
  fin_app::library::with_library(*books.app, books.dir / "Marlow");
  const auto floor = make_floor(books.app->db(), books.dir / "floor.db");
  if (!floor) return std::nullopt;

  if (again) {
    if (auto first = import(*books.app, csv); !first) {
      std::fprintf(stderr, "import: %s\n", first.error().text().c_str());
      return std::nullopt;
    }
    if (!floor_import(*floor, csv)) return std::nullopt;
  }
  Figures f;
  auto started = Clock::now();
  auto report = import(*books.app, csv);
  f.marlow = since(started);
  if (!report) {
    std::fprintf(stderr, "import: %s\n", report.error().text().c_str());
    return std::nullopt;
  }
  f.marlow_added = report->added;

  started = Clock::now();
  const auto added = floor_import(*floor, csv);
  f.floor = since(started);
  if (!added) return std::nullopt;
  f.floor_added = *added;
  return f;
}

}  // namespace

int main() {
  const int stored = env_count("MARLOW_BENCH_STORED_LINES", 1'000'000);
  const int fresh = env_count("MARLOW_BENCH_FRESH_LINES", 1'000'000);
  const char* only = std::getenv("MARLOW_BENCH_CASE");
  const auto runs = [&](char which) { return only == nullptr || *only == which; };

  std::optional<fs::path> kept;
  if (const char* folder = std::getenv("MARLOW_BENCH_KEEP_STORE"); folder && *folder)
    kept = fs::path(folder) / fmt::format("import-file-{}.db", stored);
  const auto import_file = [](fin_app::App& app, const std::string& bytes) {
    return fin_app::statement_import::import_file(app, "statement.csv", bytes, "Account 1",
                                                  "checking");
  };
  if (runs('a')) {
    const std::string csv = import_books::statement(100'000);
    const auto f = side_by_side("fin-app-import-floor-", stored, csv, kept, import_file);
    if (f) print(fmt::format("(a) a new 100,000-line statement into {} lines", stored).c_str(), *f);
  }
  if (runs('c')) {
    const std::string csv = import_books::statement(100'000);
    const auto f = side_by_side("fin-app-import-floor-", stored, csv, kept, import_file, true);
    if (f)
      print(fmt::format("(c) the same 100,000-line statement again (every line a duplicate) into "
                        "{} lines",
                        stored)
                .c_str(),
            *f);
  }
  if (runs('b')) {
    const std::string csv = import_books::statement(fresh);
    const auto f = side_by_side(
        "fin-app-import-floor-", 0, csv, std::nullopt,
        [](fin_app::App& app, const std::string& bytes) {
          auto lines = fin_ingest::read_statement(bytes, *app.clock());
          fin_app::statement_import::Read read{{}, std::nullopt};
          if (lines)
            read.lines = std::move(*lines);
          else
            read.lines = tl::unexpected(fin_app::statement_import::reading_error(lines.error()));
          return fin_app::statement_import::import_read(app, std::move(read), bytes, "Account 1",
                                                        "checking");
        });
    if (f)
      print(fmt::format("(b) a fresh {}-line statement into books with no lines", fresh).c_str(),
            *f);
  }
  return 0;
}
