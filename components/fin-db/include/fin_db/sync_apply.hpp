// fin_db/sync_apply.hpp: the values household sync exchanges, and what the store keeps of the
// exchange: field stamps, tombstones, conflicts and partner cursors.
//
// Stamps ("clock texts") are household sync's own texts; the store keeps and returns them
// unchanged and never compares them.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::sync_apply {

using Json = nlohmann::json;
// Field name to value, ordered by field name.
using FieldValues = std::map<std::string, Json, std::less<>>;

struct SqlBlob {
  std::string bytes;
  bool operator==(const SqlBlob&) const = default;
};
// One stored value by its storage class: NULL (monostate), INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

// A value as a signed 64-bit integer: booleans as 1/0, integers in range, and strings that are an
// optional sign and digits only. Anything else gives none.
std::optional<std::int64_t> integer(const Json& value);
// A value as text: strings as they are, numbers and booleans as written, arrays and objects as
// compact JSON. Null gives none.
std::optional<std::string> text(const Json& value);
// A value as it is stored: null as NULL, booleans and integers as INTEGER (integers past the
// signed range as REAL), floats as REAL, strings as TEXT, arrays and objects as their compact
// JSON text. Never a BLOB.
SqlValue sql_value(const Json& value);

// Where a line lives, found by its household id.
struct TxnPlace {
  std::int64_t id = 0;
  ledger::AccountId account{};
  bool is_private = false;
  bool operator==(const TxnPlace&) const = default;
};

struct Conflict {
  std::int64_t id = 0;
  std::string table;
  std::string gid;
  std::string field;
  Json kept;  // null when the stored text is not JSON
  Json lost;
  bool operator==(const Conflict&) const = default;
};

// One recorded field write, for snapshots.
struct FieldRecord {
  std::string table;
  std::string gid;
  std::string field;
  std::string at;
  Json value;
  bool operator==(const FieldRecord&) const = default;
};

// One recorded field of a known row.
struct RowField {
  std::string field;
  std::string at;
  Json value;  // null when the stored text is not JSON
  bool operator==(const RowField&) const = default;
};

struct TombRecord {
  std::string table;
  std::string gid;
  std::string at;
  bool operator==(const TombRecord&) const = default;
};

// Every recorded field (by table, gid, field) and every tombstone (by table, gid).
struct Everything {
  std::vector<FieldRecord> fields;
  std::vector<TombRecord> tombs;
};

