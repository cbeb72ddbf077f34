// variant_text.hpp: an enumeration of plain values read from JSON, as its text or as an object
// whose one key is the text (with the value null).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan {

// `field`, when not empty, is named in the type errors. An unknown text fails with "unknown
// variant `x`, expected one of `a`, `b`, ...".
template <class E, std::size_t N>
tl::expected<E, std::string> read_variant(
    const fin_core::json::Json& v, const std::array<std::pair<E, std::string_view>, N>& names,
    std::string_view field = {}) {
  const std::string where = field.empty() ? std::string() : fmt::format(" for field `{}`", field);
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object()) {
    if (v.size() != 1 || !v.begin().value().is_null()) {
      return tl::unexpected(fmt::format("invalid type{}: expected map with a single key", where));
    }
    name = v.begin().key();
  } else {
    return tl::unexpected(fmt::format("invalid type{}: expected string or map", where));
  }
  std::string expected;
  for (const auto& [value, text] : names) {
    if (name == text) return value;
    expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", text);
  }
  return tl::unexpected(fmt::format("unknown variant `{}`, expected one of {}", name, expected));
}

}  // namespace fin_plan
