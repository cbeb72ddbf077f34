// Household sync over households of 10,000, 100,000 and 1,000,000 lines: the first cycle after
// pairing, which sends everything (its bytes per line in the shared folder, and the most memory
// the sender's cycle takes above what the process held before it), applying it on the partner
// (lines a second, and the partner's most memory the same way), and writing this computer's
// snapshot (and the most memory that takes); a partner's file with a memo of about a gigabyte;
// a member's files crafted to hold a large text in each place one may be (the partner's peak, and
// what its books then hold); a member's file setting many fields of one setting (the longest the
// partner holds the books' lock); a partner's file of one change and one of 1,000 lines over
// large books of the computer's own; and a cycle with nothing new over a store of
// bench_lines::line_count() lines (a million by default), for the time it holds the books' lock.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench_books.hpp"
#include "bench_memory.hpp"
#include "bench_ten_years.hpp"
#include "db_impl.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/sync_apply.hpp"
#include "fin_sync/labels.hpp"
#include "fin_sync/pair.hpp"
#include "fin_sync/seal.hpp"

namespace {

namespace fs = std::filesystem;
namespace sync = fin_app::sync;
using fin_core::day::Day;

const Day kToday = *fin_core::day::parse_day("2026-12-15");
constexpr std::uint64_t kNow = 1'797'336'000'000;

tl::expected<void, fin_db::DbError> no_lines(fin_db::Db&) {
  return {};
}

// `lines` lines over four accounts, one transaction.
auto fill(int lines) {
  return [lines](fin_db::Db& db) -> tl::expected<void, fin_db::DbError> {
    return db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
      fin_db::ledger::AccountId accounts[4];
      for (int a = 0; a < 4; ++a) {
        auto id = fin_db::accounts::add_account(db, "Account " + std::to_string(a), "checking",
                                                std::nullopt, std::nullopt);
        if (!id) return tl::unexpected(id.error());
        accounts[a] = *id;
      }
      for (int i = 0; i < lines; ++i) {
        const fin_db::ledger::NewTxn row{accounts[i % 4], kToday - std::chrono::days(i % 3000),
                                         -100 - i % 9000, "Payee " + std::to_string(i % 700),
                                         "memo",          std::nullopt,
                                         std::nullopt};
        if (auto id = fin_db::manual::add_manual_txn(db, row); !id)
          return tl::unexpected(id.error());
      }
      return {};
    });
  };
}

// Two computers paired through a temporary shared folder, the first holding the lines.
struct Household {
  bench_books::Books a, b;
  fs::path shared;
  std::string error;
  explicit Household(int lines) : Household(fill(lines), no_lines, kToday) {}
  // The first computer's books filled by `fill_a`, the second's by `fill_b`, on `today`.
  template <class FillA, class FillB>
  Household(FillA fill_a, FillB fill_b, Day today)
      : a("marlow-bench-sync-a-", fill_a, today), b("marlow-bench-sync-b-", fill_b, today) {
    error = !a.error.empty() ? a.error : b.error;
    if (!error.empty()) return;
    shared = a.dir / "shared";
    fs::create_directories(shared);
    auto invite = sync::create_household(*a.app, shared, today);
    if (!invite) {
      error = invite.error().text();
      return;
    }
    auto joined = sync::join_household(*b.app, shared, invite->code, today);
    if (!joined) {
      error = joined.error().text();
      return;
    }
    auto device = sync::device_id(*b.app);
    if (auto accepted = sync::accept_join(*a.app, *device); !accepted)
      error = accepted.error().text();
  }
};

template <class Step>
void once(benchmark::State& state, const std::string& error, const char* what, Step step) {
  if (!error.empty()) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto r = step();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r) return state.SkipWithError(r.error().text().c_str());
    state.SetIterationTime(seconds);
    state.counters[what] = static_cast<double>(*r);
    state.counters[std::string(what) + "_per_s"] = static_cast<double>(*r) / seconds;
  }
}

// The bytes of every change and snapshot file in the shared folder.
std::uintmax_t folder_bytes(const fs::path& shared) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(shared, ec))
    if (e.is_regular_file() && e.path().extension() == ".mch") total += e.file_size();
  return total;
}

// The peak resident memory from here on is measured above what the process holds now, with
// what the allocator kept of earlier work given back first.
double start_peak() {
  malloc_trim(0);
  bench_memory::reset_peak();
  return bench_memory::status_bytes("VmRSS:");
}
double peak_mb_since(double start) {
  return (bench_memory::status_bytes("VmHWM:") - start) / (1 << 20);
}

