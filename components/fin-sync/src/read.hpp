// read.hpp: reading the members of household sync's JSON records. A record is an object; a
// required member that is missing, or any member of the wrong type, is a read error naming it.
// Members the reader does not know are skipped; repeated keys were already refused by the parser.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_sync/json.hpp"

namespace fin_sync::detail {

using json::Json;
template <class T>
using Read = tl::expected<T, std::string>;

inline std::string missing(std::string_view name) {
  return fmt::format("missing field `{}`", name);
}
inline std::string wrong_type(std::string_view name, std::string_view what) {
  return fmt::format("invalid type for field `{}`: expected {}", name, what);
}

inline Read<void> object_or_error(const Json& value) {
  if (!value.is_object()) return tl::unexpected(std::string("invalid type: expected an object"));
  return {};
}

// The member, or nullptr when absent.
inline const Json* member(const Json& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}
inline Json* member(Json& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

inline Read<std::string> text_member(const Json& object, std::string_view name) {
  const Json* v = member(object, name);
  if (v == nullptr) return tl::unexpected(missing(name));
  if (!v->is_string()) return tl::unexpected(wrong_type(name, "a string"));
  return v->get<std::string>();
}

// Takes a string member out of the object, leaving an empty string behind.
inline Read<std::string> take_text(Json& object, std::string_view name) {
  Json* v = member(object, name);
  if (v == nullptr) return tl::unexpected(missing(name));
  if (!v->is_string()) return tl::unexpected(wrong_type(name, "a string"));
  return std::move(v->get_ref<std::string&>());
}

// An unsigned integer up to `max`; a float, a negative number or a larger one is refused.
inline Read<std::uint64_t> unsigned_value(const Json& v, std::string_view name, std::uint64_t max) {
  if (!v.is_number_integer()) return tl::unexpected(wrong_type(name, "an unsigned integer"));
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0)
    return tl::unexpected(wrong_type(name, "an unsigned integer"));
  const auto u = v.get<std::uint64_t>();
  if (u > max) return tl::unexpected(fmt::format("field `{}` is out of range", name));
  return u;
}

inline Read<std::uint64_t> u64_member(const Json& object, std::string_view name) {
  const Json* v = member(object, name);
  if (v == nullptr) return tl::unexpected(missing(name));
  return unsigned_value(*v, name, std::numeric_limits<std::uint64_t>::max());
}

inline Read<std::uint32_t> u32_member(const Json& object, std::string_view name) {
  const Json* v = member(object, name);
  if (v == nullptr) return tl::unexpected(missing(name));
  return unsigned_value(*v, name, std::numeric_limits<std::uint32_t>::max())
      .map([](std::uint64_t u) { return static_cast<std::uint32_t>(u); });
}

// Writes `"name":` after a comma unless it opens the object.
inline void key(std::string& out, std::string_view name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace fin_sync::detail
