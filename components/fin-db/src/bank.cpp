// bank.cpp: the store's side of the bank feed. Feed changes become lines keyed by their bank id;
// a posted transaction replaces its pending one; reconciliation merges a feed line into the
// statement or hand-entered line for the same payment and remembers its id, so the next page of
// the feed does not bring it back.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "bank_lines.hpp"
#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/bank.hpp"
#include "fin_db/line_changes.hpp"
#include "fin_ledger/bank_pairing.hpp"
#include "manual_lines.hpp"
#include "row_lists.hpp"

namespace fin_db {

using bank::BankTxn;
using detail::Statement;
using fin_core::day::format_day;
using ledger::AccountId;
using ledger::Day;

namespace bank {

std::string bank_key(std::string_view item_id, std::string_view external_id) {
  if (item_id.empty()) return fmt::format("bank|{}", external_id);
  return fmt::format("bank|{}|{}", item_id, external_id);
}

tl::expected<void, DbError> carry_over(sqlite3* db, std::int64_t stays, std::int64_t goes) {
  // In an UPDATE every right-hand side sees the row as it was, so side_by follows side.
  MARLOW_TRY(detail::run(
      db,
      "UPDATE txn SET "
      "category_id = COALESCE(category_id, (SELECT category_id FROM txn WHERE id=?2)), "
      "side_by = CASE WHEN side IS NULL THEN (SELECT side_by FROM txn WHERE id=?2) "
      "ELSE side_by END, "
      "side = COALESCE(side, (SELECT side FROM txn WHERE id=?2)), "
      "owner = COALESCE(owner, (SELECT owner FROM txn WHERE id=?2)), "
      "note = CASE WHEN note = '' THEN (SELECT note FROM txn WHERE id=?2) ELSE note END, "
      "tags = CASE WHEN tags = '' THEN (SELECT tags FROM txn WHERE id=?2) ELSE tags END, "
      "refund = MAX(refund, (SELECT refund FROM txn WHERE id=?2)), "
      "netted = MAX(netted, (SELECT netted FROM txn WHERE id=?2)) "
      "WHERE id=?1",
      stays, goes));
  // The staying line's own parts win. Tested before the move, so the answer cannot change while
  // the parts are being moved.
  MARLOW_ASSIGN_OR_RETURN(
      auto own,
      detail::query_i64(db, "SELECT EXISTS (SELECT 1 FROM split WHERE txn_id=?1)", stays));
  if (own.value_or(0) == 0) {
    MARLOW_ASSIGN_OR_RETURN(
        auto moved, detail::run(db, "UPDATE split SET txn_id=?1 WHERE txn_id=?2", stays, goes));
    if (moved > 0) {
      // A tip added between pending and posted: the largest part takes the difference.
      MARLOW_TRY(detail::run(
          db,
          "UPDATE split SET cents = cents + (SELECT cents FROM txn WHERE id=?1) "
          "- (SELECT held_sum(cents) FROM split WHERE txn_id=?1) "
          "WHERE id = (SELECT id FROM split WHERE txn_id=?1 ORDER BY abs(cents) DESC, id LIMIT 1)",
          stays));
    }
  }
  MARLOW_TRY(detail::run(db, "UPDATE receipt_link SET txn_id=?1 WHERE txn_id=?2", stays, goes));
  return {};
}

}  // namespace bank

namespace {

// The statements run for every change of a page, prepared once per page.
struct FeedStatements {
  std::optional<Statement> update, reconciled, remember, line_of, insert;

