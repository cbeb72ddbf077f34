// fin_sync/op.hpp: one field-level change of a synced row, as change files and the setting
// "sync.unsent" carry it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_sync/clock.hpp"
#include "fin_sync/json.hpp"

namespace fin_sync::op {

enum class OpKind { Set, Delete };

struct Op {
  std::uint32_t schema = 1;  // format version; every constructor writes 1
  std::string table;         // the synced table
  std::string gid;           // the row's household id (a setting's key for "setting")
  OpKind kind = OpKind::Set;
  std::string field;               // the column or setting field path; empty for a delete
  json::Json value;                // the new value; null for a delete
  clock::Hlc at;                   // stamp of this change
  std::optional<clock::Hlc> base;  // stamp of the value it replaced, when the writer knew it

  // A set of `field` to `value`, with no base.
  static Op set(std::string_view table, std::string_view gid, std::string_view field,
                json::Json value, clock::Hlc at);
  // A deletion of the row, with no base.
  static Op delete_row(std::string_view table, std::string_view gid, clock::Hlc at);
  // The same operation with `base` in place: a stamp sets it, none clears it.
  Op after(std::optional<clock::Hlc> base) &&;

  // Values compare by kind (json::same).
  bool operator==(const Op& o) const;
};

// "set" or "delete".
std::string_view kind_text(OpKind kind);

// JSON form: {"schema","table","gid","kind","field","value","at"[,"base"]} in that order; "base"
// only when there is one. Reading needs "schema", "table", "gid", "kind" and "at"; a missing
// "field" is empty, a missing "value" null, a missing or null "base" none.
void append_op(std::string& out, const Op& op);
[[nodiscard]] tl::expected<Op, std::string> read_op(json::Json&& value);

// A JSON array of operations, as "sync.unsent" holds them.
std::string ops_text(const std::vector<Op>& ops);
[[nodiscard]] tl::expected<std::vector<Op>, std::string> parse_ops(std::string_view text);
// Reads every element of an array of operations, taking their values over.
[[nodiscard]] tl::expected<std::vector<Op>, std::string> read_ops(json::Json&& array,
                                                                  std::string_view name = "ops");

}  // namespace fin_sync::op
