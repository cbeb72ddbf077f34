// ledger_import.cpp: storing one statement's lines without doubling any. A row is settled, in
// this order, by a line with its key, by a hand-entered line it takes over, by an existing line
// of the same day and payee, or by one up to 2 days away that an import span vouches for; the
// rest are inserted. Every batch records the day span it covered per account.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "bulk_indexes.hpp"
#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_core/result.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/import.hpp"
#include "fin_ledger/near_dupes.hpp"
#include "manual_lines.hpp"
#include "nearest.hpp"

namespace fin_db {

using detail::Statement;
using fin_core::day::format_day;
using ledger::Day;
using Near = fin_ledger::near_dupes::Line;
using ledger::NewTxn;

namespace {

// The row's texts unchanged, joined by "|"; the key adds "#" and the occurrence within the batch.
std::string statement_base(const NewTxn& row) {
  return fmt::format("{}|{}|{}|{}|{}", row.account_id.value, format_day(row.day), row.cents,
                     row.payee, row.memo);
}

std::string statement_key(std::string_view base, std::uint64_t n) {
  return fmt::format("{}#{}", base, n);
}

// Each row's occurrence among the identical rows before it (same base), 0, 1, ... in file order.
// Only bases whose hash more than one row of the statement has are counted, by their exact text,
// so the rows are never held all at once.
class Occurrences {
 public:
  explicit Occurrences(std::vector<std::size_t> repeated) : repeated_(std::move(repeated)) {}

  std::uint32_t next(std::string_view base) {
    const std::size_t hash = std::hash<std::string_view>()(base);
    if (!std::binary_search(repeated_.begin(), repeated_.end(), hash)) return 0;
    auto& same_hash = seen_[hash];
    for (auto& [text, count] : same_hash)
      if (text == base) return ++count;
    same_hash.emplace_back(std::string(base), 0);
    return 0;
  }

 private:
  std::vector<std::size_t> repeated_;  // sorted
  std::unordered_map<std::size_t, std::vector<std::pair<std::string, std::uint32_t>>> seen_;
};

struct Range {
  std::string first;
  std::string last;
};

// The rows still unsettled once the keys and hand-entered lines have had their say, by account
// and cents: only a line of a row's own account and cents, at most 2 days from its day, can pass
// either near-duplicate test.
class Unsettled {
 public:
  void add(const NewTxn& row) {
    auto [it, fresh] =
        days_.try_emplace(Bucket{row.account_id.value, row.cents}, Days{row.day, row.day});
    if (!fresh) {
      it->second.first = std::min(it->second.first, row.day);
      it->second.last = std::max(it->second.last, row.day);
    }
    first_ = first_ ? std::min(*first_, row.day) : row.day;
    last_ = last_ ? std::max(*last_, row.day) : row.day;
  }
  bool empty() const { return days_.empty(); }
  void clear() { decltype(days_)().swap(days_); }

