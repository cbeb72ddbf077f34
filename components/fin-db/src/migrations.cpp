// migrations.cpp: the store's schema as 27 numbered scripts, and the driver that applies them.
//
// Script N brings a database from version N-1 to N. Scripts are never edited once released:
// a change of the schema is a new script.
//
// Line and split-part ids are AUTOINCREMENT so that an id is never handed out twice: a reused id
// would inherit the old line's history and clash with its entry in Recently deleted.
#include "migrations.hpp"
#include "never_reused_ids.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace fin_db::migrations {
namespace {

// Capture time of the outbox, in milliseconds since 1970-01-01 UTC.
#define FIN_DB_NOW_MS "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)"
// The outbox triggers fire only while household sync captures and is not applying.
#define FIN_DB_CAPTURING "(SELECT on_ = 1 AND applying = 0 FROM sync_state WHERE k = 1)"
#define FIN_DB_ACTOR_OR(word) "coalesce((SELECT who FROM history_actor WHERE k = 1), '" word "')"
#define FIN_DB_RANDOM_HEX32 "lower(hex(randomblob(16)))"

// The household id of a line, from its own columns: the bank-feed id, else the dedupe key with its
// leading local account id (or "manual") replaced by the account's household id, else random.
#define FIN_DB_TXN_GID                                                                      \
  "CASE WHEN external_id IS NOT NULL THEN 'x:' || external_id "                             \
  "WHEN instr(dedupe_key, '|') > 0 THEN 'd:' || (SELECT a.gid FROM account a WHERE a.id = " \
  "txn.account_id) || substr(dedupe_key, instr(dedupe_key, '|')) "                          \
  "ELSE 't:' || " FIN_DB_RANDOM_HEX32 " END"

// A column a trigger watches: its name in the change records, and in its table.
struct Watched {
  std::string_view field;
  std::string_view column;
};

// The recorded columns of txn, each with its history trigger.
constexpr std::array<Watched, 7> kHistoryColumns{{{"category", "category_id"},
                                                  {"hidden", "hidden"},
                                                  {"note", "note"},
                                                  {"tags", "tags"},
                                                  {"merchant", "merchant"},
                                                  {"side", "side"},
                                                  {"owner", "owner"}}};

// A table whose rows household sync carries: each row queued when added, column by column when
// changed, and by its household id when deleted.
struct CarriedTable {
  std::string_view table;
  std::span<const Watched> columns;
};

constexpr std::array<Watched, 10> kAccountColumns{{{"name", "name"},
                                                   {"kind", "kind"},
                                                   {"institution", "institution"},
                                                   {"last4", "last4"},
                                                   {"closed", "closed"},
                                                   {"opening_cents", "opening_cents"},
                                                   {"amounts_reversed", "amounts_reversed"},
                                                   {"side", "side"},
                                                   {"owner", "owner"},
                                                   {"visibility", "visibility"}}};
constexpr std::array<Watched, 17> kTxnColumns{{{"account", "account_id"},
                                               {"day", "day"},
                                               {"cents", "cents"},
                                               {"payee", "payee"},
                                               {"memo", "memo"},
                                               {"category", "category_id"},
                                               {"stream", "stream"},
                                               {"pending", "pending"},
                                               {"note", "note"},
                                               {"tags", "tags"},
                                               {"side", "side"},
                                               {"owner", "owner"},
                                               {"side_by", "side_by"},
                                               {"merchant", "merchant"},
                                               {"hidden", "hidden"},
                                               {"private", "private"},
                                               {"external_id", "external_id"}}};
constexpr std::array<Watched, 5> kDocumentColumns{{{"name", "name"},
                                                   {"kind", "kind"},
                                                   {"year", "year"},
                                                   {"added", "added"},
                                                   {"fields", "fields"}}};
constexpr std::array<CarriedTable, 3> kCarriedTables{
    {{"account", kAccountColumns}, {"txn", kTxnColumns}, {"document", kDocumentColumns}}};

// A table whose rows travel as one field of the row they belong to. A split part's own gid is
// not watched, so the gid trigger's update does not queue every new part twice; a receipt link
// is watched whole.
struct CarriedPart {
  std::string_view name;  // of the triggers: sync_{name}_insert
  std::string_view table;
  std::string_view owner;     // the table of the row it belongs to
  std::string_view owner_id;  // its column holding that row's id
  std::string_view field;     // the owner's field it travels as
  std::string_view watched;   // the columns an update is watched on; empty: every one
};
constexpr std::array<CarriedPart, 2> kCarriedParts{{
    {"split", "split", "txn", "txn_id", "splits", "txn_id, category_id, cents, side, owner"},
    {"receipt", "receipt_link", "document", "document_id", "txn", ""},
}};

std::string history_trigger(const Watched& w) {
  return fmt::format(
      "CREATE TRIGGER txn_history_{0} AFTER UPDATE OF {1} ON txn WHEN OLD.{1} IS NOT NEW.{1}"
      " BEGIN INSERT INTO txn_history(txn_id, at, field, before, after, who) "
      "VALUES (NEW.id, datetime('now','localtime'), '{0}', OLD.{1}, NEW.{1}, {2}); END;\n",
      w.field, w.column, FIN_DB_ACTOR_OR("you"));
}

// A capture trigger queueing one outbox row; `also` adds to its condition.
std::string capture(std::string_view name, std::string_view event, std::string_view also,
                    std::string_view tbl, std::string_view rid, std::string_view gid,
                    std::string_view field, std::string_view del) {
  return fmt::format(
      "CREATE TRIGGER {} {} WHEN " FIN_DB_CAPTURING
      "{} BEGIN INSERT INTO sync_outbox(tbl, rid, gid, field, del, ms) VALUES ('{}', {}, {}, "
      "'{}', {}, " FIN_DB_NOW_MS "); END;\n",
      name, event, also, tbl, rid, gid, field, del);
}

std::string carried_rows(const CarriedTable& t) {
  std::string out =
      capture(fmt::format("sync_{}_ins", t.table), fmt::format("AFTER INSERT ON {}", t.table), "",
              t.table, "NEW.id", "NULL", "*", "0");
  std::string columns;
  std::string changed;
  for (const Watched& w : t.columns) {
    if (!columns.empty()) {
      columns += ", ";
      changed += " UNION ALL ";
    }
    columns += w.column;
    // One outbox row per changed column, in the order of the trigger's column list.
    changed += fmt::format("SELECT '{}', NEW.id, NEW.gid, '{}', 0, " FIN_DB_NOW_MS
                           " WHERE OLD.{} IS NOT NEW.{}",
                           t.table, w.field, w.column, w.column);
  }
  out += fmt::format("CREATE TRIGGER sync_{}_upd AFTER UPDATE OF {} ON {} WHEN " FIN_DB_CAPTURING
                     " BEGIN INSERT INTO sync_outbox(tbl, rid, gid, field, del, ms) {}; END;\n",
                     t.table, columns, t.table, changed);
  out += capture(fmt::format("sync_{}_del", t.table), fmt::format("AFTER DELETE ON {}", t.table),
                 "", t.table, "OLD.id", "OLD.gid", "", "1");
  return out;
}

std::string carried_part(const CarriedPart& p) {
  const std::string update = p.watched.empty()
                                 ? fmt::format("AFTER UPDATE ON {}", p.table)
                                 : fmt::format("AFTER UPDATE OF {} ON {}", p.watched, p.table);
  return capture(fmt::format("sync_{}_insert", p.name), fmt::format("AFTER INSERT ON {}", p.table),
                 "", p.owner, fmt::format("NEW.{}", p.owner_id), "NULL", p.field, "0") +
         capture(fmt::format("sync_{}_update", p.name), update, "", p.owner,
                 fmt::format("NEW.{}", p.owner_id), "NULL", p.field, "0") +
         capture(fmt::format("sync_{}_delete", p.name), fmt::format("AFTER DELETE ON {}", p.table),
                 "", p.owner, fmt::format("OLD.{}", p.owner_id), "NULL", p.field, "0");
}

// The setting's key is one that household sync carries.
std::string listed(std::string_view row) {
  return fmt::format(" AND EXISTS (SELECT 1 FROM sync_setting_key s WHERE s.key = {}.key)", row);
}

// The triggers that follow a script's fixed text.
std::string generated_part(int script) {
  std::string out;
  switch (script) {
    case 21:
      for (const Watched& w : kHistoryColumns) out += history_trigger(w);
      break;
    case 24:
      for (const CarriedTable& t : kCarriedTables) out += carried_rows(t);
      for (const CarriedPart& p : kCarriedParts) out += carried_part(p);
      break;
    case 26:
      out += capture("sync_setting_ins", "AFTER INSERT ON setting", listed("NEW"), "setting",
                     "NULL", "NEW.key", "*", "0");
      out += capture("sync_setting_upd", "AFTER UPDATE OF value ON setting",
                     listed("NEW") + " AND NEW.value IS NOT OLD.value", "setting", "NULL",
                     "NEW.key", "*", "0");
      out += capture("sync_setting_del", "AFTER DELETE ON setting", listed("OLD"), "setting",
                     "NULL", "OLD.key", "*", "0");
      break;
    default:
      break;
  }
  return out;
}

// clang-format off
constexpr std::array<const char*, latest> kScripts = {
    // 1: accounts, categories and lines.
    R"(
CREATE TABLE account (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('checking','savings','credit','investment','retirement','loan','property','other')),
  institution TEXT,
  last4 TEXT,
  closed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE category (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  parent INTEGER REFERENCES category(id),
  kind TEXT NOT NULL CHECK (kind IN ('income','expense','transfer'))
);
CREATE TABLE txn (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
  day TEXT NOT NULL,
  week_key TEXT NOT NULL,
  month_key TEXT NOT NULL,
  quarter_key TEXT NOT NULL,
  year_key TEXT NOT NULL,
  cents INTEGER NOT NULL,
  payee TEXT NOT NULL DEFAULT '',
  memo TEXT NOT NULL DEFAULT '',
  category_id INTEGER REFERENCES category(id),
  stream TEXT,
  dedupe_key TEXT UNIQUE
);
CREATE INDEX txn_day ON txn(day);
CREATE INDEX txn_week ON txn(week_key);
CREATE INDEX txn_month ON txn(month_key);
CREATE INDEX txn_quarter ON txn(quarter_key);
CREATE INDEX txn_year ON txn(year_key);
CREATE INDEX txn_account ON txn(account_id, day);
)",
    // 2
    R"(
CREATE TABLE person (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  birth_date TEXT NOT NULL,
  dependent INTEGER NOT NULL DEFAULT 0
);
)",
    // 3
    R"(