  static tl::expected<FeedStatements, DbError> prepare(sqlite3* db) {
    FeedStatements w;
    for (auto [slot, sql] : {
             std::pair{
                 &w.update,
                 "UPDATE txn SET account_id=?2, day=?3, week_key=?4, month_key=?5, quarter_key=?6, "
                 "year_key=?7, cents=?8, payee=?9, memo=?10, pending=?11 WHERE external_id=?1"},
             std::pair{&w.reconciled, "SELECT 1 FROM bank_reconciled WHERE external_id=?1"},
             std::pair{
                 &w.remember,
                 "INSERT OR IGNORE INTO bank_reconciled(external_id, account_id) VALUES (?1,?2)"},
             std::pair{&w.line_of, "SELECT id, category_id FROM txn WHERE external_id=?1"},
             std::pair{
                 &w.insert,
                 "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
                 "cents, payee, memo, category_id, dedupe_key, external_id, pending) "
                 "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)"},
         }) {
      MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
      slot->emplace(std::move(st));
    }
    return w;
  }
};

struct PendingLine {
  std::int64_t id = 0;
  std::optional<std::int64_t> category_id;
};

}  // namespace

namespace bank {

tl::expected<std::optional<AccountId>, DbError> bank_account(const Db& db,
                                                             std::string_view bank_account_id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto id, detail::query_i64(detail::DbAccess::conn(db),
                                 "SELECT account_id FROM bank_account WHERE bank_account_id=?1",
                                 bank_account_id));
  if (!id) return std::optional<AccountId>();
  return AccountId{*id};
}

tl::expected<void, DbError> link_bank_account(Db& db, std::string_view bank_account_id,
                                              std::string_view item_id, AccountId account) {
  return detail::update_or_insert(
      detail::DbAccess::conn(db),
      "UPDATE bank_account SET item_id=?2, account_id=?3 WHERE bank_account_id=?1",
      "INSERT INTO bank_account(bank_account_id, item_id, account_id) VALUES (?1,?2,?3)",
      bank_account_id, item_id, account.value);
}

tl::expected<std::vector<AccountId>, DbError> bank_item_accounts(const Db& db,
                                                                 std::string_view item_id) {
  return detail::read_list(
      detail::DbAccess::conn(db),
      "SELECT DISTINCT account_id FROM bank_account WHERE item_id=?1 ORDER BY account_id",
      [](const Statement& s) { return AccountId{s.i64(0)}; }, item_id);
}

// A partner's copy of a bank line keeps its old-form key and belongs to their link, never to one
// of this computer's: tagging it would let an unlink delete it, and the deletion would sync back.
#define FIN_DB_NOT_FROM_PARTNER \
  "NOT EXISTS (SELECT 1 FROM sync_origin o WHERE o.tbl = 'txn' AND o.gid = txn.gid)"

namespace {

constexpr std::string_view kTagPass = "bank tags";

// What decides which lines tagging takes besides the lines: the links of bank accounts.
tl::expected<std::string, DbError> tag_inputs(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, "SELECT account_id, item_id FROM bank_account ORDER BY 1, 2"));
  std::string out;
  MARLOW_TRY(st.each(
      [&](const Statement& row) { out += fmt::format("{}\t{}\n", row.i64(0), row.text(1)); }));
  return out;
}

}  // namespace

tl::expected<std::uint64_t, DbError> tag_bank_lines(Db& db) {
  sqlite3* conn = detail::DbAccess::conn(db);
  // After a run with the same links, only the lines written since can want a tag.
  MARLOW_ASSIGN_OR_RETURN(auto inputs, tag_inputs(conn));
  const auto seen = line_changes::note_of(db, kTagPass);
  MARLOW_ASSIGN_OR_RETURN(auto written,
                          line_changes::since(db, seen && seen->inputs == inputs ? seen->mark : 0));
  if (!written.everything && written.ids.empty()) return std::uint64_t{0};
  std::string sql =
      "UPDATE txn SET dedupe_key = 'bank|' || (SELECT min(item_id) FROM bank_account b "
      "WHERE b.account_id = txn.account_id) || '|' || external_id "
      "WHERE external_id IS NOT NULL AND dedupe_key = 'bank|' || external_id "
      "AND (SELECT count(DISTINCT item_id) FROM bank_account b WHERE b.account_id = "
      "txn.account_id) = 1 AND " FIN_DB_NOT_FROM_PARTNER;
  std::int64_t n = 0;
  if (written.everything) {
    MARLOW_ASSIGN_OR_RETURN(n, detail::run(conn, sql));
  } else {
    sql += " AND id IN (SELECT value FROM json_each(?1))";
    MARLOW_ASSIGN_OR_RETURN(
        n, detail::run(conn, sql, fmt::format("[{}]", fmt::join(written.ids, ","))));
  }
  // Its own writes are looked at: a tagged line never wants a tag again.
  MARLOW_ASSIGN_OR_RETURN(auto after, line_changes::since(db, written.mark));
  if (!written.in_transaction && !after.everything && !after.in_transaction)
    line_changes::note(db, kTagPass, {std::move(inputs), after.mark});
  return static_cast<std::uint64_t>(n);
}

tl::expected<std::uint64_t, DbError> unlink_bank_item(Db& store, std::string_view item_id) {
  MARLOW_TRY(tag_bank_lines(store));
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(
      auto n,
      detail::run(
          db,
          "DELETE FROM txn WHERE external_id IS NOT NULL AND (substr(dedupe_key, 1, length(?2)) = "
          "?2 "
          "OR (dedupe_key = 'bank|' || external_id AND account_id IN "
          "(SELECT account_id FROM bank_account WHERE item_id=?1))) AND " FIN_DB_NOT_FROM_PARTNER,
          item_id, fmt::format("bank|{}|", item_id)));
  MARLOW_TRY(detail::run(db, "DELETE FROM bank_account WHERE item_id=?1", item_id));
  MARLOW_TRY(tx.commit());
  return static_cast<std::uint64_t>(n);
}