  // The lines that may be near duplicates of these rows: of a row's account and cents, within 2
  // days of the days those rows span, not from the bank feed and not already settling a row
  // (`taken`, sorted). A row's tests only ever weigh such lines, so they answer as all the lines
  // of the batch's days would, each account and cents in the same order (day, then id). A few
  // are looked up through the index that leads with the cents; many, in one pass over the days
  // the rows span, which reads each line there once rather than look up each row.
  tl::expected<std::vector<Near>, DbError> candidates(
      sqlite3* db, const std::vector<std::int64_t>& taken) const {
    std::vector<Near> out;
    const auto keep = [&](const Statement& row) -> tl::expected<void, DbError> {
      if (std::binary_search(taken.begin(), taken.end(), row.i64(0))) return {};
      const auto day = fin_core::day::parse_day(row.text(2));
      if (!day)
        return tl::unexpected(
            DbError::sqlite(fmt::format("stored day {} is not a date", row.text(2))));
      out.push_back({row.i64(0), row.i64(1), *day, row.i64(3), row.text(4)});
      return {};
    };
    if (days_.size() <= kFewLookups) {
      MARLOW_ASSIGN_OR_RETURN(
          auto st, Statement::prepare(
                       db,
                       "SELECT id, account_id, day, cents, payee FROM txn INDEXED BY txn_cents_day "
                       "WHERE cents = ?1 AND day BETWEEN ?2 AND ?3 AND account_id = ?4 AND "
                       "external_id IS NULL ORDER BY day, id"));
      for (const auto& [bucket, days] : days_) {
        const auto [from, to] = days.reach();
        MARLOW_TRY(st.bind(bucket.cents, from, to, bucket.account).each(keep));
      }
      return out;
    }
    // The feed lines, which the wide day index does not tell apart, are found first through
    // their own index.
    const auto [from, to] = Days{*first_, *last_}.reach();
    std::set<std::int64_t> accounts;
    for (const auto& [bucket, days] : days_) accounts.insert(bucket.account);
    std::unordered_set<std::int64_t> feed;
    MARLOW_ASSIGN_OR_RETURN(
        auto fed, Statement::prepare(db,
                                     "SELECT id FROM txn INDEXED BY txn_bank WHERE account_id = ?1 "
                                     "AND external_id IS NOT NULL AND day BETWEEN ?2 AND ?3"));
    for (const std::int64_t account : accounts)
      MARLOW_TRY(
          fed.bind(account, from, to).each([&](const Statement& row) { feed.insert(row.i64(0)); }));
    MARLOW_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(db,
                                    "SELECT id, account_id, day, cents, payee FROM txn INDEXED BY "
                                    "txn_day_lines WHERE day BETWEEN ?1 AND ?2 ORDER BY day, id"));
    MARLOW_TRY(st.bind(from, to).each([&](const Statement& row) -> tl::expected<void, DbError> {
      const auto bucket = days_.find(Bucket{row.i64(1), row.i64(3)});
      if (bucket == days_.end() || feed.contains(row.i64(0))) return {};
      const auto [first, last] = bucket->second.reach();
      const std::string_view day = row.text_view(2);
      if (day < first || day > last) return {};
      return keep(row);
    }));
    return out;
  }

 private:
  // Past this many accounts and cents, one pass over the days costs less than their look-ups.
  static constexpr std::size_t kFewLookups = 4'096;

  using Bucket = fin_ledger::near_dupes::Bucket;
  using BucketHash = fin_ledger::near_dupes::BucketHash;
  struct Days {
    Day first;
    Day last;
    // The texts of the first and last day a line within 2 days of them may have.
    std::pair<std::string, std::string> reach() const {
      return {format_day(detail::shift_within_calendar(first, -2)),
              format_day(detail::shift_within_calendar(last, 2))};
    }
  };
  std::unordered_map<Bucket, Days, BucketHash> days_;
  std::optional<Day> first_;
  std::optional<Day> last_;
};

// The hand-entered lines a batch may take over, read once: those of its accounts within 5 days of
// its days. A row takes the line of its account and cents nearest its day, at most 5 days away,
// the lowest id among equals, as manual::find_manual would; a line taken over is no longer
// hand-entered, so it answers for one row only.
class ManualList {
 public:
  static tl::expected<ManualList, DbError> read(sqlite3* db,
                                                const std::map<std::int64_t, Range>& ranges) {
    MARLOW_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            db,
            "SELECT id, cents, day FROM txn INDEXED BY txn_manual WHERE account_id = ?1 AND "
            "dedupe_key LIKE 'manual|%' AND day BETWEEN ?2 AND ?3"));
    ManualList out;
    for (const auto& [account, range] : ranges) {
      const Day first = *fin_core::day::parse_day(range.first);
      const Day last = *fin_core::day::parse_day(range.last);
      MARLOW_TRY(st.bind(account, format_day(detail::shift_within_calendar(first, -5)),
                         format_day(detail::shift_within_calendar(last, 5)))
                     .each([&](const Statement& row) {
                       out.lines_[{account, row.i64(1)}].push_back(
                           {row.i64(0), row.text(2), fin_core::day::parse_day(row.text(2))});
                     }));
    }
    return out;
  }

  std::optional<std::int64_t> take(const NewTxn& row) {
    const auto bucket = lines_.find({row.account_id.value, row.cents});
    if (bucket == lines_.end()) return std::nullopt;
    const std::string from = format_day(detail::shift_within_calendar(row.day, -5));
    const std::string to = format_day(detail::shift_within_calendar(row.day, 5));
    Line* chosen = nullptr;
    for (Line& line : bucket->second) {
      if (line.gone || line.text < from || line.text > to) continue;
      if (chosen == nullptr || line.rank(row.day) < chosen->rank(row.day)) chosen = &line;
    }
    if (chosen == nullptr) return std::nullopt;
    chosen->gone = true;
    return chosen->id;
  }

 private:
  struct Line {
    std::int64_t id;
    std::string text;
    std::optional<Day> day;  // none for a stored text that is no date: the engine sorts it first
    bool gone = false;
    std::tuple<bool, std::int64_t, std::int64_t> rank(Day near) const {
      return {day.has_value(), day ? detail::day_distance(*day, near) : 0, id};
    }
  };
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<Line>> lines_;
};