CREATE TABLE setting (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)",
    // 4
    R"(
ALTER TABLE account ADD COLUMN opening_cents INTEGER NOT NULL DEFAULT 0;
)",
    // 5
    R"(
CREATE TABLE document (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  year INTEGER,
  added TEXT NOT NULL,
  size INTEGER NOT NULL,
  fields TEXT NOT NULL DEFAULT '[]',
  body TEXT NOT NULL DEFAULT '',
  content BLOB NOT NULL
);
)",
    // 6: the bank feed.
    R"(
ALTER TABLE txn ADD COLUMN external_id TEXT;
ALTER TABLE txn ADD COLUMN pending INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX txn_external ON txn(external_id) WHERE external_id IS NOT NULL;
CREATE TABLE bank_account (
  bank_account_id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL,
  account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE
);
)",
    // 7
    R"(
ALTER TABLE txn ADD COLUMN note TEXT NOT NULL DEFAULT '';
ALTER TABLE txn ADD COLUMN tags TEXT NOT NULL DEFAULT '';
)",
    // 8
    R"(
CREATE TABLE split (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  txn_id INTEGER NOT NULL REFERENCES txn(id) ON DELETE CASCADE,
  category_id INTEGER NOT NULL REFERENCES category(id),
  cents INTEGER NOT NULL
);
CREATE INDEX split_txn ON split(txn_id);
)",
    // 9
    R"(
