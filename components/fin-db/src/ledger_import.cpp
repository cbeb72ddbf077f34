// ledger_import.cpp: storing one statement's lines without doubling any. A row is settled, in
// this order, by a line with its key, by a hand-entered line it takes over, by an existing line
// of the same day and payee, or by one up to 2 days away that an import span vouches for; the
// rest are inserted. Every batch records the day span it covered per account.
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/dupes.hpp"
#include "fin_db/import.hpp"
#include "manual_lines.hpp"
#include "nearest.hpp"

namespace fin_db {

using detail::Statement;
using fin_core::day::format_day;
using ledger::Day;
using ledger::Near;
using ledger::NewTxn;

namespace {

// Rows per candidate query: well under the dialect's 999 parameters.
constexpr std::size_t kAccountsPerQuery = 500;

// The row's texts unchanged, joined by "|"; the key adds "#" and the occurrence within the batch.
std::string statement_base(const NewTxn& row) {
  return fmt::format("{}|{}|{}|{}|{}", row.account_id.value, format_day(row.day), row.cents,
                     row.payee, row.memo);
}

std::string statement_key(std::string_view base, std::uint64_t n) {
  return fmt::format("{}#{}", base, n);
}

struct Range {
  std::string first;
  std::string last;
  bool holds(const std::string& day) const { return first <= day && day <= last; }
};

// The candidates of one batch, in list order (day, then id), each answering for one row at most.
// Only lines of the same account and cents can ever pass, so they are found through a bucket per
// (account, cents), which keeps list order and so also day order.
class NearList {
 public:
  explicit NearList(std::vector<Near> lines)
      : lines_(std::move(lines)), gone_(lines_.size(), false) {
    days_.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      days_.push_back(format_day(lines_[i].day));
      at_.emplace(lines_[i].id, i);
      buckets_[{lines_[i].account_id, lines_[i].cents}].push_back(i);
    }
  }

  void remove(std::int64_t id) {
    if (const auto it = at_.find(id); it != at_.end()) gone_[it->second] = true;
  }

  // The nearest candidate of the row's account and cents within `reach` days that `passes`, the
  // first in list order among equals; it is removed from the list.
  template <class Test>
  bool take(const NewTxn& row, std::int64_t reach, Test&& passes) {
    const auto bucket = buckets_.find({row.account_id.value, row.cents});
    if (bucket == buckets_.end()) return false;
    const auto chosen = detail::nearest(
        bucket->second, [&](std::size_t i) { return lines_[i].day; }, row.day, reach,
        detail::Pick::Nearest,
        [&](std::size_t i) { return !gone_[i] && passes(lines_[i], days_[i]); });
    if (!chosen) return false;
    gone_[*chosen] = true;
    return true;
  }

 private:
  struct Bucket {
    std::int64_t account;
    std::int64_t cents;
    bool operator==(const Bucket&) const = default;
  };
  struct BucketHash {
    std::size_t operator()(const Bucket& b) const {
      return std::hash<std::int64_t>()(b.account) * 31 + std::hash<std::int64_t>()(b.cents);
    }
  };

