// fin_db/outbox.hpp: what household sync sends of the books: the synced fields of each table and
// the change outbox folded into one change per row.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>
#include <vector>

#include "fin_db/db_error.hpp"
#include "fin_db/sync_apply.hpp"

namespace fin_db::outbox {

// The synced fields of each table, in their order. Nothing else of a row travels.
inline constexpr std::array<std::string_view, 18> kTxnFields = {
    "account", "day",      "cents",  "payee",   "memo",        "category",
    "stream",  "pending",  "note",   "tags",    "side",        "owner",
    "side_by", "merchant", "hidden", "private", "external_id", "splits"};
inline constexpr std::array<std::string_view, 10> kAccountFields = {
    "name", "kind",  "institution", "last4", "closed", "opening_cents", "amounts_reversed",
    "side", "owner", "visibility"};
inline constexpr std::array<std::string_view, 6> kDocumentFields = {"name",  "kind",   "year",
                                                                    "added", "fields", "txn"};

// A value as it goes out. Its objects keep their keys in the order written: a split part's are
// category, cents, side, owner.
using Value = nlohmann::ordered_json;
// Field name to value, ordered by field name.
using Values = std::map<std::string, Value, std::less<>>;

// One outgoing change of one row, carrying the current values of its changed fields.
struct Change {
  std::string table;  // "account", "txn" or "document"
  std::string gid;
  std::int64_t seq = 0;  // of the newest outbox entry folded in
  Values fields;         // empty for a deletion
  std::int64_t ms = 0;   // capture time of that entry, Unix milliseconds
  bool deleted = false;
  bool operator==(const Change&) const = default;
};

// The setting keys with outbox entries, by key, and the highest sequence number of the whole
// outbox (0 when it is empty).
struct ChangedSettings {
  std::vector<std::string> keys;
  std::int64_t highest_seq = 0;
  bool operator==(const ChangedSettings&) const = default;
};

// The JSON form of a stored value: NULL and BLOB as null, a non-finite REAL as null, TEXT as a
// string with invalid UTF-8 replaced by U+FFFD.
Value col(const sync_apply::SqlValue& value);

}  // namespace fin_db::outbox

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::outbox {

// Tables named here are "account", "txn" or "document"; another name fails with Invalid
// "{} is not synced", a field outside the table's synced list with "{}.{} is not synced".

// Capture on or off; while `applying` is on, capture stays silent so that applied partner
// changes are not sent back.
[[nodiscard]] tl::expected<void, DbError> set_sync_enabled(Db& db, bool on);
[[nodiscard]] tl::expected<void, DbError> set_sync_applying(Db& db, bool applying);
// Replaces the list of setting keys that are captured and may be applied, in one transaction.
[[nodiscard]] tl::expected<void, DbError> set_sync_setting_keys(Db& db,
                                                                std::span<const std::string> keys);
// The row's current values of `fields` in their JSON forms; none when the row is gone or has no
// gid.
[[nodiscard]] tl::expected<std::optional<outbox::Values>, DbError> sync_values(
    const Db& db, std::string_view table, std::int64_t id,
    std::span<const std::string_view> fields);
// The outbox's entries up to `up_to` folded into one change per row, oldest first, each changed
// field with its value now; changes before a row's latest deletion are dropped. Only reads.
[[nodiscard]] tl::expected<std::vector<outbox::Change>, DbError> sync_changes(
    const Db& db, std::int64_t up_to = std::numeric_limits<std::int64_t>::max());
// The setting keys with entries up to `up_to`; the highest sequence number is the whole outbox's.
[[nodiscard]] tl::expected<outbox::ChangedSettings, DbError> sync_changed_settings(
    const Db& db, std::int64_t up_to = std::numeric_limits<std::int64_t>::max());
// The sequence number of the outbox's `entries`th oldest entry, or of its newest when it holds
// fewer: where a part of the outbox that is folded and sent on its own ends. 0 when it is empty.
[[nodiscard]] tl::expected<std::int64_t, DbError> sync_part_end(const Db& db, std::size_t entries);
// Removes the entries up to `up_to` (the highest_seq read); the count removed.
[[nodiscard]] tl::expected<std::uint64_t, DbError> clear_sync_changes(Db& db, std::int64_t up_to);

}  // namespace fin_db::outbox
