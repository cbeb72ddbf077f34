// outbox.cpp: the outgoing side of household sync. The capture triggers append one entry per
// local change to sync_outbox; this file reads the synced values of rows, folds the outbox into
// one change per row and removes what was sent. The capture switches live here too.
#include "fin_db/outbox.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_core/text.hpp"
#include "sync_tables.hpp"

namespace fin_db {

using detail::Statement;
using FieldValues = outbox::Values;
using Json = outbox::Value;

namespace detail {

// A linear search is enough for these short fixed lists. It is the check that must pass before a
// field name goes into RowReader::value, which may build SQL from it.
bool SyncTable::has(std::string_view field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Returns null for a table that is not listed, and callers turn that into not_synced. Settings are
// not listed here, because they travel by key through sync_changed_settings.
const SyncTable* sync_table(std::string_view name) {
  // Static, so the returned pointer and its name and field list last as long as the program.
  // RowReader keys its gid cache by that name, and the fold keeps spans into the field lists.
  static const std::array<SyncTable, 3> tables = {{
      {"account", outbox::kAccountFields},
      {"txn", outbox::kTxnFields},
      {"document", outbox::kDocumentFields},
  }};
  for (const auto& t : tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

DbError not_synced(std::string_view table) {
  return DbError::invalid(fmt::format("{} is not synced", table));
}

DbError not_synced(std::string_view table, std::string_view field) {
  return DbError::invalid(fmt::format("{}.{} is not synced", table, field));
}

sync_apply::SqlValue column_value(const Statement& st, int col) {
  // SQLite types each stored value rather than the column, so the type is asked for every row.
  // NULL ends in the default case and becomes monostate.
  switch (st.type(col)) {
    case SQLITE_INTEGER:
      return st.i64(col);
    case SQLITE_FLOAT:
      return st.f64(col);
    case SQLITE_TEXT:
      return st.text(col);
    case SQLITE_BLOB:
      return sync_apply::SqlBlob{st.bytes(col)};
    default:
      return std::monostate{};
  }
}

}  // namespace detail

namespace outbox {

Json col(const sync_apply::SqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  // JSON has no infinity or NaN, so a non-finite number becomes null.
  if (const auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? Json(*d) : Json();
  if (const auto* s = std::get_if<std::string>(&value)) return fin_core::text::valid_utf8(*s);
  return Json();  // NULL and BLOB
}

}  // namespace outbox

namespace {

// Reads the current synced values of rows. Statements are prepared on first use and kept for the
// reader's life, and gids are remembered per row: the fold reads many entries of few rows, and
// nothing writes while it runs (the caller's lock).
class RowReader {
 public:
  // The reader borrows the connection, which must outlive it. Make a new reader for each read: a
  // cached gid would be stale after a write.
  explicit RowReader(sqlite3* db) : db_(db) {}

  // The row's gid; none when the row is gone or has none.
  tl::expected<std::optional<std::string>, DbError> gid(const detail::SyncTable& table,
                                                        std::int64_t id) {
    auto& known = gids_[table.name];
    if (auto it = known.find(id); it != known.end()) return it->second;
    // The empty field gives the cache key "txn.", which cannot collide with a field's key such as
    // "txn.account".
    MARLOW_ASSIGN_OR_RETURN(auto st, statement(table.name, "", [&] {
                              return fmt::format("SELECT gid FROM {} WHERE id = ?1", table.name);
                            }));
    MARLOW_ASSIGN_OR_RETURN(auto row,
                            st->bind(id).first([](const Statement& s) { return s.opt_text(0); }));
    // Two levels of optional fold into one here: no row at all and a row whose gid is NULL both
    // come out as none.
    std::optional<std::string> gid = row.value_or(std::nullopt);
    // A missing gid is remembered as well, so many entries of one deleted row cost a single query.
    known.emplace(id, gid);
    return gid;
  }

  // One field's current value. REQUIRES: `table.has(field)`.
  tl::expected<Json, DbError> value(const detail::SyncTable& table, std::int64_t id,
                                    std::string_view field) {
    // Splits are several rows of another table, so they cannot go through the single-value query
    // below.
    if (table.name == "txn" && field == "splits") return splits(id);
    MARLOW_ASSIGN_OR_RETURN(
        auto st, statement(table.name, field, [&] { return value_sql(table.name, field); }));
    MARLOW_ASSIGN_OR_RETURN(auto row, st->bind(id).first([](const Statement& s) {
      return outbox::col(detail::column_value(s, 0));
    }));
    // No row gives null, the same as a stored NULL. A document without a receipt link therefore
    // reads its "txn" field as null.
    return row.value_or(Json());
  }

 private:
  // Local row ids mean nothing in another copy of the store, so references leave as something
  // shared: an account or line as its gid, a category as its name.
  static std::string value_sql(std::string_view table, std::string_view field) {
    if (table == "txn" && field == "account") {
      return "SELECT a.gid FROM txn t JOIN account a ON a.id = t.account_id WHERE t.id = ?1";
    }
    if (table == "txn" && field == "category") {
      return "SELECT c.name FROM txn t LEFT JOIN category c ON c.id = t.category_id WHERE t.id = "
             "?1";
    }
    if (table == "document" && field == "txn") {
      return "SELECT t.gid FROM receipt_link l JOIN txn t ON t.id = l.txn_id WHERE l.document_id = "
             "?1";
    }
    // Table and column names cannot be bound as parameters, so they are formatted into the text.
    // This is why value() requires a field from the table's own list.
    return fmt::format("SELECT {} FROM {} WHERE id = ?1", field, table);
  }

  // Gives the whole list of parts as one value, in id order, so a change to one part sends all of
  // them. A line with no parts gives an empty array, not null.
  tl::expected<Json, DbError> splits(std::int64_t txn_id) {
    MARLOW_ASSIGN_OR_RETURN(
        auto st, statement("txn", "splits", [] {
          return std::string(
              "SELECT c.name, s.cents, s.side, s.owner FROM split s "
              "JOIN category c ON c.id = s.category_id WHERE s.txn_id = ?1 ORDER BY s.id");
        }));
    Json parts = Json::array();
    MARLOW_TRY(st->bind(txn_id).each([&](const Statement& s) {
      parts.push_back(Json{{"category", outbox::col(detail::column_value(s, 0))},
                           {"cents", outbox::col(detail::column_value(s, 1))},
                           {"side", outbox::col(detail::column_value(s, 2))},
                           {"owner", outbox::col(detail::column_value(s, 3))}});
    }));
    return parts;
  }

  // `sql` is called only when the statement is not cached yet, so the text is not built again for
  // later rows. Growing an unordered_map does not move its elements, so pointers handed out
  // earlier stay valid.
  template <class Sql>
  tl::expected<Statement*, DbError> statement(std::string_view table, std::string_view field,
                                              Sql&& sql) {
    std::string key = fmt::format("{}.{}", table, field);
    if (auto it = statements_.find(key); it != statements_.end()) return &it->second;
    MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db_, sql()));
    return &statements_.emplace(std::move(key), std::move(st)).first->second;
  }

  sqlite3* db_;
  std::unordered_map<std::string, Statement> statements_;
  std::map<std::string_view, std::unordered_map<std::int64_t, std::optional<std::string>>> gids_;
};

// One outbox row. Deletions and settings are identified by `gid`, other changes by `rid`, and a
// `field` of "*" stands for all the table's synced fields.
struct Entry {
  std::int64_t seq = 0;
  std::string tbl;
  std::optional<std::int64_t> rid;
  std::optional<std::string> gid;
  std::string field;
  bool del = false;
  std::int64_t ms = 0;
};

// What the fold has met of one row (table, gid), walking from the newest entry.
struct RowSeen {
  bool deleted = false;               // a deletion was met: older entries of the row are dropped
  std::vector<std::string> taken;     // fields already sent with a newer value
  std::optional<std::size_t> change;  // index of the row's non-deletion change in the result
};

}  // namespace

// Changes the single switch row of sync_state. The number of rows changed is dropped, so the
// caller sees just success or a database error.
tl::expected<void, DbError> outbox::set_sync_enabled(Db& store, bool on) {
  return detail::run(detail::DbAccess::conn(store), "UPDATE sync_state SET on_ = ?1 WHERE k = 1",
                     on)
      .map([](std::int64_t) {});
}

// The flag is stored in the database, not in memory, so it holds until another call changes it.
tl::expected<void, DbError> outbox::set_sync_applying(Db& store, bool applying) {
  return detail::run(detail::DbAccess::conn(store),
                     "UPDATE sync_state SET applying = ?1 WHERE k = 1", applying)
      .map([](std::int64_t) {});
}

// Replaces the whole list rather than adding to it, and an empty `keys` clears it. The delete and
// the inserts share one transaction, and the commit is reached only when each of them succeeded.
tl::expected<void, DbError> outbox::set_sync_setting_keys(Db& store,
                                                          std::span<const std::string> keys) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  if (auto r = detail::exec(db, "DELETE FROM sync_setting_key"); !r) return r;
  // OR IGNORE lets a key that appears twice in `keys` pass without an error.
  MARLOW_ASSIGN_OR_RETURN(
      auto insert,
      Statement::prepare(db, "INSERT OR IGNORE INTO sync_setting_key(key) VALUES (?1)"));
  for (const auto& key : keys) {
    MARLOW_TRY(insert.bind(key).run());
  }
  return tx.commit();
}

// The row is looked up before the field names are checked, so an unknown field on a row without a
// gid gives none, not an error. An unknown table is refused first.
tl::expected<std::optional<FieldValues>, DbError> outbox::sync_values(
    const Db& store, std::string_view table, std::int64_t id,
    std::span<const std::string_view> fields) {
  const detail::SyncTable* t = detail::sync_table(table);
  if (t == nullptr) return tl::unexpected(detail::not_synced(table));
  RowReader reader(detail::DbAccess::conn(store));
  MARLOW_ASSIGN_OR_RETURN(auto gid, reader.gid(*t, id));
  if (!gid) return std::optional<FieldValues>();
  FieldValues values;
  for (const auto field : fields) {
    // Must come before the read, since value() relies on the field being listed.
    if (!t->has(field)) return tl::unexpected(detail::not_synced(t->name, field));
    MARLOW_ASSIGN_OR_RETURN(auto value, reader.value(*t, id, field));
    values.insert_or_assign(std::string(field), std::move(value));
  }
  return std::optional<FieldValues>(std::move(values));
}

// Walks the entries from newest to oldest and reads values as they are now, not as they were at
// each entry. Example: entry 1 is "*", entries 2 and 3 name field A. Entry 3 opens a change with
// A, entry 2 adds nothing, and entry 1 adds the remaining fields. The result is one change with
// seq 3.
tl::expected<std::vector<outbox::Change>, DbError> outbox::sync_changes(const Db& store,
                                                                        std::int64_t up_to) {
  sqlite3* db = detail::DbAccess::conn(store);
  std::vector<Entry> entries;
  {
    MARLOW_ASSIGN_OR_RETURN(auto st,
                            Statement::prepare(db,
                                               "SELECT seq, tbl, rid, gid, field, del, ms "
                                               "FROM sync_outbox WHERE seq <= ?1 ORDER BY seq"));
    MARLOW_TRY(st.bind(up_to).each([&](const Statement& s) {
      entries.push_back(Entry{s.i64(0), s.text(1), s.opt_i64(2), s.opt_text(3), s.text(4),
                              s.i64(5) == 1, s.i64(6)});
    }));
  }

  RowReader reader(db);
  std::map<std::pair<std::string, std::string>, RowSeen, std::less<>> rows;
  std::vector<outbox::Change> changes;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Entry& e = *it;
    if (e.del) {
      // Without a gid there is nothing by which another copy could know the row.
      if (!e.gid) continue;
      RowSeen& row = rows[{e.tbl, *e.gid}];
      if (row.deleted) continue;
      // Drops older entries of this gid but leaves a newer change already in the result. Example:
      // an edit at 4, a deletion at 7 and a new row with the same gid at 9 give the deletion, then
      // the change at 9.
      row.deleted = true;
      changes.push_back(outbox::Change{e.tbl, *e.gid, e.seq, {}, e.ms, true});
      continue;
    }
    if (!e.rid) continue;  // settings travel through sync_changed_settings

    const detail::SyncTable* table = detail::sync_table(e.tbl);
    if (table == nullptr) return tl::unexpected(detail::not_synced(e.tbl));
    // The row's gid now, not the entry's: inserts and split or receipt entries carry none.
    MARLOW_ASSIGN_OR_RETURN(auto gid, reader.gid(*table, *e.rid));
    if (!gid) continue;  // the row is gone, or has no gid
    std::span<const std::string_view> names = table->fields;
    if (e.field != "*") {
      if (!table->has(e.field)) return tl::unexpected(detail::not_synced(table->name, e.field));
      // A span of one element inside the static field list. The check above guarantees that find
      // succeeds, so the dereference is valid.
      names = std::span<const std::string_view>(
          &*std::find(table->fields.begin(), table->fields.end(), e.field), 1);
    }

    RowSeen& row = rows[{e.tbl, *gid}];
    if (row.deleted) continue;  // a later deletion of this gid was already met
    FieldValues kept;
    for (const auto name : names) {
      if (std::find(row.taken.begin(), row.taken.end(), name) != row.taken.end()) continue;
      // Only fields not yet sent are read: a newer entry already carries the current value.
      MARLOW_ASSIGN_OR_RETURN(auto value, reader.value(*table, *e.rid, name));
      row.taken.emplace_back(name);
      kept.emplace(std::string(name), std::move(value));
    }
    // Each field of this entry was already taken by newer ones.
    if (kept.empty()) continue;
    if (row.change) {
      // The change keeps the seq and time of its newest entry. Names cannot clash in the merge,
      // because taken fields were skipped above.
      changes[*row.change].fields.merge(kept);
    } else {
      // An index rather than a pointer, because `changes` may reallocate as it grows. It is set
      // before the push, when the size equals the new element's position.
      row.change = changes.size();
      changes.push_back(outbox::Change{e.tbl, *gid, e.seq, std::move(kept), e.ms, false});
    }
  }
  // Changes were collected newest first; reversing puts them in rising seq order.
  std::reverse(changes.begin(), changes.end());
  return changes;
}

// Returns the keys without their values, each once however often it changed. `up_to` limits the
// keys, while highest_seq covers the whole outbox.
tl::expected<outbox::ChangedSettings, DbError> outbox::sync_changed_settings(const Db& store,
                                                                             std::int64_t up_to) {
  sqlite3* db = detail::DbAccess::conn(store);
  outbox::ChangedSettings out;
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db,
                         "SELECT DISTINCT gid FROM sync_outbox WHERE tbl = 'setting' AND gid "
                         "IS NOT NULL AND seq <= ?1 ORDER BY gid"));
  MARLOW_TRY(st.bind(up_to).each([&](const Statement& s) { out.keys.push_back(s.text(0)); }));
  MARLOW_ASSIGN_OR_RETURN(auto highest,
                          detail::query_i64(db, "SELECT coalesce(max(seq), 0) FROM sync_outbox"));
  out.highest_seq = highest.value_or(0);
  return out;
}