  std::vector<Near> lines_;
  std::vector<std::string> days_;  // "%Y-%m-%d", for the span tests
  std::vector<bool> gone_;
  std::unordered_map<std::int64_t, std::size_t> at_;
  std::unordered_map<Bucket, std::vector<std::size_t>, BucketHash> buckets_;
};

// The lines that may be near duplicates: no bank-feed lines, days within 2 of the batch's range.
// Only the batch's own accounts are read, since a candidate of another account never passes.
tl::expected<std::vector<Near>, DbError> existing_for_fuzzy(
    sqlite3* db, const std::vector<std::int64_t>& accounts, Day first, Day last) {
  std::vector<Near> out;
  const std::string from = format_day(detail::shift_within_calendar(first, -2));
  const std::string to = format_day(detail::shift_within_calendar(last, 2));
  for (std::size_t start = 0; start < accounts.size(); start += kAccountsPerQuery) {
    const std::size_t count = std::min(kAccountsPerQuery, accounts.size() - start);
    std::string params;
    for (std::size_t i = 0; i < count; ++i)
      params += fmt::format("{}?{}", i == 0 ? "" : ",", i + 3);
    auto st = Statement::prepare(
        db, fmt::format("SELECT id, account_id, day, cents, payee FROM txn WHERE "
                        "account_id IN ({}) AND day BETWEEN ?1 AND ?2 AND "
                        "external_id IS NULL ORDER BY day, id",
                        params));
    if (!st) return tl::unexpected(st.error());
    sqlite3_stmt* raw = st->get();
    int rc = sqlite3_bind_text(raw, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(raw, 2, to.c_str(), -1, SQLITE_TRANSIENT);
    for (std::size_t i = 0; i < count && rc == SQLITE_OK; ++i) {
      rc = sqlite3_bind_int64(raw, static_cast<int>(i + 3), accounts[start + i]);
    }
    if (rc != SQLITE_OK) return tl::unexpected(detail::engine_error(db));
    std::vector<Near> part;
    auto walked = st->each([&](const Statement& row) -> tl::expected<void, DbError> {
      const auto day = fin_core::day::parse_day(row.text(2));
      if (!day)
        return tl::unexpected(
            DbError::sqlite(fmt::format("stored day {} is not a date", row.text(2))));
      part.push_back({row.i64(0), row.i64(1), *day, row.i64(3), row.text(4)});
      return {};
    });
    if (!walked) return tl::unexpected(walked.error());
    out.insert(out.end(), part.begin(), part.end());
  }
  // Chunks come one after another; list order is by day, then id, across them.
  if (accounts.size() > kAccountsPerQuery) {
    std::stable_sort(out.begin(), out.end(), [](const Near& a, const Near& b) {
      return a.day != b.day ? a.day < b.day : a.id < b.id;
    });
  }
  return out;
}

// The hand-entered lines a batch may take over, read once: those of its accounts within 5 days of
// its days. A row takes the line of its account and cents nearest its day, at most 5 days away,
// the lowest id among equals, as manual::find_manual would; a line taken over is no longer
// hand-entered, so it answers for one row only.
class ManualList {
 public:
  static tl::expected<ManualList, DbError> read(sqlite3* db,
                                                const std::map<std::int64_t, Range>& ranges) {
    auto st = Statement::prepare(
        db,
        "SELECT id, cents, day FROM txn INDEXED BY txn_manual WHERE account_id = ?1 AND "
        "dedupe_key LIKE 'manual|%' AND day BETWEEN ?2 AND ?3");
    if (!st) return tl::unexpected(st.error());
    ManualList out;
    for (const auto& [account, range] : ranges) {
      const Day first = *fin_core::day::parse_day(range.first);
      const Day last = *fin_core::day::parse_day(range.last);
      auto walked = st->bind(account, format_day(detail::shift_within_calendar(first, -5)),
                             format_day(detail::shift_within_calendar(last, 5)))
                        .each([&](const Statement& row) {
                          out.lines_[{account, row.i64(1)}].push_back(
                              {row.i64(0), row.text(2), fin_core::day::parse_day(row.text(2))});
                        });
      if (!walked) return tl::unexpected(walked.error());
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

// Import spans by account, each account's in the order the table gave them.
tl::expected<std::unordered_map<std::int64_t, std::vector<Range>>, DbError> spans(sqlite3* db) {
  auto st = Statement::prepare(db, "SELECT account_id, first_day, last_day FROM import_span");
  if (!st) return tl::unexpected(st.error());
  std::unordered_map<std::int64_t, std::vector<Range>> out;
  auto walked = st->each([&](const Statement& row) {
    out[row.i64(0)].push_back({row.text(1), row.text(2)});
  });
  if (!walked) return tl::unexpected(walked.error());
  return out;
}

// Rows per insert statement (13 parameters each, far below the engine's limit of 32,766).
// Within one transaction every statement that writes several tables keeps a copy of each page it
// first changes, so rows that share pages (the indexes, the history) are cheaper together, and
// the statement's own start and end are paid once for all; each row still runs its own
// triggers, in order.
constexpr std::size_t kRowsPerInsert = 500;
constexpr std::string_view kInsertHead =
    "INSERT OR IGNORE INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
    "cents, payee, memo, category_id, stream, dedupe_key, gid) VALUES ";
constexpr int kInsertColumns = 13;

// A day's text and period texts, made once per batch for each day its rows name.
struct DayTexts {
  std::string day;
  ledger::PeriodKeys period;
};

struct InsertRow {
  const NewTxn* row;
  const DayTexts* texts;
  std::optional<std::int64_t> category;
  std::string key;
  std::optional<std::string> gid;
};

// Inserts the rows in their order with one statement; the number of rows added (the engine's
// count of the statement's own inserts: a row the trash guard or a unique column kept out is not
// one of them, nor are the rows its triggers write).
tl::expected<std::size_t, DbError> insert_rows(sqlite3* db, const std::vector<InsertRow>& rows) {
  std::string sql(kInsertHead);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    sql += i == 0 ? "(" : ",(";
    for (int c = 1; c <= kInsertColumns; ++c) {
      sql += fmt::format("{}?{}", c == 1 ? "" : ",", i * kInsertColumns + c);
    }
    sql += ')';
  }
  auto st = Statement::prepare(db, sql);
  if (!st) return tl::unexpected(st.error());
  sqlite3_stmt* raw = st->get();
  int rc = SQLITE_OK;
  // The texts stay put until the statement is released (which clears its bindings), so they are
  // bound without a copy. A non-null pointer even for "", so the value is an empty text, not NULL.
  auto text = [&](int at, std::string_view v) {
    if (rc == SQLITE_OK)
      rc = sqlite3_bind_text64(raw, at, v.empty() ? "" : v.data(), v.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
  };
  auto number = [&](int at, std::optional<std::int64_t> v) {
    if (rc == SQLITE_OK) rc = v ? sqlite3_bind_int64(raw, at, *v) : sqlite3_bind_null(raw, at);
  };
  auto maybe_text = [&](int at, const std::optional<std::string>& v) {
    if (!v) {
      if (rc == SQLITE_OK) rc = sqlite3_bind_null(raw, at);
    } else {
      text(at, *v);
    }
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const InsertRow& r = rows[i];
    const int at = static_cast<int>(i) * kInsertColumns;
    const ledger::PeriodKeys& period = r.texts->period;
    number(at + 1, r.row->account_id.value);
    text(at + 2, r.texts->day);
    text(at + 3, period.week);
    text(at + 4, period.month);
    text(at + 5, period.quarter);
    text(at + 6, period.year);
    number(at + 7, r.row->cents);
    text(at + 8, r.row->payee);
    text(at + 9, r.row->memo);
    number(at + 10, r.category);
    maybe_text(at + 11, r.row->stream);
    text(at + 12, r.key);
    maybe_text(at + 13, r.gid);
  }
  if (rc != SQLITE_OK) return tl::unexpected(detail::engine_error(db));
  auto added = st->run();
  if (!added) return tl::unexpected(added.error());
  return static_cast<std::size_t>(*added);
}

// The household id of each of the batch's accounts; none where an account has none.
tl::expected<std::unordered_map<std::int64_t, std::optional<std::string>>, DbError> gids_of(
    sqlite3* db, const std::map<std::int64_t, Range>& accounts) {
  auto st = Statement::prepare(db, "SELECT gid FROM account WHERE id = ?1");
  if (!st) return tl::unexpected(st.error());
  std::unordered_map<std::int64_t, std::optional<std::string>> out;
  for (const auto& [account, range] : accounts) {
    auto gid = st->bind(account).first([](const Statement& row) { return row.opt_text(0); });
    if (!gid) return tl::unexpected(gid.error());
    out[account] = gid->value_or(std::nullopt);
  }
  return out;
}

}  // namespace

tl::expected<ledger::Imported, DbError> imports::import_batch(Db& store,
                                                              std::span<const NewTxn> rows) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Inside the caller's transaction no savepoint of its own: it would copy most index pages.
  auto tx = detail::Transaction::join(db);
  if (!tx) return tl::unexpected(tx.error());
  detail::Transaction::raise_cache(db);

  // The batch's own day range per account (every row, whatever becomes of it).
  std::map<std::int64_t, Range> ranges;
  for (const auto& row : rows) {
    const std::string day = format_day(row.day);
    auto [it, fresh] = ranges.try_emplace(row.account_id.value, Range{day, day});
    if (!fresh) {
      it->second.first = std::min(it->second.first, day);
      it->second.last = std::max(it->second.last, day);
    }
  }

  std::vector<Near> candidates;
  if (!rows.empty()) {
    const auto [lo, hi] = std::minmax_element(
        rows.begin(), rows.end(), [](const NewTxn& a, const NewTxn& b) { return a.day < b.day; });
    std::vector<std::int64_t> accounts;
    for (const auto& [account, range] : ranges) accounts.push_back(account);
    auto read = existing_for_fuzzy(db, accounts, lo->day, hi->day);
    if (!read) return tl::unexpected(read.error());
    candidates = std::move(*read);
  }
  NearList near(std::move(candidates));
  auto spans_by_account = spans(db);
  if (!spans_by_account) return tl::unexpected(spans_by_account.error());

  std::vector<std::string> keys;
  keys.reserve(rows.size());
  std::unordered_map<std::string, std::uint64_t> occurrences;
  for (const auto& row : rows) {
    std::string base = statement_base(row);
    const std::uint64_t n = occurrences[base]++;
    keys.push_back(statement_key(base, n));
  }
  std::vector<bool> settled(rows.size(), false);

  // Same key: imported before.
  auto by_key = Statement::prepare(db, "SELECT id FROM txn WHERE dedupe_key=?1");
  if (!by_key) return tl::unexpected(by_key.error());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto found = by_key->bind(keys[i]).first([](const Statement& s) { return s.i64(0); });
    if (!found) return tl::unexpected(found.error());
    if (!*found) continue;
    near.remove(**found);
    settled[i] = true;
  }

  // A hand-entered line for the same payment becomes the imported line.
  auto manual_lines = ManualList::read(db, ranges);
  if (!manual_lines) return tl::unexpected(manual_lines.error());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (settled[i]) continue;
    const auto& row = rows[i];
    const auto manual = manual_lines->take(row);
    if (!manual) continue;
    if (auto r = manual::take_over(db, *manual, row.day, row.payee, row.memo, keys[i]); !r) {
      return tl::unexpected(r.error());
    }
    near.remove(*manual);
    settled[i] = true;
  }

  // Near duplicates: the same day and payee first, then up to 2 days off where a span vouches.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (settled[i]) continue;
    const auto& row = rows[i];
    settled[i] = near.take(row, 0, [&](const Near& c, const std::string&) {
      return c.day == row.day && dupes::same_payee(c.payee, row.payee);
    });
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (settled[i]) continue;
    const auto& row = rows[i];
    const std::string row_day = format_day(row.day);
    settled[i] = near.take(row, 2, [&](const Near& c, const std::string& c_day) {
      if (const auto it = spans_by_account->find(c.account_id); it != spans_by_account->end()) {
        for (const auto& span : it->second) {
          if (span.holds(c_day) && span.holds(row_day))
            return dupes::same_payee(c.payee, row.payee);
        }
      }
      const auto own = ranges.find(c.account_id);
      return own != ranges.end() && own->second.holds(c_day) &&
             dupes::same_payee(c.payee, row.payee);
    });
  }

