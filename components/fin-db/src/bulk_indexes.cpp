// bulk_indexes.cpp: the line table's plain indexes set aside while many lines are written.
#include "bulk_indexes.hpp"

#include "db_impl.hpp"
#include "fin_db/bulk_indexes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace fin_db::detail {
namespace {

constexpr int kLeastWriteKiB = 8 * 1024;
constexpr int kRebuildKiB = 1024;
// The connection's bound on the cache of a write with the indexes aside, while one is set.
constexpr const char* kAsideCapName = "fin_db.aside_write_cap";

int aside_write_kib(sqlite3* db, std::size_t adding) {
  const int kib = std::max(kLeastWriteKiB, static_cast<int>(adding / 6));
  const auto* cap = static_cast<const int*>(sqlite3_get_clientdata(db, kAsideCapName));
  return cap != nullptr ? std::min(kib, *cap) : kib;
}

// The line table's schema entries of `type` ("index" or "trigger") named in `names`, by name with
// the text that made them (the engine keeps it without "IF NOT EXISTS").
tl::expected<void, DbError> named_entries(sqlite3* db, std::string_view type,
                                          std::span<const std::string_view> names,
                                          std::vector<std::pair<std::string, std::string>>& out) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db,
                                                      "SELECT name, sql FROM sqlite_master WHERE "
                                                      "type = ?1 AND tbl_name = 'txn' AND name = "
                                                      "?2 AND sql IS NOT NULL"));
  for (const std::string_view name : names) {
    MARLOW_TRY(st.bind(type, name).each([&](const Statement& row) {
      out.emplace_back(row.text(0), row.text(1));
    }));
  }
  return {};
}

// The line table's indexes over every line that allow repeated values, and those of `unique`.
tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> aside_indexes(
    sqlite3* db, std::span<const std::string_view> unique) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   db,
                   "SELECT m.name, m.sql FROM pragma_index_list('txn') AS l JOIN sqlite_master AS "
                   "m ON m.type = 'index' AND m.name = l.name WHERE l.\"unique\" = 0 AND "
                   "l.partial = 0 AND m.sql IS NOT NULL ORDER BY m.rowid"));
  std::vector<std::pair<std::string, std::string>> out;
  MARLOW_TRY(st.each([&](const Statement& row) { out.emplace_back(row.text(0), row.text(1)); }));
  MARLOW_TRY(named_entries(db, "index", unique, out));
  return out;
}

// The line triggers a write of a partner's lines leaves without effect: the capture of new lines
// (the applying mark is on), the new household id (every such line brings its own), the trash
// guard (with nothing in the trash), the kept sums' marks, cleared once afterwards for the new
// lines' blocks, and the look for lines a REPLACE would take away (the write replaces none).
// The history's "added" entry is written by the write itself, a statement's lines at a time.
constexpr std::string_view kAddedTrigger = "txn_history_added";
constexpr std::array<std::string_view, 6> kIdleTriggers = {"sync_txn_ins",
                                                           "txn_gid_new",
                                                           "txn_trash_keeps_deleted",
                                                           "txn_block_unkept_ins",
                                                           "txn_block_unkept_replaced",
                                                           kAddedTrigger};
// Set on the connection while the "added" trigger is aside.
constexpr const char* kAddedAsideName = "fin_db.added_aside";

// Marks the connection while the "added" trigger is aside, whatever way the write ends.
class AddedAside {
 public:
  AddedAside(sqlite3* db, bool aside) : db_(aside ? db : nullptr) {
    static int mark = 1;
    if (db_ != nullptr) sqlite3_set_clientdata(db_, kAddedAsideName, &mark, nullptr);
  }
  ~AddedAside() {
    if (db_ != nullptr) sqlite3_set_clientdata(db_, kAddedAsideName, nullptr, nullptr);
  }
  AddedAside(const AddedAside&) = delete;
  AddedAside& operator=(const AddedAside&) = delete;

 private:
  sqlite3* db_;
};

// The partner's idle triggers, when what makes them idle holds: none otherwise.
tl::expected<std::span<const std::string_view>, DbError> partner_idle_triggers(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(
      const auto idle,
      query_i64(
          db,
          "SELECT (SELECT applying = 1 FROM sync_state WHERE k = 1) AND NOT EXISTS "
          "(SELECT 1 FROM txn_trash) AND (SELECT sql LIKE '%AUTOINCREMENT%' FROM sqlite_master "
          "WHERE type = 'table' AND name = 'txn')"));
  if (idle.value_or(0) != 1) return std::span<const std::string_view>();
  return std::span<const std::string_view>(kIdleTriggers);
}

// Line ids are never handed out twice (the table is AUTOINCREMENT, which the trigger's aside
// needs), so the last one given, none before the first, moves with every line added.
tl::expected<std::optional<std::int64_t>, DbError> highest_line_id(sqlite3* db) {
  return query_i64(db, "SELECT seq FROM sqlite_sequence WHERE name = 'txn'");
}

}  // namespace

bool added_aside(sqlite3* db) {
  return sqlite3_get_clientdata(db, kAddedAsideName) != nullptr;
}

tl::expected<void, DbError> record_added(sqlite3* db, std::int64_t first, std::int64_t last) {
  // The text of the "added" trigger's insert; the time is read once for the statement.
  MARLOW_ASSIGN_OR_RETURN(
      const auto added,
      run(db,
          "INSERT INTO txn_history(txn_id, at, field, before, after, who) SELECT id, (SELECT "
          "datetime('now','localtime')), 'added', NULL, NULL, coalesce((SELECT who FROM "
          "history_actor WHERE k = 1), 'import') FROM txn WHERE id BETWEEN ?1 AND ?2 ORDER BY id",
          first, last));
  if (added != last - first + 1)
    return tl::unexpected(DbError::invalid("A partner's line was not added."));
  return {};
}