CREATE TABLE receipt_link (
  document_id INTEGER PRIMARY KEY REFERENCES document(id) ON DELETE CASCADE,
  txn_id INTEGER NOT NULL REFERENCES txn(id) ON DELETE CASCADE
);
CREATE INDEX receipt_link_txn ON receipt_link(txn_id);
)",
    // 10
    R"(
ALTER TABLE txn ADD COLUMN netted INTEGER NOT NULL DEFAULT 0;
)",
    // 11
    R"(
CREATE TABLE bank_reconciled (
  external_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE
);
)",
    // 12: import spans, seeded from the statement lines already there.
    R"(
CREATE TABLE import_span (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES account(id) ON DELETE CASCADE,
  first_day TEXT NOT NULL,
  last_day TEXT NOT NULL
);
CREATE INDEX import_span_account ON import_span(account_id);
INSERT INTO import_span(account_id, first_day, last_day)
  SELECT account_id, min(day), max(day) FROM txn WHERE external_id IS NULL GROUP BY account_id;
)",
    // 13
    R"(
ALTER TABLE account ADD COLUMN amounts_reversed INTEGER;
)",
    // 14
    R"(
ALTER TABLE txn ADD COLUMN refund INTEGER NOT NULL DEFAULT 0;
)",
    // 15: sides of the books.
    R"(
ALTER TABLE account ADD COLUMN side TEXT NOT NULL DEFAULT 'personal' CHECK (side IN ('personal','business'));
ALTER TABLE txn ADD COLUMN side TEXT CHECK (side IS NULL OR side IN ('personal','business'));
ALTER TABLE split ADD COLUMN side TEXT CHECK (side IS NULL OR side IN ('personal','business'));
)",
    // 16
    R"(
ALTER TABLE account ADD COLUMN owner TEXT;
ALTER TABLE txn ADD COLUMN owner TEXT;
ALTER TABLE split ADD COLUMN owner TEXT;
)",
    // 17
    R"(
ALTER TABLE txn ADD COLUMN side_by TEXT CHECK (side_by IS NULL OR side_by IN ('rule','refund'));
)",
    // 18
    R"(
ALTER TABLE txn ADD COLUMN absorbed_bank INTEGER NOT NULL DEFAULT 0;
)",
    // 19
    R"(
ALTER TABLE txn ADD COLUMN merchant TEXT;
ALTER TABLE txn ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;
)",
    // 20: Recently deleted, and the guard that keeps its lines from coming back by import.
    R"(
