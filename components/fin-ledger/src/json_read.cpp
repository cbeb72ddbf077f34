// json_read.cpp: pieces shared by the readers of the rule records.
#include "json_read.hpp"

#include <fmt/format.h>

namespace fin_ledger::json_read {

// Reads optional named-choice fields and text maps from JSON, and words the errors for them.
// variant_field finds a text's place in a list of names, and direction_field turns that place into
// a Direction. read_text_map and write_text_map convert between a JSON object and a sorted map.
// Failures come back as message texts in the result, and no state is kept between calls.
std::string unknown_variant(std::string_view got, std::span<const std::string_view> names) {
  std::string expected;
  for (std::string_view n : names) {
    if (!expected.empty()) expected += ", ";
    expected += fmt::format("`{}`", n);
  }
  return fmt::format("unknown variant `{}`, expected one of {}", got, expected);
}

std::string invalid_field(std::string_view name, std::string_view what) {
  return fmt::format("invalid type for field `{}`: expected {}", name, what);
}

tl::expected<std::optional<std::size_t>, std::string> variant_field(
    const Record& r, std::string_view name, std::span<const std::string_view> names) {
  const Json* v = r.get(name);
  // Absent and null are successes with an empty value, so callers check the outer result for an
  // error first and the inner optional for a value second.
  if (v == nullptr || v->is_null()) return std::optional<std::size_t>{};
  if (!v->is_string()) return tl::unexpected(invalid_field(name, "variant identifier"));
  const auto& got = v->get_ref<const std::string&>();
  std::size_t index = 0;
  for (std::string_view n : names) {
    // The index is the position in names, so reordering a caller's list changes what its numbers
    // mean.
    if (got == n) return std::optional<std::size_t>(index);
    ++index;
  }
  return tl::unexpected(unknown_variant(got, names));
}

tl::expected<std::optional<rules::Direction>, std::string> direction_field(const Record& r,
                                                                           std::string_view name) {
  static constexpr std::string_view kNames[] = {"in", "out"};  // in Direction's order
  const auto index = variant_field(r, name, kNames);
  if (!index) return tl::unexpected(index.error());
  if (!*index) return std::optional<rules::Direction>{};
  // kNames has two entries, so an index other than 0 can only be 1, "out".
  return std::optional<rules::Direction>(**index == 0 ? rules::Direction::In
                                                      : rules::Direction::Out);
}

tl::expected<TextMap, std::string> read_text_map(std::string_view text) {
  auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(value.error());
  if (!value->is_object()) return tl::unexpected(fin_core::json::invalid_type(*value, "a map"));
  TextMap map;
  for (const auto& [key, item] : value->items()) {
    // One value that is not a string fails the whole read: {"a":"x","b":1} gives an error and no
    // partial map.
    if (!item.is_string()) return tl::unexpected(fin_core::json::invalid_type(item, "a string"));
    map.emplace(key, item.get<std::string>());
  }
  return map;
}

std::string write_text_map(const TextMap& map) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  for (const auto& [key, item] : map) out[key] = item;
  return fin_core::json::write(out);
}

}  // namespace fin_ledger::json_read
