// fin_ai/validate.hpp: the small JSON Schema subset that model answers are held to.
//
// Keywords with an effect: type, enum, const, anyOf, oneOf, minimum, maximum, minLength,
// maxLength, minItems, maxItems, items, required, properties. A keyword with a value of the wrong
// kind is skipped; all other keywords are ignored. Object members are visited in key order.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fin_ai::validate {

// None when `value` satisfies `schema`, else the first violation as "{path}: {reason}", the
// line fed back to the model. `path` names the value ("$" for a whole answer).
std::optional<std::string> check(const nlohmann::json& schema, const nlohmann::json& value,
                                 const std::string& path);

// Equality with JSON kinds kept apart: 5, -5 and 5.0 are three different number kinds.
bool same_value(const nlohmann::json& a, const nlohmann::json& b);

// The shortest decimal text that reads back as `x`, never with an exponent ("30", "0.5").
std::string shortest_decimal(double x);

}  // namespace fin_ai::validate