CREATE TABLE txn_trash (
  id INTEGER PRIMARY KEY,
  deleted_at TEXT NOT NULL,
  row_json TEXT NOT NULL,
  splits_json TEXT NOT NULL DEFAULT '[]',
  links_json TEXT NOT NULL DEFAULT '[]',
  dedupe_key TEXT,
  external_id TEXT
);
CREATE INDEX txn_trash_dedupe ON txn_trash(dedupe_key);
CREATE INDEX txn_trash_external ON txn_trash(external_id);
CREATE TRIGGER txn_trash_keeps_deleted BEFORE INSERT ON txn
WHEN (NEW.dedupe_key IS NOT NULL AND EXISTS (SELECT 1 FROM txn_trash WHERE dedupe_key = NEW.dedupe_key))
  OR (NEW.external_id IS NOT NULL AND EXISTS (SELECT 1 FROM txn_trash WHERE external_id = NEW.external_id))
BEGIN
  SELECT RAISE(IGNORE);
END;
)",
    // 21: change history and its actor.
    R"(
CREATE TABLE history_actor (
  k INTEGER PRIMARY KEY CHECK (k = 1),
  who TEXT NOT NULL
);
CREATE TABLE txn_history (
  id INTEGER PRIMARY KEY,
  txn_id INTEGER NOT NULL,
  at TEXT NOT NULL,
  field TEXT NOT NULL,
  before TEXT,
  after TEXT,
  who TEXT NOT NULL
);
CREATE INDEX txn_history_txn ON txn_history(txn_id, id);
CREATE TRIGGER txn_history_added AFTER INSERT ON txn
BEGIN
  INSERT INTO txn_history(txn_id, at, field, before, after, who)
  VALUES (NEW.id, datetime('now','localtime'), 'added', NULL, NULL, )" FIN_DB_ACTOR_OR("import") R"();
END;
)",  // then the history trigger of each recorded column
    // 22: household ids, backfilled before the unique indexes and the triggers exist; accounts
    // first, so that the 'd:' ids of lines can use them.
    R"(
ALTER TABLE account ADD COLUMN gid TEXT;
ALTER TABLE txn ADD COLUMN gid TEXT;
ALTER TABLE split ADD COLUMN gid TEXT;
ALTER TABLE document ADD COLUMN gid TEXT;
UPDATE account SET gid = 'a:' || )" FIN_DB_RANDOM_HEX32 R"(;
UPDATE txn SET gid = )" FIN_DB_TXN_GID R"(;
UPDATE split SET gid = 's:' || )" FIN_DB_RANDOM_HEX32 R"(;
UPDATE document SET gid = 'f:' || )" FIN_DB_RANDOM_HEX32 R"(;
CREATE UNIQUE INDEX account_gid ON account(gid);
CREATE UNIQUE INDEX txn_gid ON txn(gid);
CREATE UNIQUE INDEX split_gid ON split(gid);
CREATE UNIQUE INDEX document_gid ON document(gid);
CREATE TRIGGER account_gid_new AFTER INSERT ON account WHEN NEW.gid IS NULL
BEGIN
  UPDATE account SET gid = 'a:' || )" FIN_DB_RANDOM_HEX32 R"( WHERE id = NEW.id;
END;
CREATE TRIGGER txn_gid_new AFTER INSERT ON txn WHEN NEW.gid IS NULL
BEGIN
  UPDATE txn SET gid = )" FIN_DB_TXN_GID R"( WHERE id = NEW.id;
END;
CREATE TRIGGER split_gid_new AFTER INSERT ON split WHEN NEW.gid IS NULL
BEGIN
  UPDATE split SET gid = 's:' || )" FIN_DB_RANDOM_HEX32 R"( WHERE id = NEW.id;
END;
CREATE TRIGGER document_gid_new AFTER INSERT ON document WHEN NEW.gid IS NULL
BEGIN
  UPDATE document SET gid = 'f:' || )" FIN_DB_RANDOM_HEX32 R"( WHERE id = NEW.id;
END;
)",
    // 23
    R"(
ALTER TABLE account ADD COLUMN visibility TEXT NOT NULL DEFAULT 'shared' CHECK (visibility IN ('shared','balance','private'));
ALTER TABLE txn ADD COLUMN private INTEGER NOT NULL DEFAULT 0;
)",
    // 24: the change outbox and the capture triggers of rows.
    R"(
CREATE TABLE sync_state (
  k INTEGER PRIMARY KEY CHECK (k = 1),
  on_ INTEGER NOT NULL DEFAULT 0,
  applying INTEGER NOT NULL DEFAULT 0
);
INSERT INTO sync_state(k, on_, applying) VALUES (1, 0, 0);
CREATE TABLE sync_outbox (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  tbl TEXT NOT NULL,
  rid INTEGER,
  gid TEXT,
  field TEXT NOT NULL,
  del INTEGER NOT NULL DEFAULT 0,
  ms INTEGER NOT NULL
);
)",  // then the capture triggers of the carried tables and their parts
    // 25: what household sync remembers of its exchanges.
    R"(