// The import spans of the batch's accounts; a span whose stored days do not read vouches for
// nothing.
tl::expected<std::vector<fin_ledger::near_dupes::Span>, DbError> spans(
    sqlite3* db, const std::map<std::int64_t, Range>& accounts) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(
          db, "SELECT first_day, last_day FROM import_span WHERE account_id = ?1 ORDER BY rowid"));
  std::vector<fin_ledger::near_dupes::Span> out;
  for (const auto& [account, range] : accounts) {
    MARLOW_TRY(st.bind(account).each([&](const Statement& row) {
      const auto first = fin_core::day::parse_day(row.text(0));
      const auto last = fin_core::day::parse_day(row.text(1));
      if (first && last) out.push_back({account, *first, *last});
    }));
  }
  return out;
}

// The rows to insert wait in a table of the connection's own (in memory, never on disk) and go
// into txn with one statement per kRowsPerMove rows. A statement that writes several tables keeps
// a copy of each page it first changes for as long as it runs, so fewer statements copy each
// index page fewer times; the bound keeps those copies to tens of megabytes. Each row still runs
// its own triggers. The rows go in by day, each with the id its place in the file gives it: most
// of the line indexes lead with the day or with a key that holds it, so the lines of a statement
// not in day order still reach those indexes' pages one after another, not at random. While
// those indexes are set aside the rows go in by id instead: the line table and the history of
// its lines, the largest of what is left to write, then only grow at their ends. A write with a
// bounded cache goes by day all the same, for the unique indexes and the one kept in place.
constexpr std::size_t kRowsPerMove = 4'000;
// With those indexes aside a row reaches few pages at random, so smaller moves, which keep fewer
// copies at once, cost little more.
constexpr std::size_t kRowsPerMoveAside = 1'000;
// A write with a bounded cache keeps the copies fewer still: a part's rows by day reach a run of
// pages of each index that leads with the day, each page copied once per move.
constexpr std::size_t kRowsPerMoveBounded = 500;
constexpr const char* kWaitingTable =
    "CREATE TEMP TABLE IF NOT EXISTS import_waiting_by_day(seq INTEGER PRIMARY KEY, id, "
    "account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, memo, "
    "category_id, stream, dedupe_key, gid)";
constexpr const char* kWait =
    "INSERT INTO temp.import_waiting_by_day(id, account_id, day, week_key, month_key, quarter_key, "
    "year_key, cents, payee, memo, category_id, stream, dedupe_key, gid) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)";
constexpr const char* kMove =
    "INSERT OR IGNORE INTO main.txn(id, account_id, day, week_key, month_key, quarter_key, "
    "year_key, cents, payee, memo, category_id, stream, dedupe_key, gid) "
    "SELECT id, account_id, day, week_key, month_key, quarter_key, year_key, cents, payee, memo, "
    "category_id, stream, dedupe_key, gid FROM temp.import_waiting_by_day ORDER BY seq";
// The id the engine would give the next line: past every id the line table holds or held.
constexpr const char* kNextId =
    "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'txn'), 0), "
    "coalesce((SELECT max(id) FROM txn), 0)) + 1";