  ledger::Imported result;
  // The household id is written with the row, as the id trigger would write it ("d:", the
  // account's id, the key past its local account id), so no second write of the row is needed;
  // the trigger stays for every other writer.
  auto account_gids = gids_of(db, ranges);
  if (!account_gids) return tl::unexpected(account_gids.error());
  std::unordered_map<std::string, std::int64_t> category_ids;
  std::unordered_map<std::int64_t, DayTexts> day_texts;  // node-based: the pointers stay put
  std::vector<InsertRow> pending;
  pending.reserve(kRowsPerInsert);
  auto flush = [&]() -> tl::expected<void, DbError> {
    if (pending.empty()) return {};
    auto added = insert_rows(db, pending);
    if (!added) return tl::unexpected(added.error());
    // A row not added was kept out by the trash guard, or clashed on a unique column.
    result.added += *added;
    result.skipped += pending.size() - *added;
    pending.clear();
    return {};
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (settled[i]) {
      ++result.skipped;
      continue;
    }
    const auto& row = rows[i];
    std::optional<std::int64_t> category;
    if (row.category) {
      auto known = category_ids.find(*row.category);
      if (known == category_ids.end()) {
        auto id = accounts::category_id(store, *row.category);
        if (!id) return tl::unexpected(id.error());
        known = category_ids.emplace(*row.category, *id).first;
      }
      category = known->second;
    }
    std::optional<std::string> gid;
    if (const auto& account_gid = account_gids->at(row.account_id.value)) {
      gid = "d:" + *account_gid + keys[i].substr(keys[i].find('|'));
    }
    auto [texts, fresh] = day_texts.try_emplace(row.day.time_since_epoch().count());
    if (fresh) texts->second = {format_day(row.day), ledger::PeriodKeys::of(row.day)};
    pending.push_back({&row, &texts->second, category, std::move(keys[i]), std::move(gid)});
    if (pending.size() == kRowsPerInsert) {
      if (auto r = flush(); !r) return tl::unexpected(r.error());
    }
  }
  if (auto r = flush(); !r) return tl::unexpected(r.error());

  auto span = Statement::prepare(
      db, "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)");
  if (!span) return tl::unexpected(span.error());
  for (const auto& [account, range] : ranges) {
    if (auto r = span->bind(account, range.first, range.last).run(); !r)
      return tl::unexpected(r.error());
  }
  if (auto r = tx->commit(); !r) return tl::unexpected(r.error());
  return result;
}

tl::expected<std::optional<std::int64_t>, DbError> imports::imported_id(const Db& store,
                                                                        const NewTxn& row,
                                                                        std::uint64_t n) {
  return detail::query_i64(detail::DbAccess::conn(store), "SELECT id FROM txn WHERE dedupe_key=?1",
                           statement_key(statement_base(row), n));
}

}  // namespace fin_db