CREATE TABLE sync_field (
  tbl TEXT NOT NULL,
  gid TEXT NOT NULL,
  field TEXT NOT NULL,
  at TEXT NOT NULL,
  value TEXT NOT NULL DEFAULT 'null',
  PRIMARY KEY (tbl, gid, field)
);
CREATE TABLE sync_tomb (
  tbl TEXT NOT NULL,
  gid TEXT NOT NULL,
  at TEXT NOT NULL,
  PRIMARY KEY (tbl, gid)
);
CREATE TABLE sync_conflict (
  id INTEGER PRIMARY KEY,
  tbl TEXT NOT NULL,
  gid TEXT NOT NULL,
  field TEXT NOT NULL,
  kept TEXT NOT NULL,
  lost TEXT NOT NULL,
  lost_at TEXT NOT NULL,
  at TEXT NOT NULL,
  settled INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sync_cursor (
  device TEXT PRIMARY KEY,
  seq INTEGER NOT NULL
);
)",
    // 26: the settings household sync carries, and their capture.
    R"(
CREATE TABLE sync_setting_key (
  key TEXT PRIMARY KEY
);
)",  // then the capture triggers of the carried settings
    // 27: rows created from a partner's change.
    R"(
CREATE TABLE sync_origin (
  tbl TEXT NOT NULL,
  gid TEXT NOT NULL,
  PRIMARY KEY (tbl, gid)
);
)",
};
// clang-format on

#undef FIN_DB_NOW_MS
#undef FIN_DB_CAPTURING
#undef FIN_DB_ACTOR_OR
#undef FIN_DB_RANDOM_HEX32
#undef FIN_DB_TXN_GID

}  // namespace

std::string script(int n) {
  return std::string(kScripts[static_cast<std::size_t>(n - 1)]) + generated_part(n);
}

tl::expected<int, DbError> version(sqlite3* db, const char* schema) {
  MARLOW_ASSIGN_OR_RETURN(auto v,
                          detail::query_i64(db, fmt::format("PRAGMA {}.user_version", schema)));
  if (!v) return tl::unexpected(detail::no_rows());
  return static_cast<int>(*v);
}

bool reads_as_latest(int v) {
  return v == latest || v == kIndexedLatest;
}

tl::expected<void, DbError> run_to(sqlite3* db, int target) {
  MARLOW_ASSIGN_OR_RETURN(auto current, version(db));
  int v = current;
  if (v == kIndexedLatest) {
    // The latest schema with the covering day index, which is now made at every opening: the
    // file is given back the version other copies of the program read.
    const std::string set_version = fmt::format("PRAGMA user_version = {}", latest);
    if (auto r = detail::exec(db, set_version.c_str()); !r) return r;
    v = latest;
  }
  if (v > latest) {
    return tl::unexpected(DbError::invalid(
        fmt::format("This data was saved by a newer version of Marlow (database version {}; this "
                    "copy reads up to {}). Update Marlow to open it.",
                    v, latest)));
  }
  for (int script = v < 0 ? 1 : v + 1; script <= target && script <= latest; ++script) {
    MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
    const std::string text = migrations::script(script);
    if (auto r = detail::exec(db, text.c_str()); !r) return r;
    const std::string set_version = fmt::format("PRAGMA user_version = {}", script);
    if (auto r = detail::exec(db, set_version.c_str()); !r) return r;
    if (auto r = tx.commit(); !r) return r;
  }
  return {};
}

// ---- Ledger query indexes ----
// Indexes the ledger's reads need beyond those of the numbered scripts: the balances, category
// look-ups by id, and the sparse per-line flags and fields, which would otherwise scan every
// line (the partial ones lead with the id so that they cover their reads). Made at every
// opening when missing, so stores already at the latest version get them too; they belong to
// no version and change no data.
constexpr const char* kLedgerIndexes = R"(
CREATE INDEX IF NOT EXISTS txn_account_cents ON txn(account_id, cents);
CREATE INDEX IF NOT EXISTS txn_category ON txn(category_id);
CREATE INDEX IF NOT EXISTS split_category ON split(category_id);
CREATE INDEX IF NOT EXISTS txn_hidden ON txn(id, hidden) WHERE hidden<>0;
CREATE INDEX IF NOT EXISTS txn_netted ON txn(id, netted) WHERE netted=1;
CREATE INDEX IF NOT EXISTS txn_refund ON txn(id, refund) WHERE refund=1;
CREATE INDEX IF NOT EXISTS txn_flagged ON txn(id, netted, refund) WHERE netted <> 0 OR refund <> 0;
CREATE INDEX IF NOT EXISTS txn_private ON txn(id, private) WHERE private = 1;
CREATE INDEX IF NOT EXISTS txn_own_side ON txn(id, side, side_by) WHERE side IS NOT NULL;
CREATE INDEX IF NOT EXISTS txn_own_owner ON txn(id, owner) WHERE owner IS NOT NULL;
CREATE INDEX IF NOT EXISTS txn_merchant ON txn(id, merchant) WHERE merchant IS NOT NULL;
CREATE INDEX IF NOT EXISTS txn_noted ON txn(id, note, tags) WHERE note <> '' OR tags <> '';
)";

