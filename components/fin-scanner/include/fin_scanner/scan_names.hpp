// fin_scanner/scan_names.hpp: the names scanned and photographed pages are filed under:
// "Scan" and a short stamp the caller gives (a date and time, say).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace fin_scanner {

// The stamp's ASCII letters, digits, spaces and "-", in order, at most 20 of them.
std::string clean_stamp(std::string_view stamp);

// File `number` (from 1) of one scan: "Scan" + " " + the cleaned stamp trimmed (just "Scan"
// when that is empty), then " {number}" from 2 on, then ".pdf".
std::string scan_name(std::string_view stamp, std::size_t number);

}  // namespace fin_scanner