#undef FIN_DB_NOT_FROM_PARTNER

tl::expected<bank::Applied, DbError> apply_bank_changes(Db& store, std::span<const BankTxn> changes,
                                                        std::span<const std::string> removed) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(auto w, FeedStatements::prepare(db));
  bank::Applied result;

  for (const BankTxn& t : changes) {
    const std::string day = format_day(t.day);
    const auto keys = ledger::PeriodKeys::of(t.day);
    MARLOW_ASSIGN_OR_RETURN(
        auto in_place, w.update
                           ->bind(t.external_id, t.account_id.value, day, keys.week, keys.month,
                                  keys.quarter, keys.year, t.cents, t.payee, t.memo, t.pending)
                           .run());
    if (in_place > 0) {
      ++result.updated;
      continue;
    }

    // Merged by reconciliation before, itself or the pending line it replaces.
    auto known = w.reconciled->bind(t.external_id).first([](const Statement&) { return true; });
    if (!known) return tl::unexpected(known.error());
    if (!*known && t.pending_external_id) {
      known =
          w.reconciled->bind(*t.pending_external_id).first([](const Statement&) { return true; });
      if (!known) return tl::unexpected(known.error());
    }
    if (*known) {
      MARLOW_TRY(w.remember->bind(t.external_id, t.account_id.value).run());
      continue;
    }

    const std::string key = bank::bank_key(t.item_id, t.external_id);
    std::optional<PendingLine> replaced;
    if (t.pending_external_id) {
      MARLOW_ASSIGN_OR_RETURN(auto line,
                              w.line_of->bind(*t.pending_external_id).first([](const Statement& s) {
                                return PendingLine{s.i64(0), s.opt_i64(1)};
                              }));
      replaced = line;
    }

    if (!replaced && !t.item_id.empty()) {
      // The same payment fed through another item before a relink.
      MARLOW_ASSIGN_OR_RETURN(
          auto twin,
          detail::query_i64(
              db,
              "SELECT id FROM txn WHERE account_id=?1 AND day=?2 AND cents=?3 AND payee=?4 "
              "AND external_id IS NOT NULL AND dedupe_key LIKE 'bank|%|%' "
              "AND substr(dedupe_key, 1, length(?5)) != ?5 ORDER BY id LIMIT 1",
              t.account_id.value, day, t.cents, t.payee, fmt::format("bank|{}|", t.item_id)));
      if (twin) {
        MARLOW_TRY(detail::run(
            db, "UPDATE txn SET external_id=?2, dedupe_key=?3, memo=?4, pending=?5 WHERE id=?1",
            *twin, t.external_id, key, t.memo, t.pending));
        ++result.updated;
        continue;
      }
    }

    if (!replaced && !t.pending_external_id) {
      MARLOW_ASSIGN_OR_RETURN(auto manual, manual::find_manual(db, t.account_id, t.cents, t.day));
      if (manual) {
        MARLOW_TRY(manual::take_over(db, *manual, t.day, t.payee, t.memo, key));
        MARLOW_TRY(detail::run(db, "UPDATE txn SET external_id=?2, pending=?3 WHERE id=?1", *manual,
                               t.external_id, t.pending));
        ++result.updated;
        continue;
      }
    }

    std::optional<std::int64_t> category;
    if (replaced && replaced->category_id) {
      category = replaced->category_id;
    } else if (t.category) {
      MARLOW_ASSIGN_OR_RETURN(auto id, fin_db::accounts::category_id(store, *t.category));
      category = id;
    }
    MARLOW_ASSIGN_OR_RETURN(
        auto inserted,
        w.insert
            ->bind(t.account_id.value, day, keys.week, keys.month, keys.quarter, keys.year, t.cents,
                   t.payee, t.memo, category, key, t.external_id, t.pending)
            .run());
    // The trash guard ignores a line whose bank id is in Recently deleted: then no row was added,
    // the last inserted id belongs to some earlier line, and the pending line stays as it is.
    if (inserted != 1) continue;
    ++result.added;
    if (replaced) {
      MARLOW_TRY(bank::carry_over(db, sqlite3_last_insert_rowid(db), replaced->id));
      MARLOW_TRY(detail::run(db, "DELETE FROM txn WHERE id=?1", replaced->id));
    }
  }

  MARLOW_ASSIGN_OR_RETURN(auto remove,
                          Statement::prepare(db, "DELETE FROM txn WHERE external_id=?1"));
  for (const auto& id : removed) {
    MARLOW_ASSIGN_OR_RETURN(auto n, remove.bind(id).run());
    result.removed += static_cast<std::uint64_t>(n);
  }
  MARLOW_TRY(tx.commit());
  return result;
}

