// json_numbers.hpp: small pieces of the records' JSON forms: a double that is not finite and an
// absent value written as null, lists of records, and 32-bit whole numbers read through the
// record reader.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan {

inline fin_core::json::OrderedJson finite_or_null(double value) {
  return std::isfinite(value) ? fin_core::json::OrderedJson(value) : fin_core::json::OrderedJson();
}

template <class T>
fin_core::json::OrderedJson value_or_null(const std::optional<T>& value) {
  return value ? fin_core::json::OrderedJson(*value) : fin_core::json::OrderedJson();
}

// Each record by its own writer, in order.
template <class T>
fin_core::json::OrderedJson json_list(const std::vector<T>& items) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::array();
  for (const T& item : items) out.push_back(to_json(item));
  return out;
}

inline tl::expected<std::int32_t, std::string> read_i32(const fin_core::json::Record& r,
                                                        std::string_view name) {
  auto n = r.i64(name);
  if (!n) return tl::unexpected(n.error());
  if (*n < std::numeric_limits<std::int32_t>::min() ||
      *n > std::numeric_limits<std::int32_t>::max()) {
    return tl::unexpected(
        fmt::format("invalid value for field `{}`: {}, expected a 32-bit whole number", name, *n));
  }
  return static_cast<std::int32_t>(*n);
}

// An optional unsigned 32-bit member: none when absent or null.
inline tl::expected<std::optional<std::uint32_t>, std::string> read_opt_u32(
    const fin_core::json::Record& r, std::string_view name) {
  auto n = r.opt_i64(name);
  if (!n) return tl::unexpected(n.error());
  if (!*n) return std::optional<std::uint32_t>{};
  if (**n < 0 || **n > std::numeric_limits<std::uint32_t>::max()) {
    return tl::unexpected(fmt::format(
        "invalid value for field `{}`: {}, expected a 32-bit unsigned whole number", name, **n));
  }
  return static_cast<std::uint32_t>(**n);
}

}  // namespace fin_plan
