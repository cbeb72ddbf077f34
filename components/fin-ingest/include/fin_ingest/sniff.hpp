// fin_ingest/sniff.hpp: a statement file's bytes sent to the right reader by their content:
// "%PDF" at the very start is a PDF; text beginning with "OFXHEADER" (after white space) or
// holding "<OFX>" or "<ofx>" is OFX or QFX; everything else is CSV. Text is decoded first (see
// encoding.hpp).
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/clock.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_ingest {

// Every line of the statement, or the reader's error. `clock` gives the year of a PDF whose
// text names none.
[[nodiscard]] tl::expected<std::vector<ParsedTxn>, IngestError> read_statement(
    std::string_view bytes, const fin_core::Clock& clock);

// How a CSV file signs its amounts; none for PDF and OFX files and for CSV text whose header or
// columns cannot be found.
std::optional<SignLayout> csv_sign_layout(std::string_view bytes);

// The closing balance the file states, with its as-of day; none for CSV files and when the file
// states none or cannot be read.
std::optional<std::pair<Day, Money>> statement_balance(std::string_view bytes,
                                                       const fin_core::Clock& clock);

// The sum of the lines' amounts; it wraps past the 64-bit range, which no statement nears.
Money total(std::span<const ParsedTxn> lines);

}  // namespace fin_ingest
