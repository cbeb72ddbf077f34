// history.cpp: reading and writing the change history of lines, its actor, and the stored text of
// the fields an undo writes back. Most entries are written by the schema's triggers.
#include <array>
#include <string>

#include "db_impl.hpp"
#include "fin_core/integer.hpp"
#include "fin_db/history.hpp"

namespace fin_db {

using detail::Statement;
using history::HistoryRow;

namespace {

// history_row reads these by position, so the two must change together. Each query adds its own
// WHERE to this text.
constexpr const char* kHistoryColumns =
    "SELECT id, txn_id, at, field, before, after, who FROM txn_history ";

// Before and after are read as optional, so a missing value stays apart from an empty text; the
// other columns are read as always present.
HistoryRow history_row(const Statement& s) {
  return HistoryRow{s.i64(0),      s.i64(1),      s.text(2), s.text(3),
                    s.opt_text(4), s.opt_text(5), s.text(6)};
}

// The fields an undo may write back, with their column in txn; names outside this list never
// reach SQL text.
struct UndoField {
  // The name that history entries use for the field; it differs from the column for category,
  // which is kept as category_id.
  std::string_view field;
  std::string_view column;
  // True sends the stored text through a whole-number parse before it is written back.
  bool integer;
};
constexpr std::array<UndoField, 7> kUndoFields = {{
    {"note", "note", false},
    {"tags", "tags", false},
    {"side", "side", false},
    {"owner", "owner", false},
    {"merchant", "merchant", false},
    {"hidden", "hidden", true},
    {"category", "category_id", true},
}};

// The pointer leads into a constant table, so it stays valid; null means the field cannot be
// undone.
const UndoField* undo_field(std::string_view field) {
  for (const auto& f : kUndoFields) {
    if (f.field == field) return &f;
  }
  return nullptr;
}

}  // namespace

// The time is the engine's local time. The name comes from the one history_actor row, and "you" is
// written when no actor is set, so set_history_actor has to be called before the changes it should
// be credited with.
tl::expected<void, DbError> history::add_history(Db& store, std::int64_t txn_id,
                                                 std::string_view field,
                                                 std::optional<std::string_view> before,
                                                 std::optional<std::string_view> after) {
  return detail::run(detail::DbAccess::conn(store),
                     "INSERT INTO txn_history(txn_id, at, field, before, after, who) VALUES (?1, "
                     "datetime('now','localtime'), ?2, ?3, ?4, "
                     "coalesce((SELECT who FROM history_actor WHERE k = 1), 'you'))",
                     txn_id, field, before, after)
      .map([](std::int64_t) {});
}

// Newest first: ids stand in for time, so entries made within the same second keep a fixed order.
tl::expected<std::vector<HistoryRow>, DbError> history::txn_history(const Db& store,
                                                                    std::int64_t txn_id) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(store),
                                                      std::string(kHistoryColumns) +
                                                          "WHERE txn_id = ?1 ORDER BY id DESC"));
  std::vector<HistoryRow> rows;
  MARLOW_TRY(st.bind(txn_id).each([&](const Statement& s) { rows.push_back(history_row(s)); }));
  return rows;
}

tl::expected<std::optional<HistoryRow>, DbError> history::history_entry(const Db& store,
                                                                        std::int64_t entry_id) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(detail::DbAccess::conn(store),
                                             std::string(kHistoryColumns) + "WHERE id = ?1"));
  return st.bind(entry_id).first(history_row);
}

// None means no actor is set, the case in which add_history writes "you".
tl::expected<std::optional<std::string>, DbError> history::history_actor(const Db& store) {
  return detail::query_text(detail::DbAccess::conn(store),
                            "SELECT who FROM history_actor WHERE k = 1");
}

// None removes the actor. Otherwise the row with k = 1 is updated, or inserted when missing, so
// setting a name twice still leaves one row.
tl::expected<void, DbError> history::set_history_actor(Db& store,
                                                       std::optional<std::string_view> who) {
  sqlite3* db = detail::DbAccess::conn(store);
  if (!who) return detail::run(db, "DELETE FROM history_actor").map([](std::int64_t) {});
  return detail::update_or_insert(db, "UPDATE history_actor SET who = ?1 WHERE k = 1",
                                  "INSERT INTO history_actor(k, who) VALUES (1, ?1)", *who);
}