// ---- Import and bank-feed look-up indexes ----
// Every imported row and feed line looks for a hand-entered line of its account and amount; only
// those lines are indexed, so the look-up stays as fast however many lines the books hold. The
// reconciliation after an import starts from the account's feed lines, likewise indexed alone.
constexpr const char* kArrivalIndexes = R"(
CREATE INDEX IF NOT EXISTS txn_manual ON txn(account_id, cents, day) WHERE dedupe_key LIKE 'manual|%';
CREATE INDEX IF NOT EXISTS txn_bank ON txn(account_id, day) WHERE external_id IS NOT NULL;
)";
// ---- End of import and bank-feed look-up indexes ----

// ---- Day-range index ----
// A second day index that carries what the range reads of whole months and years need (the plan
// grid's totals, the repeating-payment search), so they read no line's own page. The narrow one
// stays for the reads of whole lines, which would otherwise walk the wide one.
constexpr const char* kDayRangeIndexes = R"(
CREATE INDEX IF NOT EXISTS txn_day_lines ON txn(day, id, month_key, cents, category_id, account_id, side, netted, refund, hidden, payee);
)";
// ---- End of day-range index ----

// ---- Former category names ----
// History keeps category ids; the name a category gave up (renamed, or merged away) is kept with
// the newest history entry written while it held it, so each entry reads the names of its time.
constexpr const char* kFormerNames = R"(
CREATE TABLE IF NOT EXISTS category_former_name (
  category_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  until_entry INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS category_former_name_at ON category_former_name(category_id, until_entry);
)";
// ---- End of former category names ----

// ---- Kept account sums ----
// The account list's sums of lines, by block of 1,024 line ids, kept with the lines. A block's
// row in account_block_kept says that its sums in account_block_sum are those of its lines: any
// write that changes one of its lines' id, account or amount, adds a line to it or takes one away
// deletes the row in the same transaction, whoever writes, and a writer stores the block's sums
// again within its commit (balances.hpp).
// Both without row ids, so that storing them never moves the connection's last inserted row id.
constexpr const char* kKeptSums = R"(
CREATE TABLE IF NOT EXISTS account_block_sum (
  block INTEGER NOT NULL,
  account_id INTEGER NOT NULL,
  hi INTEGER NOT NULL,
  lo INTEGER NOT NULL,
  PRIMARY KEY (block, account_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS account_block_kept (block INTEGER PRIMARY KEY) WITHOUT ROWID;
)";

struct Trigger {
  std::string_view name;
  std::string_view sql;  // as the engine keeps it
};
// The line triggers that keep the marks true on every connection, whatever it sets:
//  - a line added, deleted, or changed in its id, account or amount, however the statement names
//    them: the engine fires an UPDATE OF trigger by the names in the SET clause, so the update
//    trigger also lists the id's other names ("rowid", "oid", "_rowid_"), and listing no column
//    would run it for every update of a line;
//  - a line a REPLACE takes away: the engine runs no delete trigger for it unless the connection
//    turned recursive_triggers on, which a person's own shell need not do, so the blocks of the
//    lines that hold the household id, key or feed id an insert or update brings are dropped
//    first. A REPLACE of the id itself keeps the block, which the insert or update trigger drops;
//  - an amount or account that is not a whole number, which no sum of cents could hold, refused.
constexpr std::array<Trigger, 7> kKeptSumTriggers = {{
    {"txn_block_unkept_ins",
     "CREATE TRIGGER txn_block_unkept_ins AFTER INSERT ON txn\n"
     "BEGIN DELETE FROM account_block_kept WHERE block = NEW.id >> 10; END"},
    {"txn_block_unkept_del",
     "CREATE TRIGGER txn_block_unkept_del AFTER DELETE ON txn\n"
     "BEGIN DELETE FROM account_block_kept WHERE block = OLD.id >> 10; END"},
    {"txn_block_unkept_upd",
     "CREATE TRIGGER txn_block_unkept_upd AFTER UPDATE OF id, rowid, oid, _rowid_, account_id, "
     "cents ON txn\n"
     "WHEN OLD.id IS NOT NEW.id OR OLD.account_id IS NOT NEW.account_id OR OLD.cents IS NOT "
     "NEW.cents\n"
     "BEGIN DELETE FROM account_block_kept WHERE block IN (OLD.id >> 10, NEW.id >> 10); END"},
    {"txn_block_unkept_replaced",
     "CREATE TRIGGER txn_block_unkept_replaced BEFORE INSERT ON txn\n"
     "WHEN EXISTS (SELECT 1 FROM txn WHERE gid = NEW.gid) OR EXISTS (SELECT 1 FROM txn WHERE "
     "dedupe_key = NEW.dedupe_key) OR EXISTS (SELECT 1 FROM txn WHERE external_id = "
     "NEW.external_id)\n"
     "BEGIN DELETE FROM account_block_kept WHERE block IN (SELECT id >> 10 FROM txn WHERE gid = "
     "NEW.gid UNION ALL SELECT id >> 10 FROM txn WHERE dedupe_key = NEW.dedupe_key UNION ALL "
     "SELECT id >> 10 FROM txn WHERE external_id = NEW.external_id); END"},
    {"txn_block_unkept_retaken",
     "CREATE TRIGGER txn_block_unkept_retaken BEFORE UPDATE OF gid, dedupe_key, external_id ON "
     "txn\n"
     "WHEN (NEW.gid IS NOT OLD.gid AND EXISTS (SELECT 1 FROM txn WHERE gid = NEW.gid)) OR "
     "(NEW.dedupe_key IS NOT OLD.dedupe_key AND EXISTS (SELECT 1 FROM txn WHERE dedupe_key = "
     "NEW.dedupe_key)) OR (NEW.external_id IS NOT OLD.external_id AND EXISTS (SELECT 1 FROM txn "
     "WHERE external_id = NEW.external_id))\n"
     "BEGIN DELETE FROM account_block_kept WHERE block IN (SELECT id >> 10 FROM txn WHERE gid = "
     "NEW.gid AND id <> OLD.id UNION ALL SELECT id >> 10 FROM txn WHERE dedupe_key = "
     "NEW.dedupe_key AND id <> OLD.id UNION ALL SELECT id >> 10 FROM txn WHERE external_id = "
     "NEW.external_id AND id <> OLD.id); END"},
    {"txn_whole_amount_ins",
     "CREATE TRIGGER txn_whole_amount_ins BEFORE INSERT ON txn\n"
     "WHEN typeof(NEW.cents) <> 'integer' OR typeof(NEW.account_id) <> 'integer'\n"
     "BEGIN SELECT RAISE(ABORT, 'A line''s amount and account must be whole numbers.'); END"},
    {"txn_whole_amount_upd",
     "CREATE TRIGGER txn_whole_amount_upd BEFORE UPDATE OF cents, account_id ON txn\n"
     "WHEN typeof(NEW.cents) <> 'integer' OR typeof(NEW.account_id) <> 'integer'\n"
     "BEGIN SELECT RAISE(ABORT, 'A line''s amount and account must be whole numbers.'); END"},
}};
// What books of earlier builds kept: one mark for all blocks with its triggers.
constexpr const char* kFormerKeptSums = R"(
DROP TRIGGER IF EXISTS txn_sums_stale_ins;
DROP TRIGGER IF EXISTS txn_sums_stale_del;
DROP TRIGGER IF EXISTS txn_sums_stale_upd;
DROP TABLE IF EXISTS account_block_sum_true;
)";
// ---- End of kept account sums ----

