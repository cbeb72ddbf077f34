// json_read.hpp: pieces shared by the readers of the rule records.
#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_ledger/ledger_error.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_ledger::json_read {

using fin_core::json::Json;
using fin_core::json::Record;

// A record from an object or an array of its values; anything else is refused
// naming the record ("struct Share").
tl::expected<Record, std::string> record(const Json& value, std::string_view what,
                                         std::initializer_list<std::string_view> fields);

// "unknown variant `x`, expected one of `a`, `b`" for a string outside `names`.
std::string unknown_variant(std::string_view got, std::span<const std::string_view> names);
// "invalid type for field `x`: expected {what}".
std::string invalid_field(std::string_view name, std::string_view what);

// An optional field naming one of `names`: none when absent or null, else its index.
tl::expected<std::optional<std::size_t>, std::string> variant_field(
    const Record& r, std::string_view name, std::span<const std::string_view> names);

// "in" or "out"; absent or null gives none.
tl::expected<std::optional<rules::Direction>, std::string> direction_field(const Record& r,
                                                                           std::string_view name);

// A JSON array of records, read strictly as a whole: one bad item fails the list.
template <class T, class ReadOne>
tl::expected<std::vector<T>, LedgerError> read_list(std::string_view text, std::string_view what,
                                                    ReadOne read_one) {
  const auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(LedgerError::invalid(value.error()));
  if (!value->is_array())
    return tl::unexpected(
        LedgerError::invalid("invalid type: expected a sequence of " + std::string(what)));
  std::vector<T> items;
  items.reserve(value->size());
  for (const Json& item : *value) {
    auto one = read_one(item);
    if (!one) return tl::unexpected(std::move(one.error()));
    items.push_back(std::move(*one));
  }
  return items;
}

// A compact JSON array of records.
template <class T, class WriteOne>
std::string write_list(std::span<const T> items, WriteOne write_one) {
  fin_core::json::OrderedJson list = fin_core::json::OrderedJson::array();
  for (const T& item : items) list.push_back(write_one(item));
  return fin_core::json::write(list);
}

// A JSON object whose values are all texts (the learned side rules, the Schedule C lines), keys
// in ascending byte order. Anything else fails with the reader's message.
using TextMap = std::map<std::string, std::string, std::less<>>;
tl::expected<TextMap, std::string> read_text_map(std::string_view text);
// Compact JSON, keys in ascending byte order.
std::string write_text_map(const TextMap& map);

}  // namespace fin_ledger::json_read
