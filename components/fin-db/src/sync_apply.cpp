// sync_apply.cpp: the incoming side of household sync and its bookkeeping. Partner changes are
// written here while the applying flag keeps them out of the outbox; the field stamps,
// tombstones, conflicts and partner cursors are stored and handed back unchanged.
#include "fin_db/sync_apply.hpp"
#include "fin_db/accounts.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "bulk_indexes.hpp"
#include "db_impl.hpp"
#include "fin_core/compute.hpp"
#include "fin_core/day.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_db/gids.hpp"
#include "sync_tables.hpp"

namespace fin_db {

using detail::Statement;
using sync_apply::FieldValues;
using sync_apply::Json;
using sync_apply::SqlValue;

namespace sync_apply {

std::optional<std::int64_t> integer(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::string:
      return fin_core::parse_i64(value.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<std::string> text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return std::nullopt;
    case Json::value_t::boolean:
      return std::string(value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::string:
      return value.get<std::string>();
    default:  // floats, arrays, objects, binary
      return fin_core::json::write(value);
  }
}

SqlValue sql_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return std::monostate{};
    case Json::value_t::boolean:
      return std::int64_t{value.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<double>(u);
      }
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    default:  // arrays, objects, binary
      return fin_core::json::write(value);
  }
}

}  // namespace sync_apply

namespace {

constexpr std::string_view kManual = "manual";

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The de-duplication key of a partner's line on this computer, derived from its gid.
//   "d:" + account gid + tail: the tail is the key after its first "|". A statement key begins
//   with the local account id; a hand-entered key ("manual|<ns>|<seq>") begins with "manual",
//   which the gid drops too. The tail tells them apart: a manual tail is exactly "|digits|digits",
//   a statement tail begins with a day and has four bars at least.
//   "x:" + external id: the bank key "bank|" + external id; the bank item is not in the gid.
std::optional<std::string> partner_dedupe_key(std::string_view gid, std::int64_t account) {
  if (gid.size() < 2) return std::nullopt;
  const std::string_view rest = gid.substr(2);
  if (gid.starts_with("x:")) return fmt::format("bank|{}", rest);
  if (!gid.starts_with("d:")) return std::nullopt;
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string_view tail = rest.substr(bar);
  const auto second = tail.find('|', 1);
  if (second != std::string_view::npos && is_digits(tail.substr(1, second - 1)) &&
      is_digits(tail.substr(second + 1))) {
    return fmt::format("{}{}", kManual, tail);
  }
  return fmt::format("{}{}", account, tail);
}

const Json* field_of(const FieldValues& fields, std::string_view name) {
  const auto it = fields.find(name);
  return it == fields.end() ? nullptr : &it->second;
}

// A member of a JSON object. REQUIRES: `object.is_object()`.
const Json* field_of(const Json& object, std::string_view name) {
  const auto it = object.find(std::string(name));
  return it == object.end() ? nullptr : &*it;
}

template <class Fields>
std::optional<std::string> text_of(const Fields& fields, std::string_view name) {
  const Json* v = field_of(fields, name);
  return v != nullptr ? sync_apply::text(*v) : std::nullopt;
}

tl::expected<void, DbError> done(const tl::expected<std::int64_t, DbError>& r) {
  if (!r) return tl::unexpected(r.error());
  return {};
}

tl::expected<bool, DbError> row_exists(sqlite3* db, const detail::SyncTable& table,
                                       std::int64_t id) {
  MARLOW_ASSIGN_OR_RETURN(
      auto found,
      detail::query_i64(db, fmt::format("SELECT 1 FROM {} WHERE id = ?1", table.name), id));
  return found.has_value();
}

Json parsed_or_null(std::string_view stored) {
  auto parsed = fin_core::json::parse(stored);
  return parsed ? std::move(*parsed) : Json();
}

// A row recorded whole as it arrived is one record under this field name. Its value is
// [head, tail, {field: [middle, value]}]: each field's stamp text is head + middle + tail, the
// head and tail being what all the row's stamp texts begin and end with (stamps issued together
// share most of their text). When the middles are the numbers from `first` up, one a field in
// the fields' order, as the stamps of a row sent whole are, it is [head, tail, first,
// {field: value}] instead. A record of one field of the same row takes the place of that
// field's entry. Settings are never recorded whole: their paths are open.
constexpr std::string_view kWholeRow = "*";

bool whole_row(std::string_view table, std::string_view field) {
  return field == kWholeRow && table != "setting";
}

struct Stamped {
  std::string at;
  Json value;
};
using RowRecords = std::map<std::string, Stamped, std::less<>>;

// The text of a whole-row record of `fields`.
std::string whole_row_text(const std::vector<sync_apply::FieldStamp>& fields) {
  std::string_view head = fields.front().at;
  std::string_view tail = head;
  for (const auto& f : fields) {
    std::size_t n = 0;
    while (n < head.size() && n < f.at.size() && head[n] == f.at[n]) ++n;
    head = head.substr(0, n);
    n = 0;
    while (n < tail.size() && n < f.at.size() &&
           tail[tail.size() - 1 - n] == f.at[f.at.size() - 1 - n])
      ++n;
    tail = tail.substr(tail.size() - n);
  }
  // The head and the tail of one text must not overlap.
  std::size_t shortest = head.size() + tail.size();
  for (const auto& f : fields) shortest = std::min(shortest, f.at.size());
  if (head.size() + tail.size() > shortest)
    tail = tail.substr(head.size() + tail.size() - shortest);
  const auto middle = [&](const sync_apply::FieldStamp& f) {
    return f.at.substr(head.size(), f.at.size() - head.size() - tail.size());
  };
  // The numbers' form holds when the fields go in the order a reader lists them, each middle
  // the number after the one before, written as a number is.
  const std::string_view front = middle(fields.front());
  std::uint64_t first = 0;
  bool numbered =
      !front.empty() && front.size() < 19 && (front.size() == 1 || front.front() != '0') &&
      std::all_of(front.begin(), front.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numbered) first = std::stoull(std::string(front));
  for (std::size_t i = 1; numbered && i < fields.size(); ++i)
    numbered =
        fields[i - 1].field < fields[i].field && middle(fields[i]) == std::to_string(first + i);
  std::string text;
  std::size_t size = 16 + head.size() + tail.size();
  for (const auto& f : fields) size += f.field.size() + f.at.size() + 16;
  text.reserve(size);
  text += '[';
  fin_core::json::append_text(text, head);
  text += ',';
  fin_core::json::append_text(text, tail);
  text += ',';
  if (numbered) text += std::to_string(first) + ',';
  text += '{';
  for (const auto& f : fields) {
    if (text.back() != '{') text += ',';
    fin_core::json::append_text(text, f.field);
    text += ':';
    if (!numbered) {
      text += '[';
      fin_core::json::append_text(text, middle(f));
      text += ',';
    }
    fin_core::json::append(text, *f.value);
    if (!numbered) text += ']';
  }
  return text + "}]";
}

// Adds the entries of a whole-row record to `out`; fields `out` holds already are kept. An entry
// that does not read is left out.
void add_whole_row(std::string_view stored, RowRecords& out) {
  auto parsed = fin_core::json::parse(stored);
  if (!parsed || !parsed->is_array() || parsed->size() < 3 || parsed->size() > 4 ||
      !(*parsed)[0].is_string() || !(*parsed)[1].is_string() || !parsed->back().is_object())
    return;
  const bool numbered = parsed->size() == 4;
  if (numbered && !(*parsed)[2].is_number_unsigned()) return;
  const auto& head = (*parsed)[0].get_ref<const std::string&>();
  const auto& tail = (*parsed)[1].get_ref<const std::string&>();
  std::uint64_t next = numbered ? (*parsed)[2].get<std::uint64_t>() : 0;
  for (auto& [field, entry] : parsed->back().items()) {
    if (numbered) {
      if (!out.contains(field))
        out.emplace(field, Stamped{head + std::to_string(next) + tail, std::move(entry)});
      ++next;
      continue;
    }
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) continue;
    if (out.contains(field)) continue;
    out.emplace(field,
                Stamped{head + entry[0].get_ref<const std::string&>() + tail, std::move(entry[1])});
  }
}

