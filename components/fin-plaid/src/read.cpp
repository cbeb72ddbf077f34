// read.cpp: field reading with places, over fin-core's strict records.
#include "read.hpp"

#include <fmt/format.h>

namespace fin_plaid::read {

// A placed message already carries its line and column; locating it again would name a place
// twice.
std::string describe(std::string_view text, const Fault& fault) {
  if (fault.placed) return fault.message;
  return fin_core::json::located(text, fault.path, fault.message);
}

Path child(const Path& at, fin_core::json::Step step) {
  Path out = at;
  out.push_back(std::move(step));
  return out;
}

Read<Fields> Fields::of(const Json& v, const Path& at,
                        std::initializer_list<std::string_view> fields) {
  auto record = fin_core::json::Record::from(v, fields);
  if (!record) return tl::unexpected(Fault{std::move(record.error()), at});
  // Whether the record came as an array is kept because path_of must then name a field by index
  // and not by key.
  return Fields(std::move(*record), at, fields, v.is_array());
}

// In an array record a field's place is its position in the list given to of(): with {"primary",
// "detailed"}, "detailed" is step 1. In an object it is the key itself.
Path Fields::path_of(std::string_view name) const {
  if (array_) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i] == name) return child(at_, i);
    }
  }
  return child(at_, std::string(name));
}

tl::unexpected<Fault> Fields::fault(std::string_view name, std::string message) const {
  return tl::unexpected(
      Fault{std::move(message), record_.get(name) != nullptr ? path_of(name) : at_});
}

std::string Fields::expected(std::string_view name, std::string_view what) {
  return fmt::format("invalid type for field `{}`: expected {}", name, what);
}

Read<std::string> Fields::text(std::string_view name) const {
  return lift(name, record_.str(name));
}

// Absence alone gives the empty string; a field that is there goes through text() and can still
// fault.
Read<std::string> Fields::text_or_empty(std::string_view name) const {
  if (record_.get(name) == nullptr) return std::string();
  return text(name);
}

Read<std::optional<std::string>> Fields::text_or_null(std::string_view name) const {
  return lift(name, record_.opt_str(name));
}

Read<bool> Fields::flag_or(std::string_view name, bool absent) const {
  if (record_.get(name) == nullptr) return absent;
  return lift(name, record_.boolean(name));
}

Read<double> Fields::number(std::string_view name) const {
  return lift(name, record_.f64(name));
}

// A null pointer in a good result means absent, so callers must check both the result and the
// pointer.
Read<const Json*> Fields::present(std::string_view name) const {
  const Json* v = record_.get(name);
  if (v != nullptr && v->is_null()) {
    return fault(name, fmt::format("invalid type for field `{}`: null", name));
  }
  return v;
}

Read<Json> object_text(std::string_view text) {
  auto v = fin_core::json::parse_located(text);
  // The parser's message names its place already, hence `true`; describe() then leaves it as it
  // is.
  if (!v) return tl::unexpected(Fault{std::move(v.error()), {}, true});
  if (!v->is_object()) {
    // The empty path stands for the whole text, which is the value at fault here.
    return tl::unexpected(Fault{fin_core::json::invalid_type(*v, "a map"), {}});
  }
  return std::move(*v);
}

}  // namespace fin_plaid::read
