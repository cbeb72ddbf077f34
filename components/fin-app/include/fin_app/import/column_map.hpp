// fin_app/import/column_map.hpp: mapping a CSV file's columns by hand when the reader does not know
// its header: a preview with a guessed pick, and the pick the user confirms.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "fin_app/app_error.hpp"
#include "fin_app/import/import.hpp"

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_app::csv_mapping {

// Which column plays which role, as zero-based indexes.
struct ColumnPick {
  std::optional<std::size_t> date;
  std::optional<std::size_t> description;
  std::optional<std::size_t> amount;
  std::optional<std::size_t> debit;   // money out
  std::optional<std::size_t> credit;  // money in
  bool operator==(const ColumnPick&) const = default;
};

struct CsvPreview {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;  // at most 5
  ColumnPick guess;
  bool operator==(const CsvPreview&) const = default;
};

inline constexpr std::size_t kPreviewRows = 5;

// The pick the header words suggest. A role whose first matching header an earlier role took
// stays empty. With an amount column there is no debit or credit. Money out and money in are
// first the headers made of their usual words alone, with or without "Amount" ("Debit", "Amount
// Credit", "Withdrawal Amount", "Paid out", "Money In", "In"), which are never the amount column.
ColumnPick guess(std::span<const std::string> headers);

// {"date","description","amount","debit","credit"}, null for none.
fin_core::json::OrderedJson to_json(const ColumnPick& pick);
// {"headers","rows","guess"}.
fin_core::json::OrderedJson to_json(const CsvPreview& preview);

// The file with its header row renamed by the pick to the names the statement reader knows
// (the other columns "col1", "col2", ...), or the refusal: "This doesn't look like a CSV table
// with a header row.", "Pick columns from this file.", "Pick the column with the date.", "Pick
// the amount column, or the money out and money in columns.", "Each column can only be used
// once.", in that order; then "{n} rows would come in as $0.00 while "{column}" holds {money} on
// them ..." when rows with a figure in another column have nothing in the columns the reader
// takes amounts from (the amount column alone when one is picked). Needs no books.
tl::expected<std::string, std::string> mapped_file(std::string_view bytes, const ColumnPick& pick);

// The page's pick: an object (a missing key is none, other keys are ignored) or an array of the
// five values in order; each a non-negative integer or null.
tl::expected<ColumnPick, std::string> read_pick(const fin_core::json::Json& value);

}  // namespace fin_app::csv_mapping

namespace fin_app {
class App;
}

namespace fin_app::csv_mapping {

// The header, the first 5 rows and a guessed pick. "This doesn't look like a CSV table with a
// header row."
Result<csv_mapping::CsvPreview> csv_preview(const App& app, std::string_view bytes);
// Renames the picked columns to the names the reader knows and imports the rewritten file
// with import_file. "Pick columns from this file.", "Pick the column with the date.", "Pick
// the amount column, or the money out and money in columns.", "Each column can only be used
// once.", in that order.
Result<ImportReport> import_file_mapped(App& app, std::string_view name, std::string_view bytes,
                                        std::string_view account, std::string_view kind,
                                        const csv_mapping::ColumnPick& pick);

}  // namespace fin_app::csv_mapping