// Every recorded field of the row, the one-field records over the whole-row one.
tl::expected<RowRecords, DbError> row_records(sqlite3* db, std::string_view table,
                                              std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(db,
                                             "SELECT field, at, value FROM sync_field WHERE "
                                             "tbl = ?1 AND gid = ?2"));
  RowRecords out;
  // A one-field record replaces a whole-row entry; a whole-row entry only adds what is missing.
  MARLOW_TRY(st.bind(table, gid).each([&](const Statement& s) {
    const std::string_view field = s.text_view(0);
    if (whole_row(table, field))
      add_whole_row(s.text_view(2), out);
    else
      out.insert_or_assign(std::string(field), Stamped{s.text(1), parsed_or_null(s.text_view(2))});
  }));
  return out;
}

// Replaces all split parts of a line by a partner's list, all or nothing.
tl::expected<void, DbError> replace_splits(Db& store, sqlite3* db, std::int64_t txn_id,
                                           const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(auto exists, row_exists(db, *detail::sync_table("txn"), txn_id));
  if (!exists) return {};
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  MARLOW_TRY(detail::run(db, "DELETE FROM split WHERE txn_id = ?1", txn_id));
  if (value.is_array()) {
    MARLOW_ASSIGN_OR_RETURN(
        auto insert,
        Statement::prepare(
            db,
            "INSERT INTO split(txn_id, category_id, cents, side, owner) VALUES (?1,?2,?3,?4,?5)"));
    for (const Json& part : value) {
      if (!part.is_object()) continue;
      // A part must name its category; a blank name is no name.
      const std::string name = fin_core::text::trim(text_of(part, "category").value_or(""));
      if (name.empty()) continue;
      MARLOW_ASSIGN_OR_RETURN(auto category, fin_db::accounts::category_id(store, name));
      const Json* cents = field_of(part, "cents");
      MARLOW_TRY(
          insert
              .bind(txn_id, category,
                    (cents != nullptr ? sync_apply::integer(*cents) : std::nullopt).value_or(0),
                    text_of(part, "side"), text_of(part, "owner"))
              .run());
    }
  }
  return tx.commit();
}

}  // namespace

// ---- Seeding the outbox ----

tl::expected<std::uint64_t, DbError> sync_apply::sync_seed_outbox(Db& store) {
  sqlite3* db = detail::DbAccess::conn(store);
  std::uint64_t added = 0;
  for (const std::string_view table : {"account", "txn", "document"}) {
    MARLOW_ASSIGN_OR_RETURN(
        auto n,
        detail::run(db,
                    fmt::format("INSERT INTO sync_outbox(tbl, rid, field, ms)\n"
                                "SELECT ?1, id, '*', CAST((julianday('now') - 2440587.5) * "
                                "86400000 AS INTEGER) FROM {}\n"
                                "WHERE gid NOT IN (SELECT gid FROM sync_field WHERE tbl = ?1)",
                                table),
                    table));
    added += static_cast<std::uint64_t>(n);
  }
  MARLOW_ASSIGN_OR_RETURN(
      auto n, detail::run(db,
                          "INSERT INTO sync_outbox(tbl, gid, field, ms)\n"
                          "SELECT 'setting', key, '*', CAST((julianday('now') - 2440587.5) * "
                          "86400000 AS INTEGER) FROM setting\n"
                          "WHERE key IN (SELECT key FROM sync_setting_key)\n"
                          "AND key NOT IN (SELECT gid FROM sync_field WHERE tbl = 'setting')"));
  return added + static_cast<std::uint64_t>(n);
}

namespace {

// Fields that are more than a value in their own column.
bool special_field(std::string_view table, std::string_view field) {
  if (table == "txn")
    return field == "day" || field == "account" || field == "category" || field == "splits";
  return table == "document" && field == "txn";
}

// Texts are not copied: every caller runs the statement while `value` lives, and a statement
// is released with its bindings cleared.
void bind_value(sqlite3_stmt* st, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          sqlite3_bind_null(st, index);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          sqlite3_bind_int64(st, index, v);
        } else if constexpr (std::is_same_v<V, double>) {
          sqlite3_bind_double(st, index, v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          sqlite3_bind_text(st, index, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        } else {
          sqlite3_bind_blob(st, index, v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_STATIC);
        }
      },
      value);
}

}  // namespace

// ---- Applying partner changes ----