// The bounded cache of a write with the line indexes aside. Its rows go in by day, so the unique
// indexes, whose keys lead with the day, are reached a run of pages at a time: with 8 MiB a 20 MB
// statement is written as fast as with 16.
constexpr int kBoundedCacheKiB = 8 * 1024;
// The widest line index stays in place for a write with a bounded cache. Made again, it would be
// one sort of every line, all of it in memory (temporary files are kept in memory, never
// unencrypted on disk): about 45 MB for a 20 MB statement, beside its 8 MB cache. In place it
// takes each day's new lines at the end of that day's run, ids only growing, so the write
// reaches one page a day of it.
constexpr const char* kKeptWhileBounded = "txn_day_lines";

// A day's text and period texts, made once per batch for each day its rows name.
struct DayTexts {
  std::string day;
  ledger::PeriodKeys period;
};

struct InsertRow {
  std::int64_t id;
  const NewTxn* row;
  const DayTexts* texts;
  std::optional<std::int64_t> category;
  std::string key;
  std::optional<std::string> gid;
};

// Inserts the rows in their order; the number of rows added (the engine's count of the moving
// statement's own inserts: a row the trash guard or a unique column kept out is not one of them,
// nor are the rows its triggers write). The waiting table is left empty, whatever happens.
tl::expected<std::size_t, DbError> insert_rows(sqlite3* db, const std::vector<InsertRow>& rows) {
  MARLOW_TRY(detail::exec(db, kWaitingTable));
  MARLOW_TRY(detail::exec(db, "DELETE FROM temp.import_waiting_by_day"));
  auto moved = [&]() -> tl::expected<std::size_t, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto wait, Statement::prepare(db, kWait));
    for (const InsertRow& r : rows) {
      const ledger::PeriodKeys& period = r.texts->period;
      MARLOW_TRY(wait.bind(r.id, r.row->account_id.value, r.texts->day, period.week, period.month,
                           period.quarter, period.year, r.row->cents, r.row->payee, r.row->memo,
                           r.category, r.row->stream, r.key, r.gid)
                     .run());
    }
    MARLOW_ASSIGN_OR_RETURN(auto move, Statement::prepare(db, kMove));
    MARLOW_ASSIGN_OR_RETURN(auto added, move.run());
    return static_cast<std::size_t>(added);
  }();
  MARLOW_TRY(detail::exec(db, "DELETE FROM temp.import_waiting_by_day"));
  return moved;
}

// A line's household id as the id trigger would write it: "d:", its account's id, and its key
// past the local account id; none where the account has none.
std::optional<std::string> household_id(const std::optional<std::string>& account_gid,
                                        std::string_view key) {
  if (!account_gid) return std::nullopt;
  return "d:" + *account_gid + std::string(key.substr(key.find('|')));
}

// Triggers of the line table that a write of new lines with the indexes aside would only run to
// repeat, line by line, what the import does once, or to no effect: the trash guard asks of each
// line what the last near-duplicate pass asked, the kept sums of the new lines' blocks are marked
// stale once for them all, and the look for the lines a REPLACE would take away has none to find
// for an insert that ignores a clash (and would read every line with the household id index
// aside).
constexpr std::array<std::string_view, 3> kRepeatingTriggers{
    "txn_trash_keeps_deleted", "txn_block_unkept_ins", "txn_block_unkept_replaced"};

// The household id of each of the batch's accounts; none where an account has none.
tl::expected<std::unordered_map<std::int64_t, std::optional<std::string>>, DbError> gids_of(
    sqlite3* db, const std::map<std::int64_t, Range>& accounts) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, "SELECT gid FROM account WHERE id = ?1"));
  std::unordered_map<std::int64_t, std::optional<std::string>> out;
  for (const auto& [account, range] : accounts) {
    MARLOW_ASSIGN_OR_RETURN(
        auto gid, st.bind(account).first([](const Statement& row) { return row.opt_text(0); }));
    out[account] = gid.value_or(std::nullopt);
  }
  return out;
}

}  // namespace

tl::expected<ledger::Imported, DbError> imports::import_batch(Db& store,
                                                              std::span<const NewTxn> rows) {
  return import_parts(store, [&](const Part& take, bool) { return take(rows); });
}

