// op.cpp: building operations and their JSON.
#include "fin_sync/op.hpp"

#include "read.hpp"

namespace fin_sync::op {

// Builds set and delete operations, writes them as JSON and reads them back. Both factories give
// schema 1 and no base; after() then puts a base on a temporary. append_op writes one operation as
// an object and ops_text joins several into an array. Going the other way, parse_ops parses a
// text, read_ops walks the array and read_op takes each object apart, moving the larger members
// out of it. The first error met ends the whole read.
Op Op::set(std::string_view table, std::string_view gid, std::string_view field, json::Json value,
           clock::Hlc at) {
  return Op{1,
            std::string(table),
            std::string(gid),
            OpKind::Set,
            std::string(field),
            std::move(value),
            std::move(at),
            std::nullopt};
}

// A delete has the same shape as a set, with an empty field and a null value, so append_op writes
// both kinds without a separate case.
Op Op::delete_row(std::string_view table, std::string_view gid, clock::Hlc at) {
  return Op{1,       std::string(table), std::string(gid), OpKind::Delete, std::string(),
            nullptr, std::move(at),      std::nullopt};
}

// Callable on a temporary only, as in Op::set(...).after(b), so the operation is moved along the
// chain; nullopt clears the base.
Op Op::after(std::optional<clock::Hlc> b) && {
  base = std::move(b);
  return std::move(*this);
}

bool Op::operator==(const Op& o) const {
  return schema == o.schema && table == o.table && gid == o.gid && kind == o.kind &&
         field == o.field && json::same(value, o.value) && at == o.at && base == o.base;
}

std::string_view kind_text(OpKind kind) {
  return kind == OpKind::Set ? "set" : "delete";
}

void append_op(std::string& out, const Op& op) {
  using detail::key;
  out += '{';
  key(out, "schema", true);
  out += std::to_string(op.schema);
  key(out, "table");
  json::append_string(out, op.table);
  key(out, "gid");
  json::append_string(out, op.gid);
  key(out, "kind");
  json::append_string(out, kind_text(op.kind));
  key(out, "field");
  json::append_string(out, op.field);
  key(out, "value");
  json::append(out, op.value);
  key(out, "at");
  clock::append_hlc(out, op.at);
  // An unset base is left out altogether; read_op takes an absent member and a null one alike as
  // no base.
  if (op.base) {
    key(out, "base");
    clock::append_hlc(out, *op.base);
  }
  out += '}';
}

tl::expected<Op, std::string> read_op(json::Json&& value) {
  if (auto ok = detail::object_or_error(value); !ok) return tl::unexpected(ok.error());
  Op op;
  auto schema = detail::u32_member(value, "schema");
  if (!schema) return tl::unexpected(schema.error());
  op.schema = *schema;
  auto table = detail::take_text(value, "table");
  if (!table) return tl::unexpected(table.error());
  op.table = std::move(*table);
  auto gid = detail::take_text(value, "gid");
  if (!gid) return tl::unexpected(gid.error());
  op.gid = std::move(*gid);
  auto kind = detail::text_member(value, "kind");
  if (!kind) return tl::unexpected(kind.error());
  if (*kind == "set")
    op.kind = OpKind::Set;
  else if (*kind == "delete")
    op.kind = OpKind::Delete;
  else
    return tl::unexpected(fmt::format("unknown operation kind `{}`", *kind));
  // The field may be absent, as a delete has no use for it, but one that is present must be a
  // string.
  if (detail::member(value, "field") != nullptr) {
    auto field = detail::take_text(value, "field");
    if (!field) return tl::unexpected(field.error());
    op.field = std::move(*field);
  }
  // Any JSON type is accepted here. The member is moved out, so the parsed object is spent after
  // this call.
  if (json::Json* v = detail::member(value, "value")) op.value = std::move(*v);
  json::Json* at = detail::member(value, "at");
  if (at == nullptr) return tl::unexpected(detail::missing("at"));
  auto stamp = clock::read_hlc(std::move(*at));
  if (!stamp) return tl::unexpected(stamp.error());
  op.at = std::move(*stamp);
  if (json::Json* b = detail::member(value, "base"); b != nullptr && !b->is_null()) {
    auto base = clock::read_hlc(std::move(*b));
    if (!base) return tl::unexpected(base.error());
    op.base = std::move(*base);
  }
  return op;
}

std::string ops_text(const std::vector<Op>& ops) {
  std::string out = "[";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i != 0) out += ',';
    append_op(out, ops[i]);
  }
  out += ']';
  return out;
}

// `name` serves only the message for a value that isn't an array. If the third of five elements is
// bad, the two already read are dropped and its error is returned.
tl::expected<std::vector<Op>, std::string> read_ops(json::Json&& array, std::string_view name) {
  if (!array.is_array()) return tl::unexpected(detail::wrong_type(name, "an array"));
  std::vector<Op> ops;
  ops.reserve(array.size());
  for (auto& element : array) {
    auto op = read_op(std::move(element));
    if (!op) return tl::unexpected(op.error());
    ops.push_back(std::move(*op));
  }
  return ops;
}

tl::expected<std::vector<Op>, std::string> parse_ops(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return tl::unexpected(value.error());
  return read_ops(std::move(*value));
}

}  // namespace fin_sync::op