namespace {

using LineRow = sync_apply::NewLines::Row;

// The household id of the account a partner's line names.
std::optional<std::string> line_account_gid(const FieldValues& fields) {
  return text_of(fields, "account");
}

// The local id of the account of that household id, none when it is none held here.
tl::expected<std::optional<std::int64_t>, DbError> line_account(
    const Db& store, const std::optional<std::string>& account_gid) {
  if (!account_gid) return std::nullopt;
  return gids::id_of_gid(store, "account", *account_gid);
}

// The day and cents every line's row needs; none when either does not read.
struct LineKeys {
  fin_core::day::Day day;
  std::int64_t cents = 0;
};
std::optional<LineKeys> line_keys(const FieldValues& fields) {
  const auto day_text = text_of(fields, "day");
  const auto day = day_text ? fin_core::day::parse_day(*day_text) : std::nullopt;
  const Json* cents_value = field_of(fields, "cents");
  const auto cents = cents_value != nullptr ? sync_apply::integer(*cents_value) : std::nullopt;
  if (!day || !cents) return std::nullopt;
  return LineKeys{*day, *cents};
}

// The row of a partner's line in `account`. With `whole`, every plain column among the fields
// is in it.
LineRow line_row(std::string_view gid, const FieldValues& fields, std::int64_t account,
                 const LineKeys& line, bool whole) {
  auto keys = ledger::PeriodKeys::of(line.day);
  auto dedupe = partner_dedupe_key(gid, account);
  LineRow row{"account_id, day, week_key, month_key, quarter_key, year_key, cents, dedupe_key, gid",
              {}};  // the values in the columns' order
  row.values.reserve(9 + fields.size());
  row.values.emplace_back(account);
  row.values.emplace_back(fin_core::day::format_day(line.day));
  row.values.emplace_back(std::move(keys.week));
  row.values.emplace_back(std::move(keys.month));
  row.values.emplace_back(std::move(keys.quarter));
  row.values.emplace_back(std::move(keys.year));
  row.values.emplace_back(line.cents);
  row.values.push_back(dedupe ? SqlValue(std::move(*dedupe)) : SqlValue());
  row.values.emplace_back(std::string(gid));
  // The line's other plain columns go in with it, so it is written once.
  const detail::SyncTable* t = detail::sync_table("txn");
  for (const auto& [field, value] : fields) {
    if (!whole || !t->has(field) || field == "cents" || special_field("txn", field)) continue;
    row.columns += ", ";
    row.columns += field;
    row.values.push_back(sync_apply::sql_value(value));
  }
  return row;
}

// The same, none when its fields do not allow it yet (its account is not here, its day or cents
// do not read).
std::optional<LineRow> line_row(std::string_view gid, const FieldValues& fields,
                                std::optional<std::int64_t> account, bool whole) {
  if (!account) return std::nullopt;
  const auto line = line_keys(fields);
  if (!line) return std::nullopt;
  return line_row(gid, fields, *account, *line, whole);
}

// "INSERT INTO txn(columns) VALUES" with `rows` rows of `width` parameters each, numbered in
// order. Built by hand: this runs for every line of a first exchange.
std::string insert_lines(std::string_view columns, std::size_t width, std::size_t rows) {
  std::string sql = "INSERT INTO txn(";
  sql += columns;
  sql += ") VALUES ";
  std::size_t n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ",(";
    for (std::size_t i = 0; i < width; ++i) {
      if (i != 0) sql += ',';
      sql += '?';
      sql += std::to_string(++n);
    }
    sql += ')';
  }
  return sql;
}

// A new line's category and parts, which the insert does not hold; a blank name or an empty list
// would change nothing on a line that has neither yet.
const Json* category_to_write(const FieldValues& fields) {
  const Json* value = field_of(fields, "category");
  return value != nullptr && !fin_core::text::trim(sync_apply::text(*value).value_or("")).empty()
             ? value
             : nullptr;
}
const Json* splits_to_write(const FieldValues& fields) {
  const Json* value = field_of(fields, "splits");
  return value != nullptr && value->is_array() && !value->empty() ? value : nullptr;
}

}  // namespace

tl::expected<std::optional<std::int64_t>, DbError> sync_apply::sync_create(
    Db& store, std::string_view table, std::string_view gid, const FieldValues& fields,
    bool whole) {
  sqlite3* db = detail::DbAccess::conn(store);
  tl::expected<std::int64_t, DbError> inserted = 0;
  if (table == "txn") {
    MARLOW_ASSIGN_OR_RETURN(const auto account, line_account(store, line_account_gid(fields)));
    const auto row = line_row(gid, fields, account, whole);
    if (!row) return std::nullopt;
    MARLOW_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(db, insert_lines(row->columns, row->values.size(), 1)));
    for (std::size_t i = 0; i < row->values.size(); ++i)
      bind_value(st.get(), static_cast<int>(i + 1), row->values[i]);
    inserted = st.run();
  } else if (table == "account") {
    inserted = detail::run(db, "INSERT INTO account(name, kind, gid) VALUES (?1, ?2, ?3)",
                           text_of(fields, "name").value_or("Shared account"),
                           text_of(fields, "kind").value_or("other"), gid);
  } else if (table == "document") {
    inserted = detail::run(db,
                           "INSERT INTO document(name, kind, added, size, content, gid) "
                           "VALUES (?1, ?2, ?3, 0, x'', ?4)",
                           text_of(fields, "name").value_or("Document"),
                           text_of(fields, "kind").value_or("Other"),
                           text_of(fields, "added").value_or(""), gid);
  } else {
    return tl::unexpected(detail::not_synced(table));
  }
  if (!inserted) return tl::unexpected(inserted.error());
  // The trash guard skips a line whose key belongs to a trashed line without an error; then no
  // row was added and the last inserted id names an older row.
  if (*inserted == 0) return std::nullopt;
  const std::int64_t id = sqlite3_last_insert_rowid(db);
  if (table == "txn" && detail::added_aside(db)) MARLOW_TRY(detail::record_added(db, id, id));
  MARLOW_TRY(
      detail::run(db, "INSERT OR IGNORE INTO sync_origin(tbl, gid) VALUES (?1, ?2)", table, gid));
  if (whole && table == "txn") {
    if (const Json* value = category_to_write(fields))
      MARLOW_TRY(sync_apply::sync_set(store, table, id, "category", *value));
    if (const Json* value = splits_to_write(fields))
      MARLOW_TRY(sync_apply::sync_set(store, table, id, "splits", *value));
  }
  return id;
}

// ---- New lines, several to a statement ----