// ---- Receipt look-up index ----
// Receipt matching asks for the lines of one amount, or of a narrow band of amounts, near a day.
constexpr const char* kReceiptIndexes = R"(
CREATE INDEX IF NOT EXISTS txn_cents_day ON txn(cents, day);
)";
// ---- End of receipt look-up index ----

// ---- Household sync's waiting list ----
// The partner's rows the apply could not create yet, each with what it waits for (sync_apply.hpp),
// so that an apply tries again what can have changed rather than every recorded row. Books whose
// bookkeeping came before the list get every recorded row missing here, to be tried once and
// kept or let go by the next apply.
constexpr const char* kSyncWaiting = R"(
CREATE TABLE sync_waiting (
  tbl TEXT NOT NULL,
  gid TEXT NOT NULL,
  waits_for TEXT,
  counted INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (tbl, gid)
) WITHOUT ROWID;
CREATE INDEX sync_waiting_for ON sync_waiting(waits_for, tbl, gid) WHERE waits_for IS NOT NULL;
INSERT INTO sync_waiting(tbl, gid, waits_for)
SELECT DISTINCT 'account', gid, '' FROM sync_field f WHERE tbl = 'account'
AND NOT EXISTS (SELECT 1 FROM account r WHERE r.gid = f.gid);
INSERT INTO sync_waiting(tbl, gid, waits_for)
SELECT DISTINCT 'txn', gid, '' FROM sync_field f WHERE tbl = 'txn'
AND NOT EXISTS (SELECT 1 FROM txn r WHERE r.gid = f.gid);
INSERT INTO sync_waiting(tbl, gid, waits_for)
SELECT DISTINCT 'document', gid, '' FROM sync_field f WHERE tbl = 'document'
AND NOT EXISTS (SELECT 1 FROM document r WHERE r.gid = f.gid);
)";
// ---- End of household sync's waiting list ----

// ---- Indexes no read uses ----
// Script 1 indexed the four period keys. Every read of a period finds its lines by their days
// through txn_day, so these indexes only cost each new line four more index writes; they are
// dropped at every opening (the script stays as released).
constexpr const char* kUnusedIndexes = R"(
DROP INDEX IF EXISTS txn_week;
DROP INDEX IF EXISTS txn_month;
DROP INDEX IF EXISTS txn_quarter;
DROP INDEX IF EXISTS txn_year;
)";