// The household's first computer's keys and device id, to write files as it would; no keys when
// the household could not be made.
std::pair<std::optional<sync::SyncKeys>, std::string> writer_of(Household& h) {
  if (!h.error.empty()) return {};
  return {std::move(*sync::keys(*h.a.app).value()), *sync::device_id(*h.a.app)};
}

// The partner's cycle over what the household's first computer put in the folder: its report,
// with the partner's most memory above what it held before; none when it failed.
// The books held for each step a cycle takes them for, timed: in all and at the longest, which
// is how long a person's write may wait on the cycle.
struct TimedHolds {
  explicit TimedHolds(fin_app::App& app)
      : books([this, &app](const std::function<void(fin_app::App&)>& step) {
          const auto start = std::chrono::steady_clock::now();
          step(app);
          const double ms =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
          held += ms;
          longest = std::max(longest, ms);
        }) {}
  double held = 0;
  double longest = 0;
  fin_app::WithBooks books;
};

std::optional<sync::FolderReport> partner_cycle(benchmark::State& state, Household& h) {
  double from = 0;
  std::optional<sync::FolderReport> report;
  TimedHolds holds(*h.b.app);
  once(state, h.error, "files_read", [&]() -> fin_app::Result<std::uint64_t> {
    from = start_peak();
    auto r = sync::sync_now(holds.books, kNow);
    if (!r) return tl::unexpected(r.error());
    report = **r;
    return (*r)->files_read;
  });
  if (report) {
    state.counters["partner_peak_mb"] = peak_mb_since(from);
    state.counters["longest_hold_ms"] = holds.longest;
  }
  return report;
}