struct sync_apply::NewLines::Pending {
  std::string gid;
  FieldValues fields;
  std::int64_t account = 0;
  LineKeys line;
};

sync_apply::NewLines::NewLines(Db& store) : store_(store) {}

sync_apply::NewLines::~NewLines() = default;

tl::expected<sync_apply::NewLines::Taken, DbError> sync_apply::NewLines::take(std::string_view gid,
                                                                              FieldValues& fields,
                                                                              Place* place) {
  if (category_to_write(fields) != nullptr || splits_to_write(fields) != nullptr) return Taken::no;
  if (!trash_empty_) {
    // The trash guard may refuse a line, which a statement of several would not tell apart.
    MARLOW_ASSIGN_OR_RETURN(const auto any, detail::query_i64(detail::DbAccess::conn(store_),
                                                              "SELECT 1 FROM txn_trash LIMIT 1"));
    trash_empty_ = !any.has_value();
  }
  if (!*trash_empty_) return Taken::no;
  // Lines come by the thousand for a few accounts.
  const auto account_gid = line_account_gid(fields);
  std::optional<std::int64_t> account;
  const auto known = std::find_if(accounts_.begin(), accounts_.end(),
                                  [&](const auto& a) { return a.first == account_gid; });
  if (known != accounts_.end()) {
    account = known->second;
  } else {
    MARLOW_ASSIGN_OR_RETURN(account, line_account(store_, account_gid));
    if (account) accounts_.emplace_back(*account_gid, *account);
  }
  const auto line = account ? line_keys(fields) : std::nullopt;
  if (!line) return Taken::refused;
  if (place != nullptr) *place = {*account, line->day, line->cents};
  pending_.push_back({std::string(gid), std::move(fields), *account, *line});
  return Taken::later;
}

tl::expected<void, DbError> sync_apply::NewLines::write() {
  sqlite3* db = detail::DbAccess::conn(store_);
  constexpr std::size_t kRowsAtOnce = 32;
  const bool history_aside = detail::added_aside(db);
  // The rows are made side by side (a first exchange brings a hundred thousand lines), each
  // line's fields freed as its row is made, on the pool while this thread inserts the rows
  // made before them.
  constexpr std::size_t kMadeTogether = 256;
  const std::size_t parts = (pending_.size() + kMadeTogether - 1) / kMadeTogether;
  std::vector<Row> rows(pending_.size());
  const auto made = std::make_unique<std::atomic<bool>[]>(parts);
  // What stopped the making, thrown here as it would have been; read once `failed` is set.
  std::exception_ptr unmade;
  std::atomic<bool> failed = false;
  const auto make = [&] {
    try {
      fin_core::compute::Pool::shared().for_each(parts, [&](std::size_t part) {
        const std::size_t end = std::min(pending_.size(), (part + 1) * kMadeTogether);
        for (std::size_t i = part * kMadeTogether; i < end; ++i) {
          Pending& p = pending_[i];
          rows[i] = line_row(p.gid, p.fields, p.account, p.line, true);
          fin_core::compute::release(p.fields);
        }
        made[part].store(true);
        made[part].notify_one();
      });
    } catch (...) {
      unmade = std::current_exception();
      failed.store(true);
      for (std::size_t part = 0; part < parts; ++part) {
        made[part].store(true);
        made[part].notify_one();
      }
    }
  };
  // A few lines are made here first: a thread costs more than they do.
  std::jthread maker;
  if (parts > 1) {
    try {
      maker = std::jthread(make);
    } catch (const std::system_error&) {
      // No thread to be had: all are made first, below.
    }
  }
  if (!maker.joinable()) make();
  const auto wait_made = [&](std::size_t row) {
    std::atomic<bool>& part = made[row / kMadeTogether];
    part.wait(false);
    if (failed.load()) {
      maker = {};  // joined, so that nothing is still being made
      std::rethrow_exception(unmade);
    }
  };
  for (std::size_t from = 0; from < rows.size();) {
    wait_made(from);
    // Lines of the same columns go in together, in the order taken.
    std::size_t to = from + 1;
    while (to < rows.size() && to - from < kRowsAtOnce) {
      wait_made(to);
      if (rows[to].columns != rows[from].columns) break;
      ++to;
    }
    const std::size_t width = rows[from].values.size();
    MARLOW_ASSIGN_OR_RETURN(
        auto lines, Statement::prepare(db, insert_lines(rows[from].columns, width, to - from)));
    int at = 0;
    for (std::size_t r = from; r < to; ++r)
      for (const SqlValue& v : rows[r].values) bind_value(lines.get(), ++at, v);
    MARLOW_ASSIGN_OR_RETURN(const auto added, lines.run());
    if (static_cast<std::size_t>(added) != to - from)
      return tl::unexpected(DbError::invalid("A partner's line was not added."));
    if (history_aside) {
      // One statement's lines have ids in a run, its last the last one given.
      const std::int64_t last = sqlite3_last_insert_rowid(db);
      MARLOW_TRY(detail::record_added(db, last - added + 1, last));
    }
    std::string sql = "INSERT OR IGNORE INTO sync_origin(tbl, gid) VALUES ";
    for (std::size_t r = from; r < to; ++r)
      sql += fmt::format("{}('txn', ?{})", r == from ? "" : ",", r - from + 1);
    MARLOW_ASSIGN_OR_RETURN(auto origins, Statement::prepare(db, sql));
    for (std::size_t r = from; r < to; ++r) {
      const std::string& gid = pending_[r].gid;
      sqlite3_bind_text(origins.get(), static_cast<int>(r - from + 1), gid.data(),
                        static_cast<int>(gid.size()), SQLITE_TRANSIENT);
    }
    MARLOW_TRY(origins.run());
    from = to;
  }
  // Freed side by side too, as they were made.
  fin_core::compute::Pool::shared().for_each_in_runs(rows.size(), kMadeTogether,
                                                     [&](std::size_t i) {
                                                       fin_core::compute::release(rows[i]);
                                                       fin_core::compute::release(pending_[i]);
                                                     });
  pending_.clear();
  accounts_.clear();
  return {};
}

