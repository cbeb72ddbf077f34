// json_scan.hpp: private; checks a JSON text and takes out one string from it, several times
// faster than building the whole document. Model servers answer with one long string inside a
// small object, and building a document for it cost about 10 ms per megabyte.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fin_ai::json_scan {

// One step of a path: an object member by key, or an array element by index.
using Step = std::variant<std::string_view, std::size_t>;

enum class Outcome { Found, NotJson, NoString };

// Validates `text` as exactly one JSON value (RFC 8259, UTF-8, surrounding white space allowed)
// and, when the value at `path` is a string, decodes it into `out`. Of repeated keys the last
// counts.
Outcome string_at(std::string_view text, const std::vector<Step>& path, std::string& out);

}  // namespace fin_ai::json_scan