AsideWriteCap::AsideWriteCap(sqlite3* db, int kib)
    : db_(db),
      before_(static_cast<const int*>(sqlite3_get_clientdata(db, kAsideCapName))),
      kib_(before_ != nullptr ? std::min(kib, *before_) : kib) {
  sqlite3_set_clientdata(db_, kAsideCapName, &kib_, nullptr);
}

AsideWriteCap::~AsideWriteCap() {
  sqlite3_set_clientdata(db_, kAsideCapName, const_cast<int*>(before_), nullptr);
}

tl::expected<void, DbError> with_bulk_indexes(
    sqlite3* db, std::size_t adding,
    const std::function<tl::expected<void, DbError>(bool aside)>& write, BulkWrite how) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, Transaction::join(db));
  // Rebuilding reads and sorts every line, held and new, once per index; writing a new line into
  // a large index costs a few times that per line. A 100,000-line statement takes a quarter
  // longer with the rebuild into 100,000 lines, over twice as long into a million; a write of
  // at least twice the lines the books hold is where the rebuild pays.
  std::vector<std::pair<std::string, std::string>> aside;
  std::optional<std::int64_t> held;
  // Counting stops past half of `adding`, so a small write into large books costs no count of
  // every line.
  const std::size_t half = adding / 2;
  if (adding > 0) {
    MARLOW_ASSIGN_OR_RETURN(
        held,
        query_i64(
            db,
            fmt::format("SELECT count(*) FROM (SELECT 1 FROM txn LIMIT {})", half + 1).c_str()));
  }
  std::vector<std::pair<std::string, std::string>> quiet;
  std::optional<std::int64_t> last_id;
  if (held && static_cast<std::size_t>(*held) <= half) {
    MARLOW_ASSIGN_OR_RETURN(aside, aside_indexes(db, how.unique_aside));
    std::erase_if(aside, [&](const auto& index) { return index.first == how.kept; });
    MARLOW_TRY(named_entries(db, "trigger", how.idle_triggers, quiet));
    if (!quiet.empty()) {
      MARLOW_ASSIGN_OR_RETURN(last_id, highest_line_id(db));
    }
    for (const auto& [name, sql] : quiet)
      MARLOW_TRY(exec(db, fmt::format("DROP TRIGGER \"{}\"", name).c_str()));
    // The names and texts are the store's own schema, read from the file itself.
    for (const auto& [name, sql] : aside)
      MARLOW_TRY(exec(db, fmt::format("DROP INDEX \"{}\"", name).c_str()));
  }
  if (!aside.empty() && !how.own_cache) {
    // What is left to write a line into at a random place is the unique indexes, about a sixth
    // of a KiB a line.
    Transaction::limit_cache(db, aside_write_kib(db, adding));
  }
  {
    const AddedAside marked(
        db, std::ranges::any_of(quiet, [](const auto& t) { return t.first == kAddedTrigger; }));
    MARLOW_TRY(write(!aside.empty()));
  }
  // The rebuild reads the lines in order and writes each index in order: the pages still cached
  // would only sit beside the engine's sort, which holds every line of the index at once whatever
  // the cache, since temporary files are kept in memory (never unencrypted on disk). A 20 MB
  // statement peaks 12 MB lower with 2 MiB than with 8, and one at the cap of lines 1 MB lower
  // again with 1 MiB, in the same time.
  if (!aside.empty() && !how.own_cache) Transaction::limit_cache(db, kRebuildKiB);
  for (const auto& [name, sql] : aside) MARLOW_TRY(exec(db, sql.c_str()));
  for (const auto& [name, sql] : quiet) MARLOW_TRY(exec(db, sql.c_str()));
  if (std::ranges::any_of(quiet, [](const auto& t) { return t.first == "txn_block_unkept_ins"; })) {
    // What the kept sums' trigger did per new line, once: the new ids follow the last one given,
    // and the blocks they fall in no longer hold.
    MARLOW_ASSIGN_OR_RETURN(const auto now_last, highest_line_id(db));
    if (now_last && now_last != last_id)
      MARLOW_TRY(
          run(db, "DELETE FROM account_block_kept WHERE block BETWEEN (?1 + 1) >> 10 AND ?2 >> 10",
              last_id.value_or(0), *now_last));
  }
  return tx.commit();
}

}  // namespace fin_db::detail

namespace fin_db {

tl::expected<void, DbError> with_bulk_indexes(
    Db& db, std::size_t adding, const std::function<tl::expected<void, DbError>()>& write) {
  return detail::with_bulk_indexes(detail::DbAccess::conn(db), adding,
                                   [&](bool) { return write(); });
}

tl::expected<void, DbError> with_partner_lines(
    Db& db, std::size_t adding, const std::function<tl::expected<void, DbError>()>& write) {
  sqlite3* conn = detail::DbAccess::conn(db);
  MARLOW_ASSIGN_OR_RETURN(const auto idle, detail::partner_idle_triggers(conn));
  return detail::with_bulk_indexes(conn, adding, [&](bool) { return write(); },
                                   {.idle_triggers = idle, .own_cache = true});
}

tl::expected<void, DbError> with_aside_write_cache(
    Db& db, int kib, const std::function<tl::expected<void, DbError>()>& write) {
  const detail::AsideWriteCap cap(detail::DbAccess::conn(db), kib);
  return write();
}

}  // namespace fin_db
