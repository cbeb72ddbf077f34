// fin_app/reports/exports.hpp: the lines of a range read from the books as export rows, as CSV text
// or a one-sheet workbook, and written as a new file in the Exports folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_db/sides.hpp"
#include "fin_report/exports.hpp"

namespace fin_app {
class App;
}

namespace fin_app::exports {

using fin_core::day::Day;

// The rows, and whether the business side of the books is on (the Side column's presence).
struct ExportRows {
  std::vector<fin_report::exports::Row> rows;
  bool business = false;
};

// The lines from `from` to `to` inclusive, by day then id. While the business side is on, `side`
// (none for both) chooses the side and split lines whose parts sit on different sides give one
// row per part; while it is off `side` is not looked at. A start after the end gives no rows.
Result<ExportRows> export_rows(const App& app, Day from, Day to,
                               std::optional<fin_db::sides::Side> side);

// "Date,Account,Payee,Memo,Amount,Category[,Side]" and one line per row, each ended by CR LF.
Result<std::string> side_transactions_csv(const App& app, Day from, Day to,
                                          std::optional<fin_db::sides::Side> side);
// The workbook of one sheet "Transactions"; refused before anything is built when the rows would
// not fit under the header of one sheet.
Result<std::string> side_transactions_xlsx(const App& app, Day from, Day to,
                                           std::optional<fin_db::sides::Side> side);

// Writes the CSV (or the workbook) as a new file in `folder`, named from the parsed days
// ("marlow-transactions-2026-01-01-to-2026-01-31", with "personal-" or "business-" after "marlow-"
// when one side is asked for while the business side is on), " (2)", " (3)", ... when taken.
// Answers the path.
Result<std::filesystem::path> export_side_transactions(const App& app,
                                                       const std::filesystem::path& folder,
                                                       Day from, Day to,
                                                       std::optional<fin_db::sides::Side> side);
Result<std::filesystem::path> export_side_transactions_xlsx(
    const App& app, const std::filesystem::path& folder, Day from, Day to,
    std::optional<fin_db::sides::Side> side);

}  // namespace fin_app::exports