tl::expected<void, DbError> sync_apply::sync_set_fields(
    Db& store, std::string_view table, std::int64_t id,
    const std::vector<std::pair<std::string, const Json*>>& fields) {
  const detail::SyncTable* t = detail::sync_table(table);
  if (t == nullptr) return tl::unexpected(detail::not_synced(table));
  std::string sql = fmt::format("UPDATE {} SET ", t->name);
  std::vector<SqlValue> values;
  for (const auto& [field, value] : fields) {
    if (!t->has(field)) return tl::unexpected(detail::not_synced(table, field));
    if (special_field(t->name, field)) continue;
    // The field names come from the fixed lists, never from the caller.
    sql += fmt::format("{}{} = ?{}", values.empty() ? "" : ", ", field, values.size() + 1);
    values.push_back(sync_apply::sql_value(*value));
  }
  if (!values.empty()) {
    sql += fmt::format(" WHERE id = ?{}", values.size() + 1);
    MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(detail::DbAccess::conn(store), sql));
    for (std::size_t i = 0; i < values.size(); ++i)
      bind_value(st.get(), static_cast<int>(i + 1), values[i]);
    sqlite3_bind_int64(st.get(), static_cast<int>(values.size() + 1), id);
    MARLOW_TRY(st.run());
  }
  for (const auto& [field, value] : fields)
    if (special_field(t->name, field)) MARLOW_TRY(sync_set(store, table, id, field, *value));
  return {};
}

tl::expected<void, DbError> sync_apply::sync_set(Db& store, std::string_view table, std::int64_t id,
                                                 std::string_view field, const Json& value) {
  const detail::SyncTable* t = detail::sync_table(table);
  if (t == nullptr || !t->has(field)) return tl::unexpected(detail::not_synced(table, field));
  sqlite3* db = detail::DbAccess::conn(store);

  if (t->name == "txn" && field == "day") {
    const auto day_text = sync_apply::text(value);
    const auto day = day_text ? fin_core::day::parse_day(*day_text) : std::nullopt;
    if (!day) return {};
    const auto keys = ledger::PeriodKeys::of(*day);
    return done(detail::run(db,
                            "UPDATE txn SET day=?1, week_key=?2, month_key=?3, quarter_key=?4, "
                            "year_key=?5 WHERE id=?6",
                            fin_core::day::format_day(*day), keys.week, keys.month, keys.quarter,
                            keys.year, id));
  }
  if (t->name == "txn" && field == "account") {
    const auto account_gid = sync_apply::text(value);
    if (!account_gid) return {};
    MARLOW_ASSIGN_OR_RETURN(auto account, gids::id_of_gid(store, "account", *account_gid));
    if (!account) return {};
    return done(detail::run(db, "UPDATE txn SET account_id = ?1 WHERE id = ?2", *account, id));
  }
  if (t->name == "txn" && field == "category") {
    // No category is created for a line that is not here.
    MARLOW_ASSIGN_OR_RETURN(auto exists, row_exists(db, *t, id));
    if (!exists) return {};
    const std::string name = fin_core::text::trim(sync_apply::text(value).value_or(""));
    std::optional<std::int64_t> category;
    if (!name.empty()) {
      MARLOW_ASSIGN_OR_RETURN(auto found, accounts::category_id(store, name));
      category = found;
    }
    return done(detail::run(db, "UPDATE txn SET category_id = ?1 WHERE id = ?2", category, id));
  }
  if (t->name == "txn" && field == "splits") return replace_splits(store, db, id, value);
  if (t->name == "document" && field == "txn") {
    const auto txn_gid = sync_apply::text(value);
    std::optional<std::int64_t> txn;
    if (txn_gid) {
      MARLOW_ASSIGN_OR_RETURN(auto found, gids::id_of_gid(store, "txn", *txn_gid));
      txn = found;
    }
    if (!txn) return done(detail::run(db, "DELETE FROM receipt_link WHERE document_id = ?1", id));
    // A document that is not here gets no link (its foreign key would refuse it).
    return detail::update_or_insert(db,
                                    "UPDATE receipt_link SET txn_id = ?2 WHERE document_id = ?1",
                                    "INSERT INTO receipt_link(document_id, txn_id) SELECT ?1, ?2 "
                                    "WHERE EXISTS (SELECT 1 FROM document WHERE id = ?1)",
                                    id, *txn);
  }
  // A plain column: the field names come from the fixed lists, never from the caller.
  return done(
      detail::run_with_value(db, fmt::format("UPDATE {} SET {} = ?1 WHERE id = ?2", t->name, field),
                             sync_apply::sql_value(value), id));
}

tl::expected<void, DbError> sync_apply::sync_delete(Db& store, std::string_view table,
                                                    std::int64_t id) {
  const detail::SyncTable* t = detail::sync_table(table);
  if (t == nullptr) return tl::unexpected(detail::not_synced(table));
  return done(detail::run(detail::DbAccess::conn(store),
                          fmt::format("DELETE FROM {} WHERE id = ?1", t->name), id));
}

tl::expected<void, DbError> sync_apply::sync_put_setting(Db& store, std::string_view key,
                                                         std::optional<std::string_view> value) {
  // Only the registered keys: a partner's file must never reach the "sync." settings, which
  // hold this computer's own sync state and the addresses of outside services.
  if (fin_core::text::ascii_lower(key.substr(0, 5)) == "sync.") {
    return tl::unexpected(DbError::invalid(fmt::format("{} is not synced", key)));
  }
  MARLOW_ASSIGN_OR_RETURN(auto listed,
                          detail::query_i64(detail::DbAccess::conn(store),
                                            "SELECT 1 FROM sync_setting_key WHERE key = ?1", key));
  if (!listed.has_value())
    return tl::unexpected(DbError::invalid(fmt::format("{} is not synced", key)));
  if (value) return store.set_setting(key, *value);
  return store.delete_setting(key);
}

tl::expected<std::optional<sync_apply::TxnPlace>, DbError> sync_apply::sync_txn_place(
    const Db& store, std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  "SELECT id, account_id, private FROM txn WHERE gid = ?1"));
  return st.bind(gid).first([](const Statement& s) {
    return sync_apply::TxnPlace{s.i64(0), ledger::AccountId{s.i64(1)}, s.i64(2) == 1};
  });
}

