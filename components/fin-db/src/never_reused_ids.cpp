// never_reused_ids.cpp: gives line and split-part ids AUTOINCREMENT on stores whose tables were
// made without it (files from before it was in the first scripts, and plain files converted at
// start-up). A plain INTEGER PRIMARY KEY hands the highest id out again once its row is deleted,
// and a new line then inherits the old one's history and clashes with its Recently deleted entry.
//
// Each such table is rebuilt once, in one transaction, from its own stored definition with
// AUTOINCREMENT added; its indexes and triggers are made again from their stored text, and its
// sequence starts above every id the store still remembers. The schema version does not change.
#include "never_reused_ids.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fin_core/json.hpp"
#include "fin_core/text.hpp"

namespace fin_db::migrations {
namespace {

using detail::Statement;

// The tables whose ids must never come back, and where else the store remembers their ids. Only
// these texts reach SQL.
struct Kept {
  const char* table;
  const char* remembered;  // the highest id anywhere else, as one query
};
constexpr std::array<Kept, 2> kKept = {{
    {"txn",
     "SELECT max(m) FROM (SELECT max(id) AS m FROM txn_trash UNION ALL SELECT max(txn_id) FROM "
     "txn_history UNION ALL SELECT max(rid) FROM sync_outbox WHERE tbl = 'txn')"},
    {"split", nullptr},
}};

// The definition with AUTOINCREMENT after its first PRIMARY KEY, under the name `name`; none
// when the definition has it already or has no INTEGER PRIMARY KEY to give it to.
std::optional<std::string> with_autoincrement(const std::string& definition,
                                              const std::string& name) {
  const std::string upper = [&] {
    std::string s = definition;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
  }();
  if (upper.find("AUTOINCREMENT") != std::string::npos) return std::nullopt;
  constexpr std::string_view kKey = "INTEGER PRIMARY KEY";
  const auto key = upper.find(kKey);
  const auto open = upper.find('(');
  if (key == std::string::npos || open == std::string::npos || key < open) return std::nullopt;
  const auto after = key + kKey.size();
  return fmt::format("CREATE TABLE {} {} AUTOINCREMENT{}", name,
                     definition.substr(open, after - open), definition.substr(after));
}

// The split-part ids that Recently deleted keeps inside its snapshots: restoring puts a part
// back under its own id.
tl::expected<std::int64_t, DbError> highest_trashed_split(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, "SELECT splits_json FROM txn_trash"));
  std::int64_t highest = 0;
  MARLOW_TRY(st.each([&](const Statement& s) {
    const auto parts = fin_core::json::parse(s.text(0));
    if (!parts || !parts->is_array()) return;
    for (const auto& part : *parts) {
      const auto id = part.is_object() ? part.find("id") : part.end();
      if (id != part.end() && id->is_number_integer())
        highest = std::max(highest, id->get<std::int64_t>());
    }
  }));
  return highest;
}

tl::expected<std::vector<std::string>, DbError> texts(sqlite3* db, std::string_view sql,
                                                      std::string_view table) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  std::vector<std::string> out;
  MARLOW_TRY(st.bind(table).each([&](const Statement& s) { out.push_back(s.text(0)); }));
  return out;
}

tl::expected<void, DbError> rebuild(sqlite3* db, const Kept& kept, const std::string& definition) {
  const std::string table = kept.table;
  const std::string rebuilt = table + "_rebuilt";
  // The indexes and triggers go with the table; those SQLite makes itself have no text.
  MARLOW_ASSIGN_OR_RETURN(
      auto dependents,
      texts(db,
            "SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type IN ('index', 'trigger') "
            "AND sql IS NOT NULL ORDER BY type, name",
            table));

  MARLOW_ASSIGN_OR_RETURN(
      auto highest,
      detail::query_i64(db, fmt::format("SELECT coalesce(max(id), 0) FROM {}", table)));
  std::int64_t seq = highest.value_or(0);
  if (kept.remembered != nullptr) {
    MARLOW_ASSIGN_OR_RETURN(auto elsewhere, detail::query_i64(db, kept.remembered));
    seq = std::max(seq, elsewhere.value_or(0));
  } else {
    MARLOW_ASSIGN_OR_RETURN(auto trashed, highest_trashed_split(db));
    seq = std::max(seq, trashed);
  }

  const auto create = with_autoincrement(definition, rebuilt);
  if (!create) return {};
  const std::string steps[] = {
      *create,
      fmt::format("INSERT INTO {} SELECT * FROM {}", rebuilt, table),
      fmt::format("DROP TABLE {}", table),
      fmt::format("ALTER TABLE {} RENAME TO {}", rebuilt, table),
  };
  // The texts are the store's own schema, read from the file itself.
  for (const auto& step : steps)
    if (auto r = detail::exec(db, step.c_str()); !r) return r;
  for (const auto& again : dependents)
    if (auto r = detail::exec(db, again.c_str()); !r) return r;
  MARLOW_TRY(detail::run(db, "DELETE FROM sqlite_sequence WHERE name IN (?1, ?2)", table, rebuilt));
  MARLOW_TRY(detail::run(db, "INSERT INTO sqlite_sequence(name, seq) VALUES (?1, ?2)", table, seq));
  return {};
}

tl::expected<void, DbError> rebuild_all(sqlite3* db,
                                        const std::vector<std::pair<Kept, std::string>>& plain) {
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // Renaming rewrites only the table's own text; the other tables' references already name it.
  if (auto r = detail::exec(db, "PRAGMA legacy_alter_table = ON"); !r) return r;
  for (const auto& [kept, definition] : plain)
    if (auto r = rebuild(db, kept, definition); !r) return r;
  if (auto r = detail::exec(db, "PRAGMA legacy_alter_table = OFF"); !r) return r;
  MARLOW_ASSIGN_OR_RETURN(auto check, Statement::prepare(db, "PRAGMA foreign_key_check"));
  MARLOW_ASSIGN_OR_RETURN(auto broken, check.first([](const Statement&) { return true; }));
  if (broken.has_value())
    return tl::unexpected(DbError::invalid("the rebuilt tables break a foreign key"));
  return tx.commit();
}

}  // namespace

tl::expected<void, DbError> make_ids_never_reused(sqlite3* db) {
  std::vector<std::pair<Kept, std::string>> plain;
  for (const auto& kept : kKept) {
    MARLOW_ASSIGN_OR_RETURN(
        auto definition,
        detail::query_text(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1",
                           kept.table));
    if (!definition || !with_autoincrement(*definition, kept.table)) continue;
    plain.emplace_back(kept, *definition);
  }
  if (plain.empty()) return {};
  // Dropping a table with foreign keys on would delete its rows' children first; the switch
  // works only outside a transaction.
  if (auto r = detail::exec(db, "PRAGMA foreign_keys = OFF"); !r) return r;
  auto rebuilt = rebuild_all(db, plain);
  auto on = detail::exec(db, "PRAGMA foreign_keys = ON");
  if (!rebuilt) return rebuilt;
  return on;
}

}  // namespace fin_db::migrations