namespace {

using AccountLine = fin_ledger::bank_pairing::Line;

// The account's lines a feed line could pair with: its feed lines (read through their own
// index), and the other lines of the days within 3 of one of them, in day then id order. Lines
// further off never pair, so an account without feed lines reads nothing more.
tl::expected<std::vector<AccountLine>, DbError> pairable_lines(sqlite3* db, AccountId account) {
  constexpr std::string_view kColumns =
      "SELECT id, day, cents, external_id IS NOT NULL, external_id, pending, payee, "
      "absorbed_bank FROM txn ";
  const auto read = [&](std::string_view where,
                        const auto&... args) -> tl::expected<std::vector<AccountLine>, DbError> {
    MARLOW_ASSIGN_OR_RETURN(auto st,
                            Statement::prepare(db, std::string(kColumns) + std::string(where)));
    std::vector<AccountLine> out;
    MARLOW_TRY(st.bind(args...).each([&](const Statement& s) -> tl::expected<void, DbError> {
      const auto day = fin_core::day::parse_day(s.text(1));
      if (!day)
        return tl::unexpected(
            DbError::sqlite(fmt::format("stored day {} is not a date", s.text(1))));
      out.push_back({s.i64(0), *day, s.i64(2), s.i64(3) != 0, s.text(4), s.i64(5) != 0, s.text(6),
                     s.i64(7) != 0});
      return {};
    }));
    return out;
  };
  auto fed =
      read("INDEXED BY txn_bank WHERE account_id=?1 AND external_id IS NOT NULL ORDER BY day, id",
           account.value);
  if (!fed || fed->empty()) return fed;

  // The days within reach of a feed line, as ranges that neither touch nor overlap.
  std::vector<std::pair<Day, Day>> ranges;
  for (const auto& line : *fed) {
    const Day from = detail::shift_within_calendar(line.day, -3);
    const Day to = detail::shift_within_calendar(line.day, 3);
    if (!ranges.empty() && from <= ranges.back().second + std::chrono::days(1)) {
      ranges.back().second = std::max(ranges.back().second, to);
    } else {
      ranges.emplace_back(from, to);
    }
  }
  std::vector<AccountLine> others;
  for (const auto& [from, to] : ranges) {
    auto part = read(
        "WHERE account_id=?1 AND day BETWEEN ?2 AND ?3 AND external_id IS NULL ORDER BY day, id",
        account.value, format_day(from), format_day(to));
    if (!part) return part;
    others.insert(others.end(), std::make_move_iterator(part->begin()),
                  std::make_move_iterator(part->end()));
  }
  std::vector<AccountLine> lines;
  lines.reserve(fed->size() + others.size());
  std::merge(std::make_move_iterator(fed->begin()), std::make_move_iterator(fed->end()),
             std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()),
             std::back_inserter(lines), [](const AccountLine& a, const AccountLine& b) {
               return a.day != b.day ? a.day < b.day : a.id < b.id;
             });
  return lines;
}

}  // namespace

tl::expected<std::uint64_t, DbError> reconcile_bank(Db& store, AccountId account) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(auto read, pairable_lines(db, account));
  const std::vector<AccountLine>& lines = read;

  const auto pairs = fin_ledger::bank_pairing::pair_lines(lines);
  for (const auto& [b, c] : pairs) {
    const auto& bank_line = lines[b];
    const std::int64_t stays = lines[c].id;
    MARLOW_TRY(bank::carry_over(db, stays, bank_line.id));
    MARLOW_TRY(detail::run(db, "UPDATE txn SET absorbed_bank=1 WHERE id=?1", stays));
    MARLOW_TRY(detail::run(db, "DELETE FROM txn WHERE id=?1", bank_line.id));
    MARLOW_TRY(detail::run(
        db, "INSERT OR IGNORE INTO bank_reconciled(external_id, account_id) VALUES (?1,?2)",
        bank_line.external_id, account.value));
  }
  MARLOW_TRY(tx.commit());
  return static_cast<std::uint64_t>(pairs.size());
}

}  // namespace bank

}  // namespace fin_db