// Finds the seq that ends a part of `entries` entries by counting rows, since seqs may have gaps.
// With seqs 3, 5 and 8, asking for 2 gives 5, asking for 10 falls back to the highest, 8, and an
// empty outbox gives 0. Zero entries counts as one.
tl::expected<std::int64_t, DbError> outbox::sync_part_end(const Db& store, std::size_t entries) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(detail::DbAccess::conn(store),
                         "SELECT coalesce((SELECT seq FROM sync_outbox ORDER BY seq LIMIT 1 "
                         "OFFSET ?1), (SELECT max(seq) FROM sync_outbox), 0)"));
  std::int64_t end = 0;
  MARLOW_TRY(st.bind(static_cast<std::int64_t>(entries == 0 ? 0 : entries - 1))
                 .each([&](const Statement& s) { end = s.i64(0); }));
  return end;
}

// Pass the same bound that was used for reading. Entries added since then have a higher seq and
// stay for the next round, while a larger bound would delete changes that were not read.
tl::expected<std::uint64_t, DbError> outbox::clear_sync_changes(Db& store, std::int64_t up_to) {
  return detail::run(detail::DbAccess::conn(store), "DELETE FROM sync_outbox WHERE seq <= ?1",
                     up_to)
      .map([](std::int64_t n) { return static_cast<std::uint64_t>(n); });
}

}  // namespace fin_db