// Gives the name the category had at the time of a history entry. With "Food" kept until entry 10
// and "Groceries" until entry 20, entry 7 or 10 gives "Food", 15 gives "Groceries", and 25 finds
// no former name and takes the present one.
tl::expected<std::optional<std::string>, DbError> history::category_name(const Db& store,
                                                                         std::int64_t category_id,
                                                                         std::int64_t as_of_entry) {
  sqlite3* db = detail::DbAccess::conn(store);
  // The smallest until_entry that is not below the asked entry is the name in force then; rowid
  // settles a tie in favour of the lower one.
  MARLOW_ASSIGN_OR_RETURN(auto former,
                          detail::query_text(db,
                                             "SELECT name FROM category_former_name "
                                             "WHERE category_id = ?1 AND until_entry "
                                             ">= ?2 ORDER BY until_entry, rowid LIMIT 1",
                                             category_id, as_of_entry));
  if (former) return former;
  return detail::query_text(db, "SELECT name FROM category WHERE id = ?1", category_id);
}

// The cast gives integer columns as text, the form set_txn_field_raw takes back: a hidden of 1
// reads as "1". A field outside kUndoFields gives none here but an error when writing.
tl::expected<std::optional<std::string>, DbError> history::txn_field_raw(const Db& store,
                                                                         std::int64_t txn_id,
                                                                         std::string_view field) {
  const UndoField* f = undo_field(field);
  if (f == nullptr) return std::optional<std::string>();
  const std::string sql =
      "SELECT CAST(" + std::string(f->column) + " AS TEXT) FROM txn WHERE id = ?1";
  return detail::query_text(detail::DbAccess::conn(store), sql, txn_id);
}

// A value of none clears the column. The count of changed rows is dropped, so success does not
// tell whether a line had the id.
tl::expected<void, DbError> history::set_txn_field_raw(Db& store, std::int64_t txn_id,
                                                       std::string_view field,
                                                       std::optional<std::string_view> value) {
  const UndoField* f = undo_field(field);
  if (f == nullptr) return tl::unexpected(DbError::invalid("That change can't be undone here."));
  const std::string sql = "UPDATE txn SET " + std::string(f->column) + " = ?1 WHERE id = ?2";
  sqlite3* db = detail::DbAccess::conn(store);
  // The value is bound as a text or as a number, which are different types, so the lambda brings
  // both calls to one result for the error check.
  MARLOW_TRY(([&]() -> tl::expected<std::int64_t, DbError> {
    if (!f->integer) return detail::run(db, sql, value, txn_id);
    // A text that is not a whole number is written as NULL.
    const auto number = value ? fin_core::parse_i64(*value) : std::nullopt;
    // For category, "12" is bound as the number 12, so the column gets an integer and not a text.
    return detail::run(db, sql, number, txn_id);
  }()));
  return {};
}

// Entries are deleted only for listed lines that are neither in the books nor in the trash, so a
// line that is back, or could still be restored, keeps its history.
tl::expected<std::uint64_t, DbError> history::purge_orphan_history(Db& store) {
  // Only the lines listed as gone since the last purge can have left entries behind.
  sqlite3* db = detail::DbAccess::conn(store);
  // The two deletes belong together: if the list were emptied and the purge lost, later purges
  // would no longer look at those lines.
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_ASSIGN_OR_RETURN(
      auto purged,
      detail::run(db,
                  "DELETE FROM txn_history WHERE txn_id IN (SELECT id FROM txn_gone) AND NOT "
                  "EXISTS (SELECT 1 FROM txn WHERE txn.id = txn_history.txn_id) AND NOT EXISTS "
                  "(SELECT 1 FROM txn_trash WHERE txn_trash.id = txn_history.txn_id)"));
  MARLOW_TRY(detail::run(db, "DELETE FROM txn_gone"));
  MARLOW_TRY(tx.commit());
  // The number of history entries removed, not of lines.
  return static_cast<std::uint64_t>(purged);
}

}  // namespace fin_db
