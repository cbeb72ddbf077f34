// The document library's costly roads: filing a one-page text PDF and a 300-dpi Letter scanned
// page (recognition aims at 5 s a page on one core); receipt matching of 1,000 receipts over
// 1,000,000 lines beside one full read of the ledger (the aim: at most a tenth of it); a watched
// folder of 20,000 files already handled (the aim: under a second, stamps only); and listing
// 10,000 vault documents, whose search reads every stored text. MARLOW_BENCH_STORED_LINES sets a
// smaller ledger for a quick look; the output names the size used.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_books.hpp"
#include "db_impl.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_app/library/receipts.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/library/watch.hpp"
#include "fin_db/lines.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_ingest/testing/pdf_objects.hpp"
#include "fin_ingest/testing/pictures.hpp"
#include "fin_ocr/tesseract.hpp"
#include "statement.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = fin_ingest::testing;
using fin_core::day::Day;
using fin_db::detail::Statement;

// The clock of the books in this benchmark. It lies after every generated line: the ledger draws
// days 0 to 3649 from kFirst, so its last possible day is 2025-12-28.
const Day kToday = *fin_core::day::parse_day("2026-03-15");
const Day kFirst = *fin_core::day::parse_day("2016-01-01");

// Unset, zero, negative or non-numeric text all end in the default of 1,000,000, because atoi
// gives 0 for text that does not start with a number.
int stored_lines() {
  const char* text = std::getenv("MARLOW_BENCH_STORED_LINES");
  const int v = text ? std::atoi(text) : 0;
  return v > 0 ? v : 1'000'000;
}

// A fill that adds nothing and reports success, for the benchmarks that bring their own documents
// or files.
tl::expected<void, fin_db::DbError> nothing(fin_db::Db&) {
  return {};
}

// Lines over ten years, receipts for 1,000 of them (their texts as the recogniser reads them).
tl::expected<void, fin_db::DbError> ledger_with_receipts(fin_db::Db& db) {
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  // One transaction holds all the inserts, so SQLite does not commit a million times. Nothing is
  // kept until the commit at the end.
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  if (auto r = fin_db::detail::exec(
          conn, "INSERT INTO account(id, name, kind) VALUES (1, 'Card', 'credit')");
      !r)
    return r;
  // Prepared once and bound again for each line. The account id is fixed at 1, the card inserted
  // just above, so that insert has to come first.
  auto line = Statement::prepare(
      conn,
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
      "cents, payee, memo, dedupe_key) VALUES (1,?1,?2,?3,?4,?5,?6,?7,'',?8)");
  // The text goes in as the body directly, so no recognition runs while the store is filled. The
  // content is a single byte, in step with the size of 1.
  auto doc =
      Statement::prepare(conn,
                         "INSERT INTO document(name, kind, added, size, fields, body, content) "
                         "VALUES (?1, 'Receipt', '2026-03-15', 1, '[]', ?2, x'00')");
  if (!line || !doc) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  // A fixed seed, with plain remainders instead of library distributions, gives the same ledger
  // with any standard library.
  std::mt19937_64 rng(3);
  const int n = stored_lines();
  for (int i = 0; i < n; ++i) {
    // Days are drawn at random, so the lines are not stored in date order.
    const Day day = kFirst + std::chrono::days(static_cast<int>(rng() % 3650));
    const auto keys = fin_db::ledger::PeriodKeys::of(day);
    // Money out, from 1.00 to 500.99. The cast comes before the minus because rng() is unsigned,
    // and negating it there would wrap.
    const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
    // Only 500 payees, so at the default size about 2,000 lines share each one and a payee alone
    // does not settle which line a receipt belongs to.
    const auto payee = fmt::format("ZZQ SHOP {}", rng() % 500);
    const auto text_day = fin_core::day::format_day(day);
    if (auto r = line->bind(text_day, keys.week, keys.month, keys.quarter, keys.year, cents, payee,
                            fmt::format("b|{}|{}|{}", i, text_day, cents))
                     .run();
        !r)
      return tl::unexpected(r.error());
    if (i % (n / 1000) == 0) {
      const std::chrono::year_month_day ymd(day);
      // The receipt repeats its line's payee, day and amount, so each has a true match. For -4205
      // cents on 2020-03-07 the text ends in "03/07/2020" and "Total 42.05"; the minus binds
      // before / and %, so both parts are positive, and the padding keeps the 0 of 05.
      const auto text =
          fmt::format("{}\n{:02}/{:02}/{}\nTotal {}.{:02}", payee, unsigned(ymd.month()),
                      unsigned(ymd.day()), int(ymd.year()), -cents / 100, -cents % 100);
      if (auto r = doc->bind(fmt::format("receipt {}", i), text).run(); !r)
        return tl::unexpected(r.error());
    }
  }
  return tx->commit();
}