void BM_FirstCycleAndApply(benchmark::State& state) {
  const auto lines = static_cast<double>(state.range(0));
  Household h(static_cast<int>(state.range(0)));
  std::uint64_t sent = 0;
  double from = 0;
  once(state, h.error, "ops_sent", [&]() -> fin_app::Result<std::uint64_t> {
    from = start_peak();
    auto r = sync::sync_now(*h.a.app, kNow);
    if (!r) return tl::unexpected(r.error());
    sent = (*r)->sent;
    return sent;
  });
  state.counters["sender_peak_mb"] = peak_mb_since(from);
  // The sender's log folded first: on a household its computer does that, not the partner's.
  if (auto folded = h.a.app->db().checkpoint(); !folded)
    return state.SkipWithError(folded.error().text().c_str());
  // Applying on the partner, timed apart.
  from = start_peak();
  TimedHolds holds(*h.b.app);
  const auto start = std::chrono::steady_clock::now();
  auto applied = sync::sync_now(holds.books, kNow + 1000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!applied) return state.SkipWithError(applied.error().text().c_str());
  state.counters["partner_peak_mb"] = peak_mb_since(from);
  state.counters["longest_hold_ms"] = holds.longest;
  if (!(*applied)->problems.empty())
    return state.SkipWithError((*applied)->problems.front().c_str());
  state.counters["ops_applied"] = static_cast<double>((*applied)->merge.applied);
  state.counters["ops_applied_per_s"] = static_cast<double>((*applied)->merge.applied) / seconds;
  state.counters["lines_applied_per_s"] = lines / seconds;
  state.counters["bytes_per_line"] = static_cast<double>(folder_bytes(h.shared)) / lines;
}
BENCHMARK(BM_FirstCycleAndApply)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WriteSnapshot(benchmark::State& state) {
  Household h(static_cast<int>(state.range(0)));
  if (h.error.empty())
    if (auto r = sync::sync_now(*h.a.app, kNow); !r) h.error = r.error().text();
  std::optional<sync::SyncKeys> keys;
  if (h.error.empty()) keys = std::move(*sync::keys(*h.a.app).value());
  double from = 0;
  once(state, h.error, "fields", [&]() -> fin_app::Result<std::uint64_t> {
    from = start_peak();
    if (auto r = sync::write_snapshot(*h.a.app, *keys, 1); !r) return tl::unexpected(r.error());
    state.counters["peak_mb"] = peak_mb_since(from);
    return fin_db::sync_apply::sync_everything(h.a.app->db())
        .map([](const auto& e) { return static_cast<std::uint64_t>(e.fields.size()); })
        .map_error(fin_app::store_error);
  });
}
BENCHMARK(BM_WriteSnapshot)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A partner's change file whose one line carries a memo of `state.range(0)` characters (a member's
// file may hold any text up to the gibibyte a file's text can be), then a file of 1,000 plain
// lines: the partner's cycle, its most memory above what it held before (about the memo file's
// text plus one piece), how much of the memo it keeps, and that the file after it is applied.
void BM_PartnersHugeMemo(benchmark::State& state) {
  const auto chars = static_cast<std::size_t>(state.range(0));
  Household h(0);
  auto [keys, a_dev] = writer_of(h);
  std::size_t text_bytes = 0;
  if (h.error.empty()) {
    const auto listed = *keys->folder.seqs(a_dev);
    const std::uint64_t first = listed.empty() ? 1 : listed.back() + 1;
    using fin_sync::op::Op;
    const fin_sync::clock::Hlc at{kNow - 1000, 0, a_dev};
    const auto line = [&](const std::string& gid, std::string memo) {
      return std::vector<Op>{Op::set("txn", gid, "account", "a:bench", at),
                             Op::set("txn", gid, "day", "2026-12-01", at),
                             Op::set("txn", gid, "cents", -100, at),
                             Op::set("txn", gid, "payee", "Corner Grocery", at),
                             Op::set("txn", gid, "memo", std::move(memo), at)};
    };
    // The memo file's text, built around a stand-in for the memo, which is written in its place.
    auto ops = std::vector<Op>{Op::set("account", "a:bench", "name", "Everyday", at),
                               Op::set("account", "a:bench", "kind", "checking", at)};
    for (auto& op : line("t:memo", "@MEMO@")) ops.push_back(std::move(op));
    const std::string small = fin_sync::seal::wire_text(
        fin_sync::seal::Batch::make(keys->keys.household, a_dev, first, ops));
    const std::size_t at_memo = small.find("\"@MEMO@\"");
    std::string text;
    text.reserve(small.size() + chars);
    text.append(small, 0, at_memo + 1);
    const std::string_view words = "Lunch with the team at the corner place ";
    while (text.size() < at_memo + 1 + chars)
      text.append(words.substr(0, std::min(words.size(), at_memo + 1 + chars - text.size())));
    text.append(small, at_memo + 7);
    text_bytes = text.size();
    std::string file =
        fin_sync::seal::seal_text(text, keys->keys.household, keys->keys.key, keys->keys.signer);
    text = {};
    if (auto w = keys->folder.write(a_dev, first, file); !w) h.error = w.error().text();
    file = {};
    std::vector<Op> lines;
    for (int i = 0; i < 1000; ++i)
      for (auto& op : line("t:" + std::to_string(i), "Lunch")) lines.push_back(std::move(op));
    if (h.error.empty())
      if (auto w = keys->folder.write(
              a_dev, first + 1,
              fin_sync::seal::seal(
                  fin_sync::seal::Batch::make(keys->keys.household, a_dev, first + 1, lines),
                  keys->keys.key, keys->keys.signer));
          !w)
        h.error = w.error().text();
  }
  const auto report = partner_cycle(state, h);
  if (!report) return;
  state.counters["text_mb"] = static_cast<double>(text_bytes) / (1 << 20);
  state.counters["problems"] = static_cast<double>(report->problems.size());
  const auto rows = fin_app::transactions::all_transactions(
      *h.b.app, *fin_core::day::parse_day("2026-12-01"), *fin_core::day::parse_day("2026-12-01"));
  if (!rows) return state.SkipWithError(rows.error().text().c_str());
  state.counters["lines_applied"] = static_cast<double>(rows->size());
  double kept = 0;
  for (const auto& row : *rows)
    if (row.memo != "Lunch") kept = static_cast<double>(fin_core::text::char_count(row.memo));
  state.counters["memo_chars_kept"] = kept;
}
BENCHMARK(BM_PartnersHugeMemo)
    ->Arg(1'073'000'000)
    ->Arg(999'999'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What a member's file may be crafted to hold, each a text of about `megabytes` in one place: a
// line's tags as a list of one-character texts, the same list as an unknown member of the batch or
// in a file of the first form, a whole-shaped setting whose text is such a list, a row id and a
// field name of that length, and (of random characters, which do not pack) a memo, a memo in a
// file of the first form, a whole-shaped setting's one text and a document's field label; and
// that much text in millions of rows of one short field each.
enum Crafted : int {
  kTagsList,
  kUnknownMember,
  kFirstFormTags,
  kWholeSettingList,
  kLongGid,
  kLongField,
  kRandomMemo,
  kFirstFormRandomMemo,
  kWholeSettingRandom,
  kDocumentLabelRandom,
  kManyTinyRows,
};

// `bytes` of JSON: a list of one-character texts, written as a string's content when `quoted`.
void append_ones(std::string& out, std::size_t bytes, bool quoted) {
  const std::string_view one = quoted ? "\\\"a\\\"," : "\"a\",";
  out += '[';
  const std::size_t end = out.size() + bytes;
  while (out.size() + one.size() < end) out += one;
  out += quoted ? "\\\"a\\\"]" : "\"a\"]";
}

// `bytes` of random letters and digits, which zlib packs to about three quarters.
void append_random(std::string& out, std::size_t bytes) {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  const std::size_t end = out.size() + bytes;
  out.reserve(end + 64);
  while (out.size() < end) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out += kChars[x % kChars.size()];
  }
}

// The crafted case's text in place of the stand-in "@X@" (or, for the unknown member, before the
// batch's closing brace).
std::string crafted_text(const std::string& around, Crafted kind, std::size_t bytes) {
  std::string out;
  out.reserve(around.size() + bytes + 64);
  const std::size_t at = kind == kUnknownMember ? around.size() - 1 : around.find("\"@X@\"");
  out.append(around, 0, at);
  switch (kind) {
    case kTagsList:
    case kFirstFormTags:
      append_ones(out, bytes, false);
      break;
    case kUnknownMember:
      out += ",\"junk\":";
      append_ones(out, bytes, false);
      break;
    case kWholeSettingList:
      out += '"';
      append_ones(out, bytes, true);
      out += '"';
      break;
    case kLongGid:
      out += "\"t:";
      out.append(bytes, 'g');
      out += '"';
      break;
    case kLongField:
      out += '"';
      out.append(bytes, 'f');
      out += '"';
      break;
    case kRandomMemo:
    case kFirstFormRandomMemo:
      out += '"';
      append_random(out, bytes);
      out += '"';
      break;
    case kWholeSettingRandom:
      out += "\"[\\\"";
      append_random(out, bytes);
      out += "\\\"]\"";
      break;
    case kManyTinyRows:  // written by tiny_rows_text
      break;
    case kDocumentLabelRandom:
      out += "\"[{\\\"label\\\":\\\"";
      append_random(out, bytes);
      out += "\\\",\\\"cents\\\":100}]\"";
      break;
  }
  out.append(around, kind == kUnknownMember ? at : at + 5);
  return out;
}

// About `bytes` of text in rows that each set only a line's memo (no account, day or amount, so
// none can be written yet), after `head`'s operations: each row costs a partner its record
// whatever its size. Written a run of rows at a time.
std::string tiny_rows_text(const fin_sync::seal::Batch& head, std::size_t bytes) {
  using fin_sync::op::Op;
  fin_sync::seal::WireWriter writer(head);
  writer.add(head.ops);
  const fin_sync::clock::Hlc at = head.ops.front().at;
  constexpr std::size_t kRowText = 48;  // ["txn","t:12345678",[["memo","m",ms,0]]],
  std::vector<Op> run;
  for (std::size_t row = 0; row * kRowText < bytes;) {
    run.clear();
    for (; run.size() < 4096 && row * kRowText < bytes; ++row)
      run.push_back(Op::set("txn", fmt::format("t:{}", 10'000'000 + row), "memo", "m", at));
    writer.add(run);
  }
  return writer.finish();
}

// The longest text the partner's books hold anywhere a partner's file reaches: a line's texts, a
// document's, a setting's and every recorded field, id and name of the bookkeeping.
std::int64_t longest_held(fin_db::Db& db) {
  std::int64_t longest = 0;
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  for (const char* sql :
       {"SELECT max(max(length(payee)), max(length(memo)), max(length(note)), max(length(tags)), "
        "max(length(merchant)), max(length(stream)), max(length(external_id)), "
        "max(length(gid))) FROM txn",
        "SELECT max(max(length(name)), max(length(kind)), max(length(fields)), max(length(gid))) "
        "FROM document",
        "SELECT max(length(value)) FROM setting WHERE key NOT LIKE 'sync.%'",
        "SELECT max(max(length(gid)), max(length(field)), max(length(value))) FROM sync_field"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      longest = std::max<std::int64_t>(longest, sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  return longest;
}

// A member's crafted change file (state.range(0), a `Crafted`) with about state.range(1) MB of
// text in one place: the file's size, the partner's cycle and its most memory above what it held
// before, the longest text its books then hold, and how long the listing that shows it (the lines
// of the month, or the documents) takes and how much it answers.
void BM_PartnersCraftedFile(benchmark::State& state) {
  const auto kind = static_cast<Crafted>(state.range(0));
  const auto bytes = static_cast<std::size_t>(state.range(1)) << 20;
  Household h(0);
  auto [keys, a_dev] = writer_of(h);
  double file_mb = 0;
  const bool first_form = kind == kFirstFormTags || kind == kFirstFormRandomMemo;
  if (h.error.empty()) {
    const auto listed = *keys->folder.seqs(a_dev);
    const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
    using fin_sync::op::Op;
    const fin_sync::clock::Hlc at{kNow - 1000, 0, a_dev};
    const std::string gid = kind == kLongGid ? "@X@" : "t:crafted";
    std::vector<Op> ops{Op::set("account", "a:bench", "name", "Everyday", at),
                        Op::set("account", "a:bench", "kind", "checking", at),
                        Op::set("txn", gid, "account", "a:bench", at),
                        Op::set("txn", gid, "day", "2026-12-01", at),
                        Op::set("txn", gid, "cents", -100, at),
                        Op::set("txn", gid, "payee", "Corner Grocery", at)};
    switch (kind) {
      case kTagsList:
      case kFirstFormTags:
        ops.push_back(Op::set("txn", gid, "tags", "@X@", at));
        break;
      case kLongField:
        ops.push_back(Op::set("txn", gid, "@X@", "x", at));
        break;
      case kRandomMemo:
      case kFirstFormRandomMemo:
        ops.push_back(Op::set("txn", gid, "memo", "@X@", at));
        break;
      case kWholeSettingList:
      case kWholeSettingRandom:
        ops.push_back(Op::set("setting", "side_rules", "", "@X@", at));
        break;
      case kDocumentLabelRandom:
        ops.push_back(Op::set("document", "f:crafted", "name", "Bill.pdf", at));
        ops.push_back(Op::set("document", "f:crafted", "kind", "Bill", at));
        ops.push_back(Op::set("document", "f:crafted", "added", "2026-12-01", at));
        ops.push_back(Op::set("document", "f:crafted", "fields", "@X@", at));
        break;
      default:
        break;
    }
    const auto batch = fin_sync::seal::Batch::make(keys->keys.household, a_dev, seq, ops);
    std::string text = kind == kManyTinyRows
                           ? tiny_rows_text(batch, bytes)
                           : crafted_text(first_form ? fin_sync::seal::batch_text(batch)
                                                     : fin_sync::seal::wire_text(batch),
                                          kind, bytes);
    std::string file;
    if (first_form) {
      file = fin_sync::pair::encrypt(
          fin_sync::labels::kChangeMagicV1, keys->keys.key.bytes(),
          fin_sync::seal::additional_data(keys->keys.household, a_dev, seq), text);
      const auto signature = keys->keys.signer.sign(file);
      file.append(reinterpret_cast<const char*>(signature.data()), signature.size());
    } else {
      file =
          fin_sync::seal::seal_text(text, keys->keys.household, keys->keys.key, keys->keys.signer);
    }
    text = {};
    file_mb = static_cast<double>(file.size()) / (1 << 20);
    if (auto w = keys->folder.write(a_dev, seq, file); !w) h.error = w.error().text();
  }
  const auto report = partner_cycle(state, h);
  if (!report) return;
  state.counters["file_mb"] = file_mb;
  state.counters["text_mb"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["refused"] = report->problems.empty() ? 0 : 1;
  if (!report->problems.empty()) state.SetLabel(report->problems.front().substr(0, 160));
  state.counters["longest_held_kb"] = static_cast<double>(longest_held(h.b.app->db())) / 1024;
  const auto start = std::chrono::steady_clock::now();
  std::size_t answered = 0;
  if (kind == kDocumentLabelRandom) {
    const auto docs = fin_app::vault::list(*h.b.app, "");
    if (!docs) return state.SkipWithError(docs.error().text().c_str());
    for (const auto& d : *docs)
      answered += fin_core::json::write(fin_app::vault::to_json(d)).size();
  } else {
    const auto rows = fin_app::transactions::all_transactions(
        *h.b.app, *fin_core::day::parse_day("2026-12-01"), *fin_core::day::parse_day("2026-12-01"));
    if (!rows) return state.SkipWithError(rows.error().text().c_str());
    for (const auto& row : *rows)
      answered += fin_core::json::write(fin_app::transactions::to_json(row)).size();
  }
  state.counters["listing_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["listing_kb"] = static_cast<double>(answered) / 1024;
}
BENCHMARK(BM_PartnersCraftedFile)
    ->ArgsProduct({{kTagsList, kUnknownMember, kFirstFormTags, kWholeSettingList, kLongGid,
                    kLongField, kRandomMemo, kFirstFormRandomMemo, kWholeSettingRandom,
                    kDocumentLabelRandom},
                   {100, 1000}})
    // Some four and twelve million rows of a line's memo alone.
    ->Args({kManyTinyRows, 180})
    ->Args({kManyTinyRows, 540})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The second computer's books as after its first exchange: marked as the passes over the whole
// books leave them, nothing left to send, every field of its accounts and lines recorded as
// sent by it, one record a field, and the store's log folded.
fin_app::Result<void> as_exchanged(fin_app::App& app) {
  for (int pass = 0, quiet = 0; quiet < 2; ++pass) {
    MARLOW_ASSIGN_OR_RETURN(const auto marked, pass % 2 == 0
                                                   ? fin_app::marking::mark_refunds(app)
                                                   : fin_app::marking::mark_transfers(app));
    quiet = marked == 0 ? quiet + 1 : 0;
  }
  MARLOW_ASSIGN_OR_RETURN(const auto dev, sync::device_id(app));
  const std::string at = fin_sync::clock::hlc_text({kNow - 86'400'000, 0, dev});
  std::string sql = "DELETE FROM sync_outbox;";
  const auto record = [&](std::string_view table, std::string_view field, std::string_view value) {
    sql += fmt::format(
        "INSERT INTO sync_field(tbl, gid, field, at, value) SELECT '{0}', gid, '{1}', '{2}', {3} "
        "FROM {0} WHERE gid IS NOT NULL;",
        table, field, at, value);
  };
  for (const char* field : {"name", "kind", "institution", "last4", "closed", "opening_cents",
                            "amounts_reversed", "side", "owner"})
    record("account", field, fmt::format("json_quote({})", field));
  record("txn", "account", "json_quote((SELECT gid FROM account WHERE id = account_id))");
  record("txn", "category", "json_quote((SELECT name FROM category WHERE id = category_id))");
  record("txn", "splits", "'[]'");
  for (const char* field :
       {"day", "cents", "payee", "memo", "stream", "pending", "note", "tags", "side", "owner",
        "side_by", "merchant", "hidden", "private", "external_id"})
    record("txn", field, fmt::format("json_quote({})", field));
  MARLOW_TRY(fin_db::detail::exec(fin_db::detail::DbAccess::conn(app.db()), sql.c_str()));
  return fin_app::from_store(app.db().checkpoint());
}

// A partner's change file of one line's new amount, then one of 1,000 new lines in an account of
// its own, over a computer whose books hold state.range(0) lines of its own (spread over ten
// years, as the command benchmarks' books), all exchanged: how long the computer's cycle takes
// for each file, and its most memory above what it held before.
void BM_PartnersSmallFiles(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Household h(
      no_lines, [&](fin_db::Db& db) { return bench_ten_years::fill_lines(db, lines); },
      bench_ten_years::today());
  if (h.error.empty())
    if (auto r = as_exchanged(*h.b.app); !r) h.error = r.error().text();
  if (!h.error.empty()) return state.SkipWithError(h.error.c_str());
  auto [keys, a_dev] = writer_of(h);
  using fin_sync::op::Op;
  const auto write = [&](std::uint64_t seq, std::vector<Op> ops) {
    return keys->folder.write(
        a_dev, seq,
        fin_sync::seal::seal(fin_sync::seal::Batch::make(keys->keys.household, a_dev, seq, ops),
                             keys->keys.key, keys->keys.signer));
  };
  const auto b_cycle = [&](std::uint64_t now) -> fin_app::Result<double> {
    const auto start = std::chrono::steady_clock::now();
    auto r = sync::sync_now(*h.b.app, now);
    if (!r) return tl::unexpected(r.error());
    if (!(*r)->problems.empty()) return tl::unexpected(fin_app::AppError((*r)->problems.front()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const Day last = bench_ten_years::today() - std::chrono::days(1);
  std::uint64_t seq = 1;
  if (const auto listed = keys->folder.seqs(a_dev); listed && !listed->empty())
    seq = listed->back() + 1;
  for (auto _ : state) {
    // One line of the computer's own, a line in the middle of its books, given a new amount.
    const std::string gid = fmt::format("d:bench{}", lines / 2);
    const auto base = fin_db::sync_apply::sync_field_at(h.b.app->db(), "txn", gid, "cents");
    const fin_sync::clock::Hlc at{kNow, 0, a_dev};
    if (auto w = write(seq, {Op::set("txn", gid, "cents", -12'345, at)
                                 .after(fin_sync::clock::hlc_parse(base.value_or(std::nullopt)))});
        !w)
      return state.SkipWithError(w.error().text().c_str());
    double from = start_peak();
    const auto one = b_cycle(kNow + 1000);
    if (!one) return state.SkipWithError(one.error().text().c_str());
    state.counters["one_change_ms"] = *one * 1000;
    state.counters["one_change_peak_mb"] = peak_mb_since(from);
    // 1,000 new lines over the last month, in the partner's own account.
    const fin_sync::clock::Hlc later{kNow + 2000, 0, a_dev};
    std::vector<Op> ops{Op::set("account", "a:bench-small", "name", "Partner's card", later),
                        Op::set("account", "a:bench-small", "kind", "credit", later)};
    for (int i = 0; i < 1000; ++i) {
      const std::string line = fmt::format("t:bench-small-{}", i);
      ops.push_back(Op::set("txn", line, "account", "a:bench-small", later));
      ops.push_back(Op::set("txn", line, "cents", i % 10 == 0 ? 2'500 : -100 - i, later));
      ops.push_back(Op::set("txn", line, "day",
                            fin_core::day::format_day(last - std::chrono::days(i % 30)), later));
      ops.push_back(Op::set("txn", line, "memo", "", later));
      ops.push_back(
          Op::set("txn", line, "payee", fmt::format("Merchant {} store", i % 300), later));
    }
    if (auto w = write(seq + 1, std::move(ops)); !w)
      return state.SkipWithError(w.error().text().c_str());
    from = start_peak();
    const auto thousand = b_cycle(kNow + 3000);
    if (!thousand) return state.SkipWithError(thousand.error().text().c_str());
    state.counters["thousand_lines_ms"] = *thousand * 1000;
    state.counters["thousand_lines_peak_mb"] = peak_mb_since(from);
    state.SetIterationTime(*one + *thousand);
  }
}
BENCHMARK(BM_PartnersSmallFiles)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A member's change file setting `state.range(1)` fields of one setting: goals, entries of a
// list-shaped setting (of about 100 bytes, as the page makes them), entries of the least a list
// entry can be (a watch list's name alone), or budget amounts, members of an object-shaped one.
// The partner's cycle, the longest it holds the books' lock (the longest a write on that computer
// waits for it), the file's size, the setting's size once applied, and whether the file was
// refused.
enum SettingFields : int { kGoals, kNamesOnly, kBudgets };

void BM_PartnersSettingFields(benchmark::State& state) {
  const auto kind = static_cast<SettingFields>(state.range(0));
  const auto count = static_cast<int>(state.range(1));
  Household h(0);
  auto [keys, a_dev] = writer_of(h);
  double file_mb = 0;
  if (h.error.empty()) {
    const auto listed = *keys->folder.seqs(a_dev);
    const std::uint64_t seq = listed.empty() ? 1 : listed.back() + 1;
    using fin_sync::op::Op;
    std::vector<Op> ops;
    ops.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const fin_sync::clock::Hlc at{kNow - 1000, static_cast<std::uint32_t>(i), a_dev};
      const std::string name = fmt::format("{} {:06}", kind == kBudgets ? "Category" : "Goal", i);
      if (kind == kGoals) {
        ops.push_back(Op::set("setting", "goals", name,
                              fin_sync::json::Json{{"id", fmt::format("{:012x}", i)},
                                                   {"name", name},
                                                   {"targetCents", 100'000 + i},
                                                   {"savedCents", 0},
                                                   {"byDate", "2030-01-01"}},
                              at));
      } else if (kind == kNamesOnly) {
        ops.push_back(
            Op::set("setting", "watch_lists", name, fin_sync::json::Json{{"name", name}}, at));
      } else {
        ops.push_back(Op::set("setting", "budgets", "monthly\x1f" + name, 10'000 + i % 90'000, at));
      }
    }
    const auto batch = fin_sync::seal::Batch::make(keys->keys.household, a_dev, seq, ops);
    ops = {};
    const std::string file = fin_sync::seal::seal(batch, keys->keys.key, keys->keys.signer);
    file_mb = static_cast<double>(file.size()) / (1 << 20);
    if (auto w = keys->folder.write(a_dev, seq, file); !w) h.error = w.error().text();
  }
  if (!h.error.empty()) return state.SkipWithError(h.error.c_str());
  TimedHolds holds(*h.b.app);
  std::optional<sync::FolderReport> report;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto r = sync::sync_now(holds.books, kNow);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r) return state.SkipWithError(r.error().text().c_str());
    report = **r;
  }
  const auto held = h.b.app->db().get_setting(kind == kGoals       ? "goals"
                                              : kind == kNamesOnly ? "watch_lists"
                                                                   : "budgets");
  state.counters["fields"] = count;
  state.counters["file_mb"] = file_mb;
  state.counters["longest_hold_ms"] = holds.longest;
  state.counters["setting_mb"] =
      held && *held ? static_cast<double>((*held)->size()) / (1 << 20) : 0.0;
  state.counters["refused"] = report && !report->problems.empty() ? 1 : 0;
  if (report && !report->problems.empty()) state.SetLabel(report->problems.front().substr(0, 160));
}
BENCHMARK(BM_PartnersSettingFields)
    ->Args({kGoals, 10'000})
    ->Args({kGoals, 30'000})
    ->Args({kGoals, 40'000})
    ->Args({kGoals, 100'000})
    ->Args({kNamesOnly, 170'000})
    ->Args({kBudgets, 100'000})
    ->Args({kBudgets, 1'000'000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A cycle that finds nothing to send and nothing to read, over a store whose lines were all
// exchanged: how long it holds the books' lock, in all and at the longest.
void BM_QuietCycleLockTime(benchmark::State& state) {
  bench_books::Books a("marlow-bench-sync-quiet-a-", bench_ten_years::fill,
                       bench_ten_years::today());
  bench_books::Books b("marlow-bench-sync-quiet-b-", no_lines, bench_ten_years::today());
  std::string error = !a.error.empty() ? a.error : b.error;
  const fs::path shared = a.dir / "shared";
  if (error.empty()) {
    fs::create_directories(shared);
    auto invite = sync::create_household(*a.app, shared, kToday);
    auto joined = invite ? sync::join_household(*b.app, shared, invite->code, kToday)
                         : fin_app::Result<sync::Joined>(tl::unexpected(invite.error()));
    auto accepted = joined ? sync::accept_join(*a.app, *sync::device_id(*b.app))
                           : fin_app::Result<void>(tl::unexpected(joined.error()));
    if (!accepted) error = accepted.error().text();
  }
  if (error.empty()) {
    // As after the first exchange: the outbox empty, a field recorded for every line.
    sqlite3* conn = fin_db::detail::DbAccess::conn(a.app->db());
    const auto done = fin_db::detail::exec(
        conn,
        "DELETE FROM sync_outbox;"
        "INSERT INTO sync_field(tbl, gid, field, at, value) SELECT 'txn', gid, 'cents', "
        "'{\"ms\":1,\"n\":0,\"dev\":\"0\"}', cents FROM txn WHERE gid IS NOT NULL;");
    if (!done) error = done.error().text();
  }
  if (error.empty())
    if (auto r = sync::sync_now(*a.app, kNow); !r) error = r.error().text();
  if (!error.empty()) return state.SkipWithError(error.c_str());
  TimedHolds holds(*a.app);
  for (auto _ : state) {
    holds.held = holds.longest = 0;
    const auto start = std::chrono::steady_clock::now();
    auto r = sync::sync_now(holds.books, kNow + 1000);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r) return state.SkipWithError(r.error().text().c_str());
  }
  state.counters["lines"] = static_cast<double>(bench_lines::line_count());
  state.counters["lock_ms"] = holds.held;
  state.counters["longest_hold_ms"] = holds.longest;
}
BENCHMARK(BM_QuietCycleLockTime)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
