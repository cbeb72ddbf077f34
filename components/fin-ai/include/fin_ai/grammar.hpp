// fin_ai/grammar.hpp: JSON Schema to GBNF, llama.cpp's grammar notation, so that a local model
// can only write JSON of the schema's shape. Lengths, bounds and item counts beyond "at least
// one" are left to the validator.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fin_ai/error.hpp"

namespace fin_ai::grammar {

// The grammar text: one "name ::= body" line per rule in name order, then the fixed rules
// (ws, string, integer, number, boolean, null). InvalidInput "schema not supported by the
// grammar compiler: {reason}" for what the compiler does not support.
[[nodiscard]] Result<std::string> json_schema_to_gbnf(const nlohmann::json& schema);

Error unsupported(std::string_view reason);

// The GBNF literal matching exactly `text`.
std::string lit(std::string_view text);
// lit of the value's compact JSON text, object members in key order.
std::string json_lit(const nlohmann::json& value);
// Keeps ASCII letters and digits; every other character (UTF-8 sequences count as one) is "-".
std::string rule_name(std::string_view text);

// The six fixed rules that end every grammar.
extern const std::string_view fixed_rules;

}  // namespace fin_ai::grammar