tl::expected<void, DbError> sync_apply::sync_reset(Db& store) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(auto tx, detail::Transaction::begin(db));
  // A delete of every row may skip the update hook: lines that were a partner's are no longer.
  detail::DbAccess::impl(store).line_log.everything();
  // Capture goes off first, so none of the deletions below reaches the outbox.
  if (auto r = detail::exec(
          db,
          "UPDATE sync_state SET on_ = 0, applying = 0 WHERE k = 1;\n"
          "DELETE FROM sync_outbox; DELETE FROM sync_field; DELETE FROM sync_tomb;\n"
          "DELETE FROM sync_conflict; DELETE FROM sync_cursor; DELETE FROM sync_origin;\n"
          "DELETE FROM sync_waiting; DELETE FROM setting WHERE key LIKE 'sync.%';");
      !r) {
    return r;
  }
  return tx.commit();
}

// ---- Bookkeeping ----

tl::expected<std::optional<std::string>, DbError> sync_apply::sync_field_at(
    const Db& store, std::string_view table, std::string_view gid, std::string_view field) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(
      auto at,
      detail::query_text(db, "SELECT at FROM sync_field WHERE tbl = ?1 AND gid = ?2 AND field = ?3",
                         table, gid, field));
  if (at || whole_row(table, field) || table == "setting") return at;
  MARLOW_ASSIGN_OR_RETURN(
      const auto whole,
      detail::query_text(db,
                         "SELECT value FROM sync_field WHERE tbl = ?1 AND gid = ?2 AND field = ?3",
                         table, gid, kWholeRow));
  if (!whole) return std::nullopt;
  RowRecords entries;
  add_whole_row(*whole, entries);
  const auto it = entries.find(field);
  if (it == entries.end()) return std::nullopt;
  return std::move(it->second.at);
}

tl::expected<void, DbError> sync_apply::set_sync_field(Db& store, std::string_view table,
                                                       std::string_view gid, std::string_view field,
                                                       std::string_view at, const Json& value) {
  return set_sync_fields(store, table, gid, {{field, at, &value}});
}

tl::expected<void, DbError> sync_apply::set_sync_fields(Db& store, std::string_view table,
                                                        std::string_view gid,
                                                        const std::vector<FieldStamp>& fields) {
  sqlite3* db = detail::DbAccess::conn(store);
  // Fields are recorded by the hundred thousand in one transaction for a first exchange.
  detail::Transaction::raise_cache(db);
  // Up to a whole line's fields in one statement; each row count's text is prepared once.
  constexpr std::size_t kRowsAtOnce = 24;
  static const std::vector<std::string> kInserts = [] {
    std::vector<std::string> out(kRowsAtOnce + 1);
    for (std::size_t rows = 1; rows <= kRowsAtOnce; ++rows) {
      std::string& sql = out[rows];
      sql = "INSERT INTO sync_field(tbl, gid, field, at, value) VALUES ";
      for (std::size_t i = 0; i < rows; ++i)
        sql += fmt::format("{}(?1,?2,?{},?{},?{})", i == 0 ? "" : ",", 3 * i + 3, 3 * i + 4,
                           3 * i + 5);
      sql += " ON CONFLICT(tbl, gid, field) DO UPDATE SET at = excluded.at, value = excluded.value";
    }
    return out;
  }();
  std::string text;
  for (std::size_t from = 0; from < fields.size(); from += kRowsAtOnce) {
    const std::size_t rows = std::min(kRowsAtOnce, fields.size() - from);
    MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, kInserts[rows]));
    sqlite3_stmt* raw = st.get();
    sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, gid.data(), static_cast<int>(gid.size()), SQLITE_TRANSIENT);
    for (std::size_t i = 0; i < rows; ++i) {
      const FieldStamp& f = fields[from + i];
      const int at = static_cast<int>(3 * i + 3);
      text.clear();
      fin_core::json::append(text, *f.value);
      sqlite3_bind_text(raw, at, f.field.data(), static_cast<int>(f.field.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_text(raw, at + 1, f.at.data(), static_cast<int>(f.at.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(raw, at + 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    MARLOW_TRY(st.run());
  }
  return {};
}

tl::expected<void, DbError> sync_apply::set_sync_new_row(Db& store, std::string_view table,
                                                         std::string_view gid,
                                                         const std::vector<FieldStamp>& fields) {
  return set_sync_new_rows(store, {{table, gid, &fields}});
}

tl::expected<void, DbError> sync_apply::set_sync_new_rows(Db& store,
                                                          const std::vector<NewRowStamps>& rows) {
  sqlite3* db = detail::DbAccess::conn(store);
  detail::Transaction::raise_cache(db);
  constexpr std::size_t kRowsAtOnce = 32;
  std::deque<std::string> owned;  // the texts made here
  std::vector<std::string_view> texts;
  std::vector<const NewRowStamps*> whole;
  const auto write_whole = [&]() -> tl::expected<void, DbError> {
    if (whole.empty()) return {};
    std::string sql = "INSERT INTO sync_field(tbl, gid, field, at, value) VALUES ";
    for (std::size_t i = 0; i < whole.size(); ++i)
      sql += fmt::format("{}(?{},?{},'{}','',?{})", i == 0 ? "" : ",", 3 * i + 1, 3 * i + 2,
                         kWholeRow, 3 * i + 3);
    sql += " ON CONFLICT(tbl, gid, field) DO UPDATE SET value = excluded.value";
    MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
    for (std::size_t i = 0; i < whole.size(); ++i) {
      const int at = static_cast<int>(3 * i + 1);
      const NewRowStamps& r = *whole[i];
      sqlite3_bind_text(st.get(), at, r.table.data(), static_cast<int>(r.table.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_text(st.get(), at + 1, r.gid.data(), static_cast<int>(r.gid.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_text(st.get(), at + 2, texts[i].data(), static_cast<int>(texts[i].size()),
                        SQLITE_TRANSIENT);
    }
    MARLOW_TRY(st.run());
    whole.clear();
    texts.clear();
    owned.clear();
    return {};
  };
  for (const NewRowStamps& r : rows) {
    std::optional<std::string> text;
    if (r.whole.empty()) text = whole_row_record(r.table, *r.fields);
    if (r.whole.empty() && !text) {
      MARLOW_TRY(write_whole());
      MARLOW_TRY(set_sync_fields(store, r.table, r.gid, *r.fields));
      continue;
    }
    whole.push_back(&r);
    texts.push_back(text ? std::string_view(owned.emplace_back(std::move(*text))) : r.whole);
    if (whole.size() == kRowsAtOnce) MARLOW_TRY(write_whole());
  }
  return write_whole();
}

std::optional<std::string> sync_apply::whole_row_record(std::string_view table,
                                                        const std::vector<FieldStamp>& fields) {
  if (table == "setting" || fields.size() < 2) return std::nullopt;
  return whole_row_text(fields);
}

tl::expected<std::vector<sync_apply::RowField>, DbError> sync_apply::sync_row_fields(
    const Db& store, std::string_view table, std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(auto records, row_records(detail::DbAccess::conn(store), table, gid));
  std::vector<sync_apply::RowField> out;
  out.reserve(records.size());
  for (auto& [field, r] : records) out.push_back({field, std::move(r.at), std::move(r.value)});
  return out;
}

tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> sync_apply::sync_row_ats(
    const Db& store, std::string_view table, std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(auto records, row_records(detail::DbAccess::conn(store), table, gid));
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(records.size());
  for (auto& [field, r] : records) out.emplace_back(field, std::move(r.at));
  return out;
}

tl::expected<FieldValues, DbError> sync_apply::sync_field_values(const Db& store,
                                                                 std::string_view table,
                                                                 std::string_view gid) {
  MARLOW_ASSIGN_OR_RETURN(auto records, row_records(detail::DbAccess::conn(store), table, gid));
  FieldValues out;
  for (auto& [field, r] : records) out.emplace(field, std::move(r.value));
  return out;
}

tl::expected<bool, DbError> sync_apply::sync_table_recorded(const Db& store,
                                                            std::string_view table) {
  return detail::query_i64(detail::DbAccess::conn(store),
                           "SELECT EXISTS (SELECT 1 FROM sync_field WHERE tbl = ?1) OR "
                           "EXISTS (SELECT 1 FROM sync_tomb WHERE tbl = ?1)",
                           table)
      .map([](const std::optional<std::int64_t>& any) { return any.value_or(0) != 0; });
}

tl::expected<void, DbError> sync_apply::forget_sync_fields(Db& store, std::string_view table,
                                                           std::string_view gid) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "DELETE FROM sync_field WHERE tbl = ?1 AND gid = ?2", table, gid));
}

tl::expected<std::optional<std::string>, DbError> sync_apply::sync_tomb(const Db& store,
                                                                        std::string_view table,
                                                                        std::string_view gid) {
  return detail::query_text(detail::DbAccess::conn(store),
                            "SELECT at FROM sync_tomb WHERE tbl = ?1 AND gid = ?2", table, gid);
}

tl::expected<void, DbError> sync_apply::set_sync_tomb(Db& store, std::string_view table,
                                                      std::string_view gid, std::string_view at) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "INSERT INTO sync_tomb(tbl, gid, at) VALUES (?1,?2,?3)"
                          " ON CONFLICT(tbl, gid) DO UPDATE SET at = excluded.at",
                          table, gid, at));
}

tl::expected<void, DbError> sync_apply::add_sync_conflict(
    Db& store, std::string_view table, std::string_view gid, std::string_view field,
    const Json& kept, const Json& lost, std::string_view lost_at, std::string_view at) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "INSERT INTO sync_conflict(tbl, gid, field, kept, lost, lost_at, at) "
                          "VALUES (?1,?2,?3,?4,?5,?6,?7)",
                          table, gid, field, fin_core::json::write(kept),
                          fin_core::json::write(lost), lost_at, at));
}

