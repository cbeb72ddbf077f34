// fin_sync/json.hpp: the JSON rules of household sync. Text is compact; objects are written with
// their members in byte order of keys (nlohmann::json keeps them so); a key given twice is
// refused; and values compare by kind, so 1 and 1.0 are different values.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace fin_sync::json {

using Json = nlohmann::json;

// Structural equality by kind: null, booleans, strings, arrays and objects as usual; integers
// equal integers of the same value (signed or unsigned alike), floats equal floats of the same
// value, and an integer never equals a float. nlohmann's == takes 1 and 1.0 as equal.
bool same(const Json& a, const Json& b);

// Parses JSON text; a syntax error, trailing text or an object with a repeated key fails with
// the reader's description.
[[nodiscard]] tl::expected<Json, std::string> parse(std::string_view text);

// Compact text; invalid UTF-8 in strings is written as U+FFFD.
std::string write(const Json& value);
void append(std::string& out, const Json& value);
// Appends `text` as a JSON string.
void append_string(std::string& out, std::string_view text);

}  // namespace fin_sync::json
