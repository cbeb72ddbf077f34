// fin_report/xlsx.hpp: the program's own spreadsheet writer. Sheets of typed cells in, the bytes
// of a complete .xlsx file out (SpreadsheetML in a ZIP of stored entries). Pure and in memory;
// it cannot fail: values a sheet cannot hold are absorbed (a non-finite number writes no cell,
// control characters are dropped, long texts are cut, bad sheet names are cleaned).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_report::xlsx {

// The cell kinds, in their fixed order (the variant's index is the kind's number).
struct Text {
  std::string text;
};
struct Number {
  double value = 0;  // General format
};
struct Integer {
  std::int64_t value = 0;  // "#,##0"
};
struct Money {
  std::int64_t cents = 0;  // written as dollars with two decimals
};
struct Date {
  fin_core::day::Day day{};  // written as the spreadsheet's day serial
};
struct Percent {
  double fraction = 0;  // 0.25 shows as 25.0%
};
struct Bold {
  std::string text;
};
struct Title {
  std::string text;  // its row is 24 points high
};
struct Note {
  std::string text;
};
struct TotalLabel {
  std::string text;  // marks its row as a total row
};
struct TotalFormula {
  std::int64_t cents = 0;  // the cached value
  std::string formula;     // without the leading "="; marks its row as a total row
};
struct MoneyFormula {
  std::int64_t cents = 0;
  std::string formula;
};
struct Empty {};  // styled in the header row and in total rows; skipped elsewhere

using Cell = std::variant<Text, Number, Integer, Money, Date, Percent, Bold, Title, Note,
                          TotalLabel, TotalFormula, MoneyFormula, Empty>;

struct Sheet {
  std::string name;                     // cleaned and made unique by the writer
  std::vector<std::vector<Cell>> rows;  // a row's first cell is column A
  std::vector<double> widths;           // columns A, B, ...; later columns are sized automatically
  std::optional<std::size_t> header;    // 0-based header row: styled, frozen, filter start
  bool filter = false;                  // an auto-filter under the header (needs `header`)
};

// The whole file. An empty list gives one empty sheet named "Sheet".
std::string workbook(const std::vector<Sheet>& sheets);

// A sheet too large to hold as cells: the writer asks for each row as it needs it, twice (once to
// size the columns and find the filter, once to write it). `fill(r, cells)` puts row r's cells
// into `cells`, replacing what an earlier row left there (whose texts' room it may reuse).
struct RowSheet {
  std::string name;
  std::size_t rows = 0;
  std::function<void(std::size_t row, std::vector<Cell>& cells)> fill;
  std::vector<double> widths;
  std::optional<std::size_t> header;
  bool filter = false;
};

// A file of that one sheet: the same bytes as the workbook of a Sheet holding those rows.
std::string workbook_of(const RowSheet& sheet);

// A one-sheet workbook written as its rows come, each row given once and written at once: for a
// sheet too large to hold or to make twice. Its bytes are those of `workbook` of a Sheet holding
// the same rows.
class SheetWriter {
 public:
  // `room`: about the bytes the rows take written, made room for at once (rows past it are still
  // written, at the cost of moving those before).
  SheetWriter(std::string name, std::optional<std::size_t> header, bool filter,
              std::vector<double> widths, std::size_t room);
  SheetWriter(SheetWriter&&) noexcept;
  SheetWriter& operator=(SheetWriter&&) noexcept;
  ~SheetWriter();

  void add(const std::vector<Cell>& row);
  std::size_t rows() const;
  // The file's bytes; nothing may be added after.
  std::string finish() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The tab names the writer gives `sheets`, in order: forbidden characters removed, cut to 31
// characters, "Sheet" for a blank name, " (2)", " (3)", ... against names already taken
// (ASCII letters compared without case).
std::vector<std::string> sheet_names(const std::vector<Sheet>& sheets);

// Column letters of a 0-based index: 0 "A", 25 "Z", 26 "AA", 702 "AAA".
std::string column(std::size_t index);
// "SUM(C2:C9)" for column 2, rows 1 to 8 (0-based, inclusive); "0" when last < first.
std::string sum(std::size_t column_index, std::size_t first_row, std::size_t last_row);
// XML text escape: & < > " escaped; tab, line feed and carriage return kept; other control
// characters, U+FFFE and U+FFFF dropped. Invalid UTF-8 reads as U+FFFD.
std::string esc(std::string_view text);
// "A2:F30" to "$A$2:$F$30".
std::string absolute(std::string_view range);
// The auto-filter range of a sheet ("A1:F11"), or none.
std::optional<std::string> filter_range(const Sheet& sheet);
// The width a cell asks of its column, in characters.
std::size_t shown_width(const Cell& cell);
// The width of every column up to the longest row: given ones unchanged, others from the cells,
// between 8 and 62.
std::vector<double> widths(const Sheet& sheet);

// The shortest text that reads back as `value`, without an exponent: 3 for 3.0, 0.0000001.
// REQUIRES: a finite value.
std::string number_text(double value);
// Cents as plain dollars: -1234.56, 0.05, 0.00.
std::string money_value(std::int64_t cents);

}  // namespace fin_report::xlsx