tl::expected<std::vector<sync_apply::Conflict>, DbError> sync_apply::sync_conflicts(
    const Db& store) {
  MARLOW_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(detail::DbAccess::conn(store),
                                             "SELECT id, tbl, gid, field, kept, lost FROM "
                                             "sync_conflict WHERE settled = 0 ORDER BY id"));
  std::vector<sync_apply::Conflict> out;
  MARLOW_TRY(st.each([&](const Statement& s) {
    out.push_back(sync_apply::Conflict{s.i64(0), s.text(1), s.text(2), s.text(3),
                                       parsed_or_null(s.text(4)), parsed_or_null(s.text(5))});
  }));
  return out;
}

tl::expected<void, DbError> sync_apply::settle_sync_conflict(Db& store, std::int64_t id) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "UPDATE sync_conflict SET settled = 1 WHERE id = ?1", id));
}

tl::expected<std::int64_t, DbError> sync_apply::sync_cursor(const Db& store,
                                                            std::string_view device) {
  MARLOW_ASSIGN_OR_RETURN(
      auto seq, detail::query_i64(detail::DbAccess::conn(store),
                                  "SELECT seq FROM sync_cursor WHERE device = ?1", device));
  return seq.value_or(0);
}

tl::expected<void, DbError> sync_apply::set_sync_cursor(Db& store, std::string_view device,
                                                        std::int64_t seq) {
  // A cursor never moves back: the update only raises it, and the insert only adds a device
  // that has no cursor yet.
  return detail::update_or_insert(detail::DbAccess::conn(store),
                                  "UPDATE sync_cursor SET seq = ?2 WHERE device = ?1 AND seq < ?2",
                                  "INSERT INTO sync_cursor(device, seq) SELECT ?1, ?2 "
                                  "WHERE NOT EXISTS (SELECT 1 FROM sync_cursor WHERE device = ?1)",
                                  device, seq);
}

tl::expected<sync_apply::Everything, DbError> sync_apply::sync_everything(const Db& store) {
  sync_apply::Everything out;
  MARLOW_TRY(each_sync_record(
      store, [&](FieldRecord&& f) { out.fields.push_back(std::move(f)); },
      [&](TombRecord&& t) { out.tombs.push_back(std::move(t)); }));
  return out;
}

tl::expected<void, DbError> sync_apply::each_sync_record(
    const Db& store, const std::function<void(FieldRecord&&)>& field,
    const std::function<void(TombRecord&&)>& tomb) {
  sqlite3* db = detail::DbAccess::conn(store);
  MARLOW_ASSIGN_OR_RETURN(
      auto fields,
      Statement::prepare(
          db, "SELECT tbl, gid, field, at, value FROM sync_field ORDER BY tbl, gid, field"));
  // A row's records are gathered, so that a whole-row record yields to its one-field ones.
  std::string table;
  std::string gid;
  RowRecords row;
  const auto emit = [&] {
    for (auto& [name, r] : row) field({table, gid, name, std::move(r.at), std::move(r.value)});
    row.clear();
  };
  MARLOW_TRY(fields.each([&](const Statement& s) {
    if (s.text_view(0) != table || s.text_view(1) != gid) {
      emit();
      table = s.text(0);
      gid = s.text(1);
    }
    const std::string_view name = s.text_view(2);
    if (whole_row(table, name))
      add_whole_row(s.text_view(4), row);
    else
      row.insert_or_assign(std::string(name), Stamped{s.text(3), parsed_or_null(s.text_view(4))});
  }));
  emit();
  MARLOW_ASSIGN_OR_RETURN(
      auto tombs, Statement::prepare(db, "SELECT tbl, gid, at FROM sync_tomb ORDER BY tbl, gid"));
  return tombs.each([&](const Statement& s) {
    tomb(sync_apply::TombRecord{s.text(0), s.text(1), s.text(2)});
  });
}

