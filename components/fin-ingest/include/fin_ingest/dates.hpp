// fin_ingest/dates.hpp: the one date reader of every statement and document reader.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ingest::dates {

using fin_core::day::Day;

// Reads the whole text, trimmed, as the first of these forms that gives a real date in 1900 or
// later: 2024-01-15, 01/15/2024, 01/15/24, 15-Jan-2024, Jan 15, 2024, January 15, 2024,
// Jan 15 2024, January 15 2024, 2024/01/15, 01-15-2024, 20240115. Numbers are month first;
// two-digit years 00-69 are 2000-2069, 70-99 are 1970-1999; month names ignore letter case.
std::optional<Day> parse_date(std::string_view text);

// Every date in the text, in text order (duplicates kept), including dates of two or three
// words such as "Jan. 15, 2024".
std::vector<Day> dates_in(std::string_view text);

}  // namespace fin_ingest::dates