// A local row id with its household id.
struct RowGid {
  std::int64_t id = 0;
  std::string gid;
  bool operator==(const RowGid&) const = default;
};

}  // namespace fin_db::sync_apply

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::sync_apply {

// Writes of partner changes expect the applying flag on, else they are captured like the
// user's own.

// Queues every row and synced setting never exchanged; the number of entries queued.
[[nodiscard]] tl::expected<std::uint64_t, DbError> sync_seed_outbox(Db& db);
// Creates a partner's row under `gid` and marks it as the partner's; none when the fields do
// not allow it yet (a line's account is not here, its day or cents do not read) or the trash
// keeps a line with its key. Only the columns needed to create it are written; a line with
// `whole` is written entirely: every plain column among the fields in the one insert, then its
// category and splits.
[[nodiscard]] tl::expected<std::optional<std::int64_t>, DbError> sync_create(
    Db& db, std::string_view table, std::string_view gid, const sync_apply::FieldValues& fields,
    bool whole = false);
// A partner's new lines written whole, several to a statement: every line taken is stored as
// `sync_create` with `whole` stores it, in the order taken, by `write`. Lines whose category or
// split parts are written after their row are not taken, nor any while the trash holds a line.
// What the store reads or writes by other means meanwhile must not need the lines not yet
// written, nor come before them, nor change an account: the accounts' ids are read once until
// the next write.
class NewLines {
 public:
  explicit NewLines(Db& db);
  ~NewLines();
  NewLines(const NewLines&) = delete;
  NewLines& operator=(const NewLines&) = delete;

  enum class Taken {
    no,       // left to sync_create
    later,    // to be created by `write`
    refused,  // cannot be created yet, as sync_create would answer; nothing is kept
  };
  // Where a line taken goes: its account's local id, its day and its amount.
  struct Place {
    std::int64_t account = 0;
    fin_core::day::Day day{};
    std::int64_t cents = 0;
  };
  // A line taken keeps `fields`, which are then left empty, and gives its place to `place`
  // when one is given; otherwise they are as they were.
  [[nodiscard]] tl::expected<Taken, DbError> take(std::string_view gid,
                                                  sync_apply::FieldValues& fields,
                                                  Place* place = nullptr);
  // Stores the lines taken since the last write.
  [[nodiscard]] tl::expected<void, DbError> write();

  // A line's row: its columns, and their values in that order.
  struct Row {
    std::string columns;
    std::vector<SqlValue> values;
  };

 private:
  struct Pending;  // a line taken, its row yet to be made

  Db& store_;
  std::optional<bool> trash_empty_;
  std::vector<Pending> pending_;
  std::vector<std::pair<std::string, std::int64_t>> accounts_;  // by household id
};
// Writes one synced field of a local row; a missing row or an unusable value changes nothing.
[[nodiscard]] tl::expected<void, DbError> sync_set(Db& db, std::string_view table, std::int64_t id,
                                                   std::string_view field,
                                                   const sync_apply::Json& value);
// Writes several synced fields of one local row, as `sync_set` would one by one in this order;
// the plain columns among them go in one statement.
[[nodiscard]] tl::expected<void, DbError> sync_set_fields(
    Db& db, std::string_view table, std::int64_t id,
    const std::vector<std::pair<std::string, const sync_apply::Json*>>& fields);
// Deletes the row outright (not to the trash), its dependent rows with it.
[[nodiscard]] tl::expected<void, DbError> sync_delete(Db& db, std::string_view table,
                                                      std::int64_t id);
// Stores or (without a value) removes a synced setting. Invalid "{} is not synced" for a key
// outside set_sync_setting_keys' list and for every "sync." key.
[[nodiscard]] tl::expected<void, DbError> sync_put_setting(Db& db, std::string_view key,
                                                           std::optional<std::string_view> value);
[[nodiscard]] tl::expected<std::optional<sync_apply::TxnPlace>, DbError> sync_txn_place(
    const Db& db, std::string_view gid);
// Leaves the household: capture off, every sync table but the key list emptied, every "sync."
// setting removed; the books and their gids stay. All or nothing.
[[nodiscard]] tl::expected<void, DbError> sync_reset(Db& db);
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> sync_field_at(
    const Db& db, std::string_view table, std::string_view gid, std::string_view field);
[[nodiscard]] tl::expected<void, DbError> set_sync_field(Db& db, std::string_view table,
                                                         std::string_view gid,
                                                         std::string_view field,
                                                         std::string_view at,
                                                         const sync_apply::Json& value);
// One field of a row to record, for set_sync_fields.
struct FieldStamp {
  std::string_view field;
  std::string_view at;
  const sync_apply::Json* value = nullptr;  // never null
};
// Records several fields of one row, as set_sync_field would one by one in this order, in a
// few statements rather than one a field.
[[nodiscard]] tl::expected<void, DbError> set_sync_fields(
    Db& db, std::string_view table, std::string_view gid,
    const std::vector<sync_apply::FieldStamp>& fields);
// Records the fields of a row that has none recorded yet as one record rather than one a field
// (settings keep one a field). Every reader gives them back as recorded one by one; recording
// one of them again with set_sync_fields takes the place of its entry. REQUIRES: no field of
// the row is recorded, and the field names are distinct.
[[nodiscard]] tl::expected<void, DbError> set_sync_new_row(
    Db& db, std::string_view table, std::string_view gid,
    const std::vector<sync_apply::FieldStamp>& fields);
// Several rows' fields, each recorded as set_sync_new_row records it, in this order; the
// records of rows go in several to a statement.
struct NewRowStamps {
  std::string_view table;
  std::string_view gid;
  const std::vector<sync_apply::FieldStamp>* fields = nullptr;  // never null
  std::string_view whole = {};  // whole_row_record's text of the fields, when made already
};
// The text a new row's fields are recorded whole as; none when they are recorded one a field.
[[nodiscard]] std::optional<std::string> whole_row_record(
    std::string_view table, const std::vector<sync_apply::FieldStamp>& fields);
[[nodiscard]] tl::expected<void, DbError> set_sync_new_rows(
    Db& db, const std::vector<sync_apply::NewRowStamps>& rows);
// (field, stamp) of every recorded field of the row, in no set order.
[[nodiscard]] tl::expected<std::vector<std::pair<std::string, std::string>>, DbError> sync_row_ats(
    const Db& db, std::string_view table, std::string_view gid);
// Every recorded field of the row with its stamp and value, in field order.
[[nodiscard]] tl::expected<std::vector<sync_apply::RowField>, DbError> sync_row_fields(
    const Db& db, std::string_view table, std::string_view gid);
[[nodiscard]] tl::expected<sync_apply::FieldValues, DbError> sync_field_values(
    const Db& db, std::string_view table, std::string_view gid);
// Whether a field or a deletion of any row of the table is recorded.
[[nodiscard]] tl::expected<bool, DbError> sync_table_recorded(const Db& db, std::string_view table);
[[nodiscard]] tl::expected<void, DbError> forget_sync_fields(Db& db, std::string_view table,
                                                             std::string_view gid);
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> sync_tomb(const Db& db,
                                                                          std::string_view table,
                                                                          std::string_view gid);
[[nodiscard]] tl::expected<void, DbError> set_sync_tomb(Db& db, std::string_view table,
                                                        std::string_view gid, std::string_view at);
[[nodiscard]] tl::expected<void, DbError> add_sync_conflict(
    Db& db, std::string_view table, std::string_view gid, std::string_view field,
    const sync_apply::Json& kept, const sync_apply::Json& lost, std::string_view lost_at,
    std::string_view at);
// The unsettled conflicts, oldest first.
[[nodiscard]] tl::expected<std::vector<sync_apply::Conflict>, DbError> sync_conflicts(const Db& db);
// An unknown id is no error.
[[nodiscard]] tl::expected<void, DbError> settle_sync_conflict(Db& db, std::int64_t id);
// The last change file read from the device; 0 when none.
[[nodiscard]] tl::expected<std::int64_t, DbError> sync_cursor(const Db& db,
                                                              std::string_view device);
// Never moves a cursor back: a smaller number leaves the recorded one.
[[nodiscard]] tl::expected<void, DbError> set_sync_cursor(Db& db, std::string_view device,
                                                          std::int64_t seq);
[[nodiscard]] tl::expected<sync_apply::Everything, DbError> sync_everything(const Db& db);
// The same a record at a time, fields then tombstones, for books too large to hold them all.
[[nodiscard]] tl::expected<void, DbError> each_sync_record(
    const Db& db, const std::function<void(sync_apply::FieldRecord&&)>& field,
    const std::function<void(sync_apply::TombRecord&&)>& tomb);
[[nodiscard]] tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_account_txns(
    const Db& db, ledger::AccountId account);
// The documents with a gid that are receipts of the account's lines.
[[nodiscard]] tl::expected<std::vector<sync_apply::RowGid>, DbError> sync_account_documents(
    const Db& db, ledger::AccountId account);
// Gids recorded for the table that no local row has, in gid order. Reads every record of the
// table: the apply keeps the rows it could not create in the waiting list below instead.
[[nodiscard]] tl::expected<std::vector<std::string>, DbError> sync_missing_rows(
    const Db& db, std::string_view table);

// The waiting list: the partner's rows that stand in the bookkeeping but that this computer does
// not hold, each with what it waits for. The apply keeps it, so that what it tries again costs
// what can have changed rather than every recorded row.
//   an account's household id: a line whose account is not here, tried again once it is;
//   "" (`kWaitsForNothing`): a row held back here (the trash, or this computer's choice), tried
//     again at every apply;
//   none: a row that lacks fields of its own, tried again when an operation names it.
// `counted`: whether it counts among the rows a report says are waiting.
inline constexpr std::string_view kWaitsForNothing = "";
[[nodiscard]] tl::expected<void, DbError> set_sync_waiting(
    Db& db, std::string_view table, std::string_view gid, std::optional<std::string_view> waits_for,
    bool counted);
[[nodiscard]] tl::expected<void, DbError> clear_sync_waiting(Db& db, std::string_view table,
                                                             std::string_view gid);
// Whether the list holds any row.
[[nodiscard]] tl::expected<bool, DbError> sync_any_waiting(const Db& db);
// The counted rows of the list.
[[nodiscard]] tl::expected<std::uint64_t, DbError> sync_waiting_count(const Db& db);
// What the table's waiting rows that may be created now wait for: kWaitsForNothing when any
// waits for nothing, and each account here that any waits for.
[[nodiscard]] tl::expected<std::vector<std::string>, DbError> sync_waiting_ready(
    const Db& db, std::string_view table);
// Up to `limit` gids of the table's waiting rows that wait for `waits_for`, in gid order after
// `after`.
[[nodiscard]] tl::expected<std::vector<std::string>, DbError> sync_waiting_for(
    const Db& db, std::string_view table, std::string_view waits_for, std::string_view after,
    std::size_t limit);
// What a row that sync_create did not create waits for, as the list keeps it: the account its
// line names when no account here has it, none when its own fields do not allow it (no account
// named, a day or amount that does not read), else kWaitsForNothing.
[[nodiscard]] tl::expected<std::optional<std::string>, DbError> sync_waits_for(
    const Db& db, std::string_view table, const sync_apply::FieldValues& fields);

}  // namespace fin_db::sync_apply
