// json_read.hpp: pieces shared by the readers of the rule records.
#pragma once
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_ledger/ledger_error.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_ledger::json_read {

using fin_core::json::Json;
using fin_core::json::Record;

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

// A JSON object whose values are all texts (the learned side rules, the Schedule C lines), keys
// in ascending byte order. Anything else fails with the reader's message.
using TextMap = std::map<std::string, std::string, std::less<>>;
tl::expected<TextMap, std::string> read_text_map(std::string_view text);
// Compact JSON, keys in ascending byte order.
std::string write_text_map(const TextMap& map);

}  // namespace fin_ledger::json_read
