// json_numbers.hpp: small pieces of the records' JSON forms: a double that is not finite written
// as null, and a 32-bit whole number read through the record reader.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan {

inline fin_core::json::OrderedJson finite_or_null(double value) {
  return std::isfinite(value) ? fin_core::json::OrderedJson(value) : fin_core::json::OrderedJson();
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

}  // namespace fin_plan
