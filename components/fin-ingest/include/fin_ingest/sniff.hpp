// fin_ingest/sniff.hpp: a statement file's bytes sent to the right reader by their content:
// "%PDF" at the very start is a PDF; text beginning with "OFXHEADER" (after white space) or
// holding "<OFX>" or "<ofx>" is OFX or QFX; everything else is CSV. Text is decoded first (see
// encoding.hpp).
#pragma once
#include <memory>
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

// Whether the bytes are read as a CSV statement (neither PDF nor OFX).
bool is_csv(std::string_view bytes);

// A CSV statement's lines a part at a time, the same as read_statement gives them all, so that a
// large file's lines are never all held.
class CsvLines {
 public:
  // `bytes` must outlive the reader.
  explicit CsvLines(std::string_view bytes);
  CsvLines(const CsvLines&) = delete;
  CsvLines& operator=(const CsvLines&) = delete;
  ~CsvLines();

  // Appends up to `most` further lines to `out`: how many, 0 at the end; the reader's error.
  [[nodiscard]] tl::expected<std::size_t, IngestError> next(std::vector<ParsedTxn>& out,
                                                            std::size_t most);

 private:
  struct State;
  std::string_view bytes_;
  std::unique_ptr<State> state_;
};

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
