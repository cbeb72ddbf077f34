// trash.cpp: "Recently deleted". Deleting a line keeps its row, split parts and receipt links
// as JSON snapshots; restoring puts them back under the same ids. While an entry exists, the
// trash guard trigger ignores any insert carrying the line's dedupe key or bank id.
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_db/trash.hpp"
#include "row_lists.hpp"
#include "sync_tables.hpp"
#include "trash_rows.hpp"

namespace fin_db {

using detail::Statement;
using trash::Json;

namespace trash {
namespace {

// The snapshots the trash takes: a table and the column that ties its rows to a line. Only these
// texts reach SQL.
struct Kept {
  std::string_view table;
  std::string_view column;
};
// Two lookups use this list: kept_table matches on the table alone, rows_json on the table and
// column together. A line is found by its own id, its split parts and receipt links by their
// txn_id.
constexpr std::array<Kept, 3> kKept = {
    {{"txn", "id"}, {"split", "txn_id"}, {"receipt_link", "txn_id"}}};

// Returns the view held in kKept, not the caller's argument, so the text that callers format into
// SQL is one of these constants and stays valid for the whole run. A table outside the list is an
// invalid error.
tl::expected<std::string_view, DbError> kept_table(std::string_view table) {
  for (const auto& k : kKept) {
    if (k.table == table) return k.table;
  }
  return tl::unexpected(DbError::invalid(fmt::format("{} is not kept in the trash", table)));
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Plain char may be signed. A byte such as 0xe2 would then be -30, and shifting it would give
    // a negative index into kDigits; as unsigned it gives 14 and 2, so "e2".
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

// Binds by the variant's held type and returns SQLite's result code for the caller to check.
// `index` counts from 1. SQLITE_TRANSIENT makes SQLite copy text and bytes at once, which
// insert_row needs: the value it passes is a temporary that is gone before the statement runs.
int bind_value(sqlite3_stmt* st, int index, const sync_apply::SqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(st, index, *i);
  if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(st, index, *d);
  if (const auto* s = std::get_if<std::string>(&value)) {
    return sqlite3_bind_text64(st, index, s->c_str(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (const auto* b = std::get_if<sync_apply::SqlBlob>(&value)) {
    return sqlite3_bind_blob64(st, index, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
  }
  return sqlite3_bind_null(st, index);
}

}  // namespace

// Turns a column value into what JSON can hold. A blob becomes hex text because JSON has no byte
// type, and SQL NULL becomes JSON null.
Json to_json(const sync_apply::SqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  // JSON has no way to write infinity or NaN, so those become null.
  if (const auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? Json(*d) : Json();
  if (const auto* s = std::get_if<std::string>(&value)) return fin_core::text::valid_utf8(*s);
  if (const auto* b = std::get_if<sync_apply::SqlBlob>(&value)) return hex(b->bytes);
  return Json();
}

// Gives one JSON object per matching row, with the column names as members. SELECT * takes
// whatever columns the table has at that moment, so a column added later is kept without a change
// here. The value is bound, while table and column must match a kKept pair because names can't be
// bound.
tl::expected<std::vector<Json>, DbError> rows_json(sqlite3* db, std::string_view table,
                                                   std::string_view column, std::int64_t value) {
  const Kept* kept = nullptr;
  for (const auto& k : kKept) {
    if (k.table == table && k.column == column) kept = &k;
  }
  if (kept == nullptr) {
    return tl::unexpected(
        DbError::invalid(fmt::format("{}.{} is not kept in the trash", table, column)));
  }
  return detail::read_list(
      db, fmt::format("SELECT * FROM {} WHERE {} = ?1", kept->table, kept->column),
      [](const Statement& row) {
        Json snapshot = Json::object();
        for (int c = 0; c < row.columns(); ++c)
          snapshot[row.name(c)] = to_json(detail::column_value(row, c));
        return snapshot;
      },
      value);
}

tl::expected<std::vector<std::string>, DbError> columns(sqlite3* db, std::string_view table) {
  MARLOW_ASSIGN_OR_RETURN(auto name, kept_table(table));
  // Field 1 of each table_info row is the column's name; field 0 is its position.
  return detail::read_list(db, fmt::format("PRAGMA table_info({})", name),
                           [](const Statement& row) { return row.text(1); });
}

// Inserts the snapshot members that still name a column. With {"cents":-250,"id":7,"old":1} and no
// column "old", the statement is INSERT INTO txn(cents,id) VALUES (?1,?2). A column the snapshot
// lacks gets its default. The result is the count from run(), which restore_txn compares with 1 to
// see whether the row really went in.
tl::expected<std::int64_t, DbError> insert_row(sqlite3* db, std::string_view table,
                                               const Json& row) {
  if (!row.is_object()) return tl::unexpected(DbError::invalid("a deleted row could not be read"));
  MARLOW_ASSIGN_OR_RETURN(auto name, kept_table(table));
  MARLOW_ASSIGN_OR_RETURN(auto current, columns(db, name));
  // The names placed into SQL are the table's own, never the snapshot's text.
  std::string names;
  std::string params;
  // Pointers into `row`, which outlives them. Entry i belongs to parameter i + 1, so names, params
  // and values must grow together.
  std::vector<const Json*> values;
  for (const auto& [member, value] : row.items()) {
    const auto column = std::find(current.begin(), current.end(), member);
    if (column == current.end()) continue;  // a column dropped since the line was deleted
    // Tests the values taken so far rather than the loop position, so a skipped first member
    // leaves no leading comma.
    if (!values.empty()) {
      names += ',';
      params += ',';
    }
    values.push_back(&value);
    names += *column;
    params += fmt::format("?{}", values.size());
  }
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, fmt::format("INSERT INTO {}({}) VALUES ({})", name, names, params)));
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (bind_value(st.get(), static_cast<int>(i + 1), sync_apply::sql_value(*values[i])) !=
        SQLITE_OK) {
      return tl::unexpected(detail::engine_error(db));
    }
  }
  return st.run();
}

}  // namespace trash

namespace {

constexpr std::string_view kGone = "That line is no longer in Recently deleted.";

// A member as an integer: 0 when missing, not an integer, or past the signed 64-bit range.
std::int64_t int_member(const Json& row, std::string_view name) {
  if (!row.is_object()) return 0;
  const auto it = row.find(std::string(name));
  if (it == row.end()) return 0;
  // is_number_integer is also true for unsigned numbers, hence the second test. Parsed JSON holds
  // -250 as signed but 250 as unsigned, so both branches are needed for ordinary amounts.
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
  }
  return 0;
}

// A member as a string, or none when it is missing or not a string.
std::optional<std::string> str_member(const Json& row, std::string_view name) {
  if (!row.is_object()) return std::nullopt;
  const auto it = row.find(std::string(name));
  // A JSON null is not a string, so a line stored without a key yields none here, and that binds
  // as SQL NULL.
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A kept array of snapshots; unreadable text reads as no rows.
Json array_of(std::string_view text) {
  // Text that parses to something other than an array also gives no rows, so restore_txn can still
  // bring the line back without those parts.
  auto parsed = fin_core::json::parse(text);
  return parsed && parsed->is_array() ? *parsed : Json::array();
}

}  // namespace

namespace trash {

// Moves the lines to the trash in one transaction; an error on any id returns before the commit.
// The result counts lines moved, not ids given: for 5, 5 and 9, where 9 doesn't exist, it is 1.
tl::expected<std::uint64_t, DbError> delete_txns(Db& store, std::span<const std::int64_t> ids,
                                                 std::string_view deleted_at) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // OR REPLACE lets a line that was restored and deleted again overwrite an entry left under the
  // same id.
  MARLOW_ASSIGN_OR_RETURN(
      auto keep, Statement::prepare(db,
                                    "INSERT OR REPLACE INTO txn_trash(id, deleted_at, row_json, "
                                    "splits_json, links_json, dedupe_key, external_id) "
                                    "VALUES (?1,?2,?3,?4,?5,?6,?7)"));
  MARLOW_ASSIGN_OR_RETURN(auto remove, Statement::prepare(db, "DELETE FROM txn WHERE id = ?1"));

  std::unordered_set<std::int64_t> seen;
  std::uint64_t moved = 0;
  for (const std::int64_t id : ids) {
    if (!seen.insert(id).second) continue;  // an id named twice goes once
    MARLOW_ASSIGN_OR_RETURN(auto row, trash::rows_json(db, "txn", "id", id));
    if (row.empty()) continue;
    MARLOW_ASSIGN_OR_RETURN(auto splits, trash::rows_json(db, "split", "txn_id", id));
    MARLOW_ASSIGN_OR_RETURN(auto links, trash::rows_json(db, "receipt_link", "txn_id", id));
    const Json& line = row.front();
    // The entry is written before the line is removed, from snapshots read while its rows were
    // still there. Both keys are copied out of the JSON into columns of their own, where SQL can
    // compare them directly.
    MARLOW_TRY(keep.bind(id, deleted_at, fin_core::json::write(line),
                         fin_core::json::write(Json(std::move(splits))),
                         fin_core::json::write(Json(std::move(links))),
                         str_member(line, "dedupe_key"), str_member(line, "external_id"))
                   .run());
    MARLOW_TRY(remove.bind(id).run());
    ++moved;
  }
  MARLOW_TRY(tx.commit());
  return moved;
}

// Lists entries by latest deletion, then highest id. Day, payee and cents come from the snapshot,
// the account name from the live table.
tl::expected<std::vector<trash::TrashedTxn>, DbError> trashed_txns(const Db& store) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(
          db, "SELECT id, deleted_at, row_json FROM txn_trash ORDER BY deleted_at DESC, id DESC"));
  MARLOW_ASSIGN_OR_RETURN(auto account,
                          Statement::prepare(db, "SELECT name FROM account WHERE id = ?1"));
  std::vector<trash::TrashedTxn> out;
  MARLOW_TRY(st.each([&](const Statement& entry) -> tl::expected<void, DbError> {
    // An unreadable snapshot becomes null instead of failing the list: its day and payee show
    // empty and its cents 0.
    const Json row = fin_core::json::parse(entry.text(2)).value_or(Json());
    MARLOW_ASSIGN_OR_RETURN(
        auto name, account.bind(int_member(row, "account_id")).first([](const Statement& s) {
          return s.text(0);
        }));
    out.push_back({entry.i64(0), entry.text(1), str_member(row, "day").value_or(""),
                   str_member(row, "payee").value_or(""), int_member(row, "cents"),
                   name.value_or("An account that was removed")});
    return {};
  }));
  return out;
}

// Everything from reading the entry to the last link runs in one transaction, so the early returns
// after the entry is deleted leave without committing that deletion.
tl::expected<void, DbError> restore_txn(Db& store, std::int64_t id) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   db, "SELECT row_json, splits_json, links_json FROM txn_trash WHERE id = ?1"));
  struct Entry {
    std::string row, splits, links;
  };
  // Copies the three texts out, as the entry they come from is deleted before they are used.
  MARLOW_ASSIGN_OR_RETURN(auto entry, st.bind(id).first([](const Statement& s) {
    return Entry{s.text(0), s.text(1), s.text(2)};
  }));
  if (!entry) return tl::unexpected(DbError::not_found(std::string(kGone)));
  auto row = fin_core::json::parse(entry->row);
  if (!row) return tl::unexpected(DbError::invalid(row.error()));

  MARLOW_ASSIGN_OR_RETURN(auto account,
                          detail::query_i64(db, "SELECT id FROM account WHERE id = ?1",
                                            int_member(*row, "account_id")));
  if (!account)
    return tl::unexpected(
        DbError::invalid("Its account was removed, so this line can't be restored."));

  // Before the insert: the guard would otherwise ignore the line's own keys.
  MARLOW_TRY(detail::run(db, "DELETE FROM txn_trash WHERE id = ?1", id));
  // Looks for the line by id or by either key. A missing key binds as NULL, and `= NULL` is never
  // true, so a line without keys is matched by id alone.
  MARLOW_ASSIGN_OR_RETURN(
      auto back, detail::query_i64(
                     db,
                     "SELECT EXISTS(SELECT 1 FROM txn WHERE id = ?1 OR (dedupe_key IS NOT NULL AND "
                     "dedupe_key = ?2) OR (external_id IS NOT NULL AND external_id = ?3))",
                     id, str_member(*row, "dedupe_key"), str_member(*row, "external_id")));
  if (back.value_or(0) != 0)
    return tl::unexpected(DbError::invalid("This line is already back in your transactions."));

  MARLOW_ASSIGN_OR_RETURN(auto inserted, trash::insert_row(db, "txn", *row));
  if (inserted != 1) {
    // Another entry of the trash holds the same key (a hand-entered line that took over the
    // statement key of a deleted line, then was deleted too), so the guard ignored the insert.
    // The user asked for this line back: insert it without its keys, then give them back.
    Json bare = *row;
    bare["dedupe_key"] = nullptr;
    bare["external_id"] = nullptr;
    MARLOW_ASSIGN_OR_RETURN(auto again, trash::insert_row(db, "txn", bare));
    if (again != 1) return tl::unexpected(detail::no_rows());
    // The guard acts on inserts, so an update can set the keys it would have refused.
    MARLOW_TRY(detail::run(db, "UPDATE txn SET dedupe_key = ?2, external_id = ?3 WHERE id = ?1", id,
                           str_member(*row, "dedupe_key"), str_member(*row, "external_id")));
  }
  // Parts go in after the line, whose id their txn_id names.
  for (const auto& split : array_of(entry->splits)) {
    MARLOW_TRY(trash::insert_row(db, "split", split));
  }
  for (const auto& link : array_of(entry->links)) {
    // Yields 1 when the document exists and has no link. Links inserted earlier in this loop count
    // too, so a second snapshot for the same document is skipped.
    MARLOW_ASSIGN_OR_RETURN(
        auto free,
        detail::query_i64(
            db,
            "SELECT EXISTS(SELECT 1 FROM document WHERE id = ?1) AND NOT EXISTS(SELECT 1 "
            "FROM receipt_link WHERE document_id = ?1)",
            int_member(link, "document_id")));
    if (free.value_or(0) == 0) continue;  // the document is gone or linked elsewhere now
    MARLOW_TRY(trash::insert_row(db, "receipt_link", link));
  }
  return tx.commit();
}

// Removes entries for good and returns how many. One deleted exactly at the cutoff stays.
// deleted_at is stored as delete_txns received it, so the cutoff must be in the same text form for
// `<` to follow time.
tl::expected<std::uint64_t, DbError> purge_trash(Db& db, std::string_view cutoff) {
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::run(detail::DbAccess::conn(db), "DELETE FROM txn_trash WHERE deleted_at < ?1",
                          cutoff));
  return static_cast<std::uint64_t>(n);
}

}  // namespace trash

}  // namespace fin_db