// ---- Lines gone for good ----
// The ids of lines deleted other than into the trash, and of trash entries deleted (restored or
// purged), since the history was last purged: the only lines whose history can have outlived
// them, so that the purge looks at these rather than at every entry. A line that came back is
// looked at and kept. Books from before list every line their history outlived, once, when the
// list comes.
constexpr const char* kLinesGone = R"(
CREATE TABLE txn_gone (id INTEGER PRIMARY KEY);
INSERT INTO txn_gone(id) SELECT DISTINCT h.txn_id FROM txn_history h
  WHERE NOT EXISTS (SELECT 1 FROM txn WHERE txn.id = h.txn_id)
    AND NOT EXISTS (SELECT 1 FROM txn_trash WHERE txn_trash.id = h.txn_id);
)";
constexpr const char* kLinesGoneTriggers = R"(
CREATE TRIGGER IF NOT EXISTS txn_gone_from_ledger AFTER DELETE ON txn
  WHEN NOT EXISTS (SELECT 1 FROM txn_trash WHERE id = OLD.id)
BEGIN INSERT OR IGNORE INTO txn_gone(id) VALUES (OLD.id); END;
CREATE TRIGGER IF NOT EXISTS txn_gone_from_trash AFTER DELETE ON txn_trash
BEGIN INSERT OR IGNORE INTO txn_gone(id) VALUES (OLD.id); END;
)";
// ---- End of lines gone for good ----

namespace {

tl::expected<bool, DbError> has_table(sqlite3* db, std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(
      const auto count,
      detail::query_i64(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                        name));
  return count.value_or(0) != 0;
}

tl::expected<void, DbError> list_lines_gone(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(const bool listed, has_table(db, "txn_gone"));
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  if (!listed) {
    if (auto r = detail::exec(db, kLinesGone); !r) return r;
  }
  if (auto r = detail::exec(db, kLinesGoneTriggers); !r) return r;
  return tx.commit();
}

tl::expected<void, DbError> make_sync_waiting(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(const bool made, has_table(db, "sync_waiting"));
  if (made) return {};
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  if (auto r = detail::exec(db, kSyncWaiting); !r) return r;
  return tx.commit();
}

// Makes the kept sums' triggers those above. Where one is missing or reads otherwise (books of an
// earlier build, whose triggers let some writes past, or a trigger another program dropped or
// changed), lines may have been written past it since any block was kept: no mark is trusted, and
// the next writer adds the lines up again. All in one transaction, so no write meets the marks
// without the triggers.
tl::expected<void, DbError> keep_sums_triggers(sqlite3* db) {
  std::string mend;
  for (const Trigger& t : kKeptSumTriggers) {
    MARLOW_ASSIGN_OR_RETURN(
        const auto sql,
        detail::query_text(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1",
                           t.name));
    if (sql && *sql == t.sql) continue;
    mend += fmt::format("DROP TRIGGER IF EXISTS {};\n{};\n", t.name, t.sql);
  }
  MARLOW_ASSIGN_OR_RETURN(
      const auto former,
      detail::query_i64(db,
                        "SELECT count(*) FROM sqlite_master WHERE name IN "
                        "('account_block_sum_true', 'txn_sums_stale_ins', 'txn_sums_stale_del', "
                        "'txn_sums_stale_upd')"));
  if (mend.empty() && former.value_or(0) == 0) return {};
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  if (auto r = detail::exec(db, kFormerKeptSums); !r) return r;
  if (auto r = detail::exec(db, mend.c_str()); !r) return r;
  if (auto r = detail::exec(db, "DELETE FROM account_block_kept"); !r) return r;
  return tx.commit();
}

}  // namespace

tl::expected<void, DbError> run(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(const int before, version(db));
  if (auto r = run_to(db, latest); !r) return r;
  if (auto r = detail::exec(db, kUnusedIndexes); !r) return r;
  if (auto r = make_ids_never_reused(db); !r) return r;
  if (auto r = detail::exec(db, kArrivalIndexes); !r) return r;
  if (auto r = detail::exec(db, kReceiptIndexes); !r) return r;
  if (auto r = detail::exec(db, kDayRangeIndexes); !r) return r;
  if (auto r = detail::exec(db, kFormerNames); !r) return r;
  if (auto r = detail::exec(db, kKeptSums); !r) return r;
  if (auto r = keep_sums_triggers(db); !r) return r;
  if (auto r = list_lines_gone(db); !r) return r;
  if (auto r = make_sync_waiting(db); !r) return r;
  // A script may rewrite lines past the triggers (a table rebuilt): the kept sums are not trusted.
  if (before != latest) {
    if (auto r = detail::exec(db, "DELETE FROM account_block_kept"); !r) return r;
  }
  return detail::exec(db, kLedgerIndexes);
}
// ---- End of ledger query indexes ----

}  // namespace fin_db::migrations