// Every document shares one body, and only the names differ. A search therefore has the same
// amount of text to go through in each.
tl::expected<void, fin_db::DbError> vault_of_ten_thousand(fin_db::Db& db) {
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  auto doc =
      Statement::prepare(conn,
                         "INSERT INTO document(name, kind, added, size, fields, body, content) "
                         "VALUES (?1, 'Bill', '2026-03-15', 1, '[{\"label\":\"Amount "
                         "due\",\"cents\":1}]', ?2, x'00')");
  if (!doc) return tl::unexpected(doc.error());
  // The 40 lines come to 1,990 bytes, so 10,000 documents hold about 20 MB of text.
  std::string body;
  for (int l = 0; l < 40; ++l)
    body += fmt::format("Line {} of a two-page bill with its amounts 12.34\n", l);
  for (int i = 0; i < 10'000; ++i)
    if (auto r =
            doc->bind(fmt::format("2026-02-{:02} Biller {} bill.pdf", 1 + i % 28, i), body).run();
        !r)
      return tl::unexpected(r.error());
  return tx->commit();
}

// The store is local, so each call of the function by the library begins with an empty one, and n
// starts again from 0 with it.
void BM_FileOneTextPdfPage(benchmark::State& state) {
  bench_books::Books books("marlow-bench-docs-", nothing, kToday);
  int n = 0;
  bench_books::measure(
      state, books, "documents",
      [&](fin_app::App& app, benchmark::State&) {
        // The rising amount makes each PDF differ from those already filed. Building it belongs to
        // the step, with no pause of the timer around it.
        const auto pdf =
            t::text_pdf({t::TextPage{{"City Power", fmt::format("Amount due {}.00", ++n),
                                      "Due date 03/01/2026", "Statement date 02/15/2026"}}});
        return fin_app::inbox::file_documents(app, "bill.pdf", pdf);
      },
      [](const auto& filed) { return filed.size(); });
}
BENCHMARK(BM_FileOneTextPdfPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileScannedLetterPage(benchmark::State& state) {
  bench_books::Books books("marlow-bench-docs-", nothing, kToday);
  // The scanned page is a picture, so its words can come only from the engine, which must be set
  // before the first filing. The app pointer is tested because it may be null when the books
  // failed to open.
  if (books.app) books.app->set_ocr(fin_ocr::system_engine());
  t::TextPage page{{"CITY POWER AND LIGHT", "Account number 0042", "Statement date 02/15/2026",
                    "Amount due 42.50", "Due date 03/01/2026"}};
  for (int i = 0; i < 40; ++i)
    page.lines.push_back(fmt::format("Usage line {} of this month   {}.00 kWh", i, 10 + i));
  // Rendered and encoded once, before the measured step; only the small change to the bytes and
  // the wrapping into a PDF are repeated there.
  const auto jpeg = t::encode_jpeg(t::render_page(t::text_pdf({page}), 0, 300, 1), 300, 85);
  int n = 0;
  bench_books::measure(
      state, books, "documents",
      [&](fin_app::App& app, benchmark::State&) {
        // A new byte in the JPEG comment keeps every filing from being a duplicate.
        std::string varied = jpeg;
        // The segment goes in at offset 2, right after the two-byte start marker. FF FE opens a
        // comment, and its length of 4 counts the two length bytes, the counter byte and the "x".
        // The explicit size of 4 is needed because the literal holds a zero byte, where a plain C
        // string would end.
        varied.insert(
            2, std::string("\xFF\xFE\x00\x04", 4) + std::string(1, static_cast<char>(n)) + "x");
        ++n;
        const auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf({{varied}});
        return fin_app::inbox::file_documents(app, "scan.pdf", *pdf);
      },
      [](const auto& filed) { return filed.size(); });
}
BENCHMARK(BM_FileScannedLetterPage)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// Built on the first call and shared by the matching and the full read, so both are measured over
// the same ledger and it is filled only once.
bench_books::Books& receipt_books() {
  static bench_books::Books books("marlow-bench-docs-", ledger_with_receipts, kToday);
  return books;
}

void BM_MatchReceipts(benchmark::State& state) {
  auto& books = receipt_books();
  state.SetLabel(fmt::format("1,000 receipts, {} lines", stored_lines()));
  bench_books::measure(
      state, books, "items",
      [](fin_app::App& app, benchmark::State& s) {
        // Each run starts from no links, as the first run after the receipts came in.
        s.PauseTiming();
        (void)fin_db::detail::exec(fin_db::detail::DbAccess::conn(app.db()),
                                   "DELETE FROM receipt_link");
        // The timer restarts only after the old links are gone, so the deletion is not counted.
        // The step takes the State for the sake of this pause.
        s.ResumeTiming();
        return fin_app::receipts::match_receipts(app);
      },
      [](const auto& report) { return report.items.size(); });
}
BENCHMARK(BM_MatchReceipts)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the matching rule read literally would start with: every line of all time.
void BM_ReadWholeLedger(benchmark::State& state) {
  auto& books = receipt_books();
  state.SetLabel(fmt::format("{} lines", stored_lines()));
  bench_books::measure(
      state, books, "lines",
      [](fin_app::App& app, benchmark::State&) {
        // The range is far wider than the ten years stored, so no line falls outside it.
        return fin_app::from_store(
            fin_db::lines::txns_between(app.db(), *fin_core::day::parse_day("1900-01-01"),
                                        *fin_core::day::parse_day("2999-12-31")));
      },
      [](const auto& lines) { return lines.size(); });
}
BENCHMARK(BM_ReadWholeLedger)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanWatchedFolderAllHandled(benchmark::State& state) {
  bench_books::Books books("marlow-bench-docs-", nothing, kToday);
  // This benchmark runs its own loop and uses the app directly, so it has to stop here when the
  // books did not open.
  if (!books.app) return state.SkipWithError(books.error.c_str());
  const fs::path folder = books.dir / "Downloads";
  fs::create_directories(folder);
  fin_core::json::OrderedJson stamps = fin_core::json::OrderedJson::array();
  for (int i = 0; i < 20'000; ++i) {
    const auto path = folder / fmt::format("statement {:05}.pdf", i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("%PDF-1.4 handled before", f);
    std::fclose(f);
    // The stamp is taken after fclose, since buffered bytes may reach the file only then and a
    // stamp read earlier could describe an unfinished file.
    stamps.push_back(*fin_app::watch::stamp_of(path));
  }
  (void)books.app->db().set_setting(fin_app::watch::kStampsSetting, fin_core::json::write(stamps));
  const auto watched = fin_app::watch::WatchedFolder::made(folder.string());
  std::size_t filed = 0;
  for (auto _ : state) {
    const auto scan = fin_app::watch::scan_one_watched(*books.app, watched, 0);
    // Counts failures as well as filings, from the latest scan. Zero shows that every file was
    // passed over as handled; anything else means the timing includes other work.
    filed = scan.filed.size() + scan.failed.size();
  }
  state.counters["filed"] = static_cast<double>(filed);
}
BENCHMARK(BM_ScanWatchedFolderAllHandled)->Unit(benchmark::kMillisecond)->UseRealTime();

// Static, so the runs for both arguments share one store of 10,000 documents.
void BM_VaultListTenThousand(benchmark::State& state) {
  static bench_books::Books books("marlow-bench-docs-", vault_of_ten_thousand, kToday);
  // Argument 0 lists everything, argument 1 searches. The number 9999 stands in just one name,
  // "2026-02-04 Biller 9999 bill.pdf", and in no body.
  const char* query = state.range(0) == 0 ? "" : "biller 9999";
  state.SetLabel(*query ? "searched" : "all");
  bench_books::measure(
      state, books, "rows",
      [&](fin_app::App& app, benchmark::State&) { return fin_app::vault::list(app, query); },
      [](const auto& rows) { return rows.size(); });
}
BENCHMARK(BM_VaultListTenThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