namespace {

tl::expected<std::vector<sync_apply::RowGid>, DbError> row_gids(sqlite3* db, std::string_view sql,
                                                                std::int64_t account) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, sql));
  std::vector<sync_apply::RowGid> out;
  MARLOW_TRY(st.bind(account).each([&](const Statement& s) {
    out.push_back(sync_apply::RowGid{s.i64(0), s.text(1)});
  }));
  return out;
}

}  // namespace

tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_apply::sync_account_txns(
    const Db& store, ledger::AccountId account) {
  return row_gids(detail::DbAccess::conn(store),
                  "SELECT id, gid FROM txn WHERE account_id = ?1 AND gid IS NOT NULL ORDER BY id",
                  account.value);
}

tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_apply::sync_account_documents(
    const Db& store, ledger::AccountId account) {
  return row_gids(detail::DbAccess::conn(store),
                  "SELECT d.id, d.gid FROM document d JOIN receipt_link l ON l.document_id = d.id\n"
                  "JOIN txn t ON t.id = l.txn_id WHERE t.account_id = ?1 AND d.gid IS NOT NULL "
                  "ORDER BY d.id",
                  account.value);
}

tl::expected<std::vector<std::string>, DbError> sync_apply::sync_missing_rows(
    const Db& store, std::string_view table) {
  const detail::SyncTable* t = detail::sync_table(table);
  if (t == nullptr) return tl::unexpected(detail::not_synced(table));
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  // Each recorded row is looked up once, by its gid's index,
                                  // rather than every recorded field against all the rows.
                                  fmt::format("SELECT gid FROM (SELECT DISTINCT gid FROM "
                                              "sync_field WHERE tbl = ?1) f\n"
                                              "WHERE NOT EXISTS (SELECT 1 FROM {} r WHERE r.gid = "
                                              "f.gid) ORDER BY gid",
                                              t->name)));
  std::vector<std::string> out;
  MARLOW_TRY(st.bind(t->name).each([&](const Statement& s) { out.push_back(s.text(0)); }));
  return out;
}

// ---- The waiting list ----

tl::expected<void, DbError> sync_apply::set_sync_waiting(Db& store, std::string_view table,
                                                         std::string_view gid,
                                                         std::optional<std::string_view> waits_for,
                                                         bool counted) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "INSERT INTO sync_waiting(tbl, gid, waits_for, counted) VALUES "
                          "(?1, ?2, ?3, ?4) ON CONFLICT(tbl, gid) DO UPDATE SET "
                          "waits_for = excluded.waits_for, counted = excluded.counted",
                          table, gid, waits_for, counted ? 1 : 0));
}

tl::expected<void, DbError> sync_apply::clear_sync_waiting(Db& store, std::string_view table,
                                                           std::string_view gid) {
  return done(detail::run(detail::DbAccess::conn(store),
                          "DELETE FROM sync_waiting WHERE tbl = ?1 AND gid = ?2", table, gid));
}

tl::expected<bool, DbError> sync_apply::sync_any_waiting(const Db& store) {
  return detail::query_i64(detail::DbAccess::conn(store), "SELECT 1 FROM sync_waiting LIMIT 1")
      .map([](const std::optional<std::int64_t>& any) { return any.has_value(); });
}

tl::expected<std::uint64_t, DbError> sync_apply::sync_waiting_count(const Db& store) {
  return detail::query_i64(detail::DbAccess::conn(store),
                           "SELECT count(*) FROM sync_waiting WHERE counted = 1")
      .map([](const std::optional<std::int64_t>& n) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(n.value_or(0), 0));
      });
}

tl::expected<std::vector<std::string>, DbError> sync_apply::sync_waiting_ready(
    const Db& store, std::string_view table) {
  // The accounts are few and the list is indexed by what it waits for: the rows that may be
  // created now are found from the accounts, never by reading the whole list.
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(
                   detail::DbAccess::conn(store),
                   "SELECT '' WHERE EXISTS (SELECT 1 FROM sync_waiting WHERE waits_for = '' AND "
                   "tbl = ?1) UNION ALL SELECT a.gid FROM account a WHERE a.gid <> '' AND "
                   "EXISTS (SELECT 1 FROM sync_waiting w WHERE w.waits_for = a.gid AND "
                   "w.tbl = ?1)"));
  std::vector<std::string> out;
  MARLOW_TRY(st.bind(table).each([&](const Statement& s) { out.push_back(s.text(0)); }));
  return out;
}

tl::expected<std::vector<std::string>, DbError> sync_apply::sync_waiting_for(
    const Db& store, std::string_view table, std::string_view waits_for, std::string_view after,
    std::size_t limit) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st, Statement::prepare(detail::DbAccess::conn(store),
                                  "SELECT gid FROM sync_waiting WHERE waits_for = ?1 AND tbl = ?2 "
                                  "AND gid > ?3 ORDER BY gid LIMIT ?4"));
  std::vector<std::string> out;
  MARLOW_TRY(st.bind(waits_for, table, after, static_cast<std::int64_t>(limit))
                 .each([&](const Statement& s) { out.push_back(s.text(0)); }));
  return out;
}

tl::expected<std::optional<std::string>, DbError> sync_apply::sync_waits_for(
    const Db& store, std::string_view table, const FieldValues& fields) {
  if (table != "txn") return std::string(kWaitsForNothing);
  auto account_gid = line_account_gid(fields);
  if (!account_gid) return std::nullopt;
  MARLOW_ASSIGN_OR_RETURN(const auto account, line_account(store, account_gid));
  if (!account) return std::move(*account_gid);
  if (!line_keys(fields)) return std::nullopt;
  return std::string(kWaitsForNothing);
}

}  // namespace fin_db
