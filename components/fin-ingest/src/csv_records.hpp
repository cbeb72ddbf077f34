// csv_records.hpp: the CSV record reader under the CSV and holdings readers.
//
// Double-quote quoting with doubled quotes inside; records end at "\n", "\r\n" or "\r" outside
// quotes; empty lines are no records; a quote that does not open a field is an ordinary
// character, and text after a closing quote belongs to the field. Fields are trimmed of white
// space. A UTF-8 byte-order mark at the very start is skipped. The one error is a quoted field
// that is never closed.
#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace fin_ingest {

class CsvRecords {
 public:
  // `text` must outlive the reader.
  CsvRecords(std::string_view text, char delimiter);

  // Reads the next record into `fields`, keeping at most `keep` of its first fields (the rest
  // are read past). The views stay valid until the next call. Gives false at the end of the
  // text, or the error text of a record that cannot be read (the reader then stays at the end).
  [[nodiscard]] tl::expected<bool, std::string> next(
      std::vector<std::string_view>& fields,
      std::size_t keep = std::numeric_limits<std::size_t>::max());

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;  // physical line at pos_, for error texts
  char delimiter_;
  std::string scratch_;  // the current record's unquoted fields, end to end
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

}  // namespace fin_ingest
