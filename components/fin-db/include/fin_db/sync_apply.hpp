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
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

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