tl::expected<ledger::Imported, DbError> imports::import_parts(Db& store, const Rows& each,
                                                              Cache cache) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Inside the caller's transaction no savepoint of its own: it would copy most index pages.
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::join(db));

  // Each pass below walks the rows again, part by part; `index` is a row's place in the file.
  auto walk = [&](bool categories, auto&& visit) -> tl::expected<void, DbError> {
    std::size_t index = 0;
    return each(
        [&](std::span<const NewTxn> part) -> tl::expected<void, DbError> {
          MARLOW_TRY(visit(part, index));
          index += part.size();
          return {};
        },
        categories);
  };

  // The statement's own day range per account (every row, whatever becomes of it), and the hash
  // of every row's base, to tell which bases can repeat.
  std::size_t count = 0;
  std::map<std::int64_t, Range> ranges;
  std::vector<fin_ledger::near_dupes::Span> own;
  std::vector<std::size_t> repeated;
  {
    std::vector<std::size_t> hashes;
    MARLOW_TRY(
        walk(false, [&](std::span<const NewTxn> part, std::size_t) -> tl::expected<void, DbError> {
          for (const auto& row : part) {
            const std::string day = format_day(row.day);
            auto [it, fresh] = ranges.try_emplace(row.account_id.value, Range{day, day});
            if (!fresh) {
              it->second.first = std::min(it->second.first, day);
              it->second.last = std::max(it->second.last, day);
            }
            auto mine = std::find_if(own.begin(), own.end(), [&](const auto& o) {
              return o.account == row.account_id.value;
            });
            if (mine == own.end()) {
              own.push_back({row.account_id.value, row.day, row.day});
            } else {
              mine->first = std::min(mine->first, row.day);
              mine->last = std::max(mine->last, row.day);
            }
            hashes.push_back(std::hash<std::string>()(statement_base(row)));
          }
          count += part.size();
          return {};
        }));
    std::sort(hashes.begin(), hashes.end());
    for (std::size_t i = 1; i < hashes.size(); ++i) {
      if (hashes[i] == hashes[i - 1] && (repeated.empty() || repeated.back() != hashes[i]))
        repeated.push_back(hashes[i]);
    }
  }
  detail::Transaction::raise_cache(db, count);

  // Lines that settle a row by its key or are taken over are no candidates for the others.
  std::vector<std::int64_t> taken;
  Unsettled unsettled;

  // Each row's key is made again where it is used rather than held for the whole statement; its
  // occurrence is kept for the few rows that repeat an earlier one (by place, in file order).
  std::vector<std::pair<std::size_t, std::uint32_t>> nth;
  auto key_of = [&](const NewTxn& row, std::size_t i) {
    const auto at = std::lower_bound(
        nth.begin(), nth.end(), i,
        [](const auto& repeat, std::size_t place) { return repeat.first < place; });
    return statement_key(statement_base(row), at != nth.end() && at->first == i ? at->second : 0);
  };
  std::vector<bool> settled(count, false);

  {
    Occurrences occurrences(std::move(repeated));
    // Same key: imported before. Then a hand-entered line for the same payment becomes the
    // imported line.
    MARLOW_ASSIGN_OR_RETURN(auto by_key,
                            Statement::prepare(db, "SELECT id FROM txn WHERE dedupe_key=?1"));
    MARLOW_ASSIGN_OR_RETURN(auto manual_lines, ManualList::read(db, ranges));
    MARLOW_TRY(walk(
        false, [&](std::span<const NewTxn> part, std::size_t first) -> tl::expected<void, DbError> {
          for (std::size_t k = 0; k < part.size(); ++k) {
            if (const auto n = occurrences.next(statement_base(part[k])); n > 0)
              nth.emplace_back(first + k, n);
            MARLOW_ASSIGN_OR_RETURN(
                auto found, by_key.bind(key_of(part[k], first + k)).first([](const Statement& s) {
                  return s.i64(0);
                }));
            if (!found) continue;
            taken.push_back(*found);
            settled[first + k] = true;
          }
          for (std::size_t k = 0; k < part.size(); ++k) {
            if (settled[first + k]) continue;
            const auto& row = part[k];
            const auto manual = manual_lines.take(row);
            if (!manual) continue;
            MARLOW_TRY(manual::take_over(db, *manual, row.day, row.payee, row.memo,
                                         key_of(row, first + k)));
            taken.push_back(*manual);
            settled[first + k] = true;
          }
          for (std::size_t k = 0; k < part.size(); ++k)
            if (!settled[first + k]) unsettled.add(part[k]);
          return {};
        }));
  }

  // The household id is written with the row, so no second write of the row is needed; the
  // trigger stays for every other writer.
  MARLOW_ASSIGN_OR_RETURN(auto account_gids, gids_of(db, ranges));
  ledger::Imported result;
  std::vector<bool> kept_out(count, false);
  std::size_t adding = 0;
  // Whether no two rows to add share a household id; see below. Within one account their keys
  // tell them apart; the ids of several accounts' rows are told apart by their hashes.
  bool gids_apart = cache == Cache::Usual;
  const bool several = ranges.size() > 1;
  std::vector<std::size_t> gid_hashes;
  // A statement every row of which its key or a hand-entered line settled (one imported before)
  // has no near duplicate to look for.
  if (!unsettled.empty()) {
    // Near duplicates: the same day and payee first, then up to 2 days off where a span vouches.
    MARLOW_ASSIGN_OR_RETURN(const auto vouched, spans(db, ranges));
    std::sort(taken.begin(), taken.end());
    MARLOW_ASSIGN_OR_RETURN(auto candidates, unsettled.candidates(db, taken));
    std::vector<std::int64_t>().swap(taken);
    unsettled.clear();
    fin_ledger::near_dupes::Finder finder(std::move(candidates), vouched, own);
    // A row the trash guard would keep out takes no number, so the lines added get the ids they
    // would get one by one; the last pass, which settles a row for good, asks.
    MARLOW_ASSIGN_OR_RETURN(auto trashed,
                            Statement::prepare(db, "SELECT 1 FROM txn_trash WHERE dedupe_key=?1"));
    for (const bool same_day : {true, false}) {
      MARLOW_TRY(walk(
          false,
          [&](std::span<const NewTxn> part, std::size_t first) -> tl::expected<void, DbError> {
            std::vector<fin_ledger::near_dupes::Row> plain;
            plain.reserve(part.size());
            for (std::size_t k = 0; k < part.size(); ++k) {
              plain.push_back({part[k].account_id.value, part[k].day, part[k].cents, part[k].payee,
                               settled[first + k]});
            }
            const auto near = same_day ? finder.same_day(plain) : finder.nearby(plain);
            for (std::size_t k = 0; k < part.size(); ++k) {
              if (near[k]) settled[first + k] = true;
              if (same_day || settled[first + k]) continue;
              MARLOW_ASSIGN_OR_RETURN(
                  auto out, trashed.bind(key_of(part[k], first + k)).first([](const Statement&) {
                    return true;
                  }));
              if (out) {
                kept_out[first + k] = true;
                continue;
              }
              ++adding;
              if (!gids_apart || !several) continue;
              if (const auto gid = household_id(account_gids.at(part[k].account_id.value),
                                                key_of(part[k], first + k)))
                gid_hashes.push_back(std::hash<std::string>()(*gid));
            }
            return {};
          }));
    }
  }

  // Written at random places a line at a time, the unique index of household ids costs more
  // than one build afterwards. It can be set aside with the plain ones only when the rows to add
  // can clash on no household id: no held line has one, and no two rows share one. A statement
  // read again from its bytes keeps it: building it anew would hold its sort in memory.
  if (several) {
    std::sort(gid_hashes.begin(), gid_hashes.end());
    gids_apart =
        gids_apart && std::adjacent_find(gid_hashes.begin(), gid_hashes.end()) == gid_hashes.end();
    std::vector<std::size_t>().swap(gid_hashes);
  }
  std::vector<std::string_view> unique_aside;
  if (gids_apart && adding > 0) {
    MARLOW_ASSIGN_OR_RETURN(
        const auto held,
        detail::query_i64(db, "SELECT EXISTS (SELECT 1 FROM txn WHERE gid IS NOT NULL)"));
    if (held.value_or(1) == 0) unique_aside.push_back("txn_gid");
  }
  std::unordered_map<std::string, std::int64_t> category_ids;
  std::unordered_map<std::int64_t, DayTexts> day_texts;  // node-based: the pointers stay put
  MARLOW_ASSIGN_OR_RETURN(auto next_id, detail::query_i64(db, kNextId));
  std::int64_t placed_count = 0;
  const bool bounded = cache == Cache::Bounded;
  std::optional<detail::AsideWriteCap> cap;
  if (bounded) cap.emplace(db, kBoundedCacheKiB);
  const auto write = [&](bool aside) -> tl::expected<void, DbError> {
    std::vector<InsertRow> pending;
    auto flush = [&]() -> tl::expected<void, DbError> {
      if (pending.empty()) return {};
      MARLOW_ASSIGN_OR_RETURN(const std::size_t added, insert_rows(db, pending));
      // A row not added was kept out by the trash guard, or clashed on a unique column.
      result.added += added;
      result.skipped += pending.size() - added;
      pending.clear();
      return {};
    };
    return walk(
        true, [&](std::span<const NewTxn> part, std::size_t first) -> tl::expected<void, DbError> {
          // The part's rows to insert, in file order: each row's category (a new name is added
          // in this order) and its id, numbered on from the last part's.
          struct Placed {
            std::size_t row;
            std::int64_t id;
            std::optional<std::int64_t> category;
          };
          std::vector<Placed> order;
          for (std::size_t k = 0; k < part.size(); ++k) {
            if (settled[first + k]) {
              ++result.skipped;
              continue;
            }
            std::optional<std::int64_t> category;
            if (const auto& name = part[k].category) {
              auto known = category_ids.find(*name);
              if (known == category_ids.end()) {
                MARLOW_ASSIGN_OR_RETURN(auto id, accounts::category_id(store, *name));
                known = category_ids.emplace(*name, id).first;
              }
              category = known->second;
            }
            if (kept_out[first + k]) {
              ++result.skipped;
              continue;
            }
            order.push_back({k, next_id.value_or(1) + placed_count++, category});
          }
          if (!aside || bounded) {
            std::stable_sort(order.begin(), order.end(), [&](const Placed& a, const Placed& b) {
              return part[a.row].day < part[b.row].day;
            });
          }
          const std::size_t per_move =
              !aside ? kRowsPerMove : (bounded ? kRowsPerMoveBounded : kRowsPerMoveAside);
          pending.reserve(std::min(order.size(), per_move));
          for (const Placed& placed : order) {
            const auto& row = part[placed.row];
            std::string key = key_of(row, first + placed.row);
            std::optional<std::string> gid =
                household_id(account_gids.at(row.account_id.value), key);
            auto [texts, fresh] = day_texts.try_emplace(row.day.time_since_epoch().count());
            if (fresh) texts->second = {format_day(row.day), ledger::PeriodKeys::of(row.day)};
            pending.push_back(
                {placed.id, &row, &texts->second, placed.category, std::move(key), std::move(gid)});
            if (pending.size() == per_move) {
              MARLOW_TRY(flush());
            }
          }
          // The part's rows go with it.
          return flush();
        });
  };
  const detail::LineLog::Many many(detail::DbAccess::impl(store).line_log, adding);
  MARLOW_TRY(detail::with_bulk_indexes(db, adding, write,
                                       {.unique_aside = unique_aside,
                                        .kept = bounded ? kKeptWhileBounded : "",
                                        .idle_triggers = kRepeatingTriggers}));

  MARLOW_ASSIGN_OR_RETURN(
      auto span,
      Statement::prepare(
          db, "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)"));
  for (const auto& [account, range] : ranges) {
    MARLOW_TRY(span.bind(account, range.first, range.last).run());
  }
  MARLOW_TRY(tx.commit());
  return result;
}

tl::expected<std::optional<std::int64_t>, DbError> imports::imported_id(const Db& store,
                                                                        const NewTxn& row,
                                                                        std::uint64_t n) {
  return detail::query_i64(detail::DbAccess::conn(store), "SELECT id FROM txn WHERE dedupe_key=?1",
                           statement_key(statement_base(row), n));
}

}  // namespace fin_db
