// fin_report/exports.hpp: the transaction export from plain rows: one row per line, or per split
// part where the parts sit on different sides; the CSV text and the one-sheet workbook; the file
// names; and the writer of new files in the Exports folder. (The module's natural name is a C++
// keyword.)
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"

namespace fin_report::exports {

enum class Side { Personal, Business };

// One exported row.
struct Row {
  fin_core::day::Day day{};
  std::string account;  // empty when the account is not an open one
  std::string payee;
  std::string memo;
  std::string category;  // of the line or of the split part; empty when none
  std::string side;      // "Personal" or "Business" while the business side is on, else empty
  std::int64_t cents = 0;
  bool operator==(const Row&) const = default;
};

// One ledger line as the store gives it.
struct Line {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  std::string payee;
  std::string memo;
  std::optional<std::string> category;
};

// One split part of a line, with its own side (none: the line's).
struct Part {
  std::string category;
  std::int64_t cents = 0;
  std::optional<Side> side;
};

// What the rows are built from besides the lines.
struct Books {
  std::map<std::int64_t, std::string> account_names;  // the open accounts
  std::map<std::int64_t, Side> account_sides;
  std::map<std::int64_t, Side> line_sides;          // lines with a side of their own
  std::map<std::int64_t, std::vector<Part>> parts;  // by line id, in the parts' order
};

// The rows of `lines`, ordered by day and then line id. A line's side is its own, else its
// account's, else personal. `business`: whether the business side of the books is on; while it
// is off, sides and split parts are not looked at. `only`: the one side asked for, none for all.
// For all sides a split line gives one row per part only when some part is on another side;
// for one side it gives one row per part on that side.
std::vector<Row> rows(std::vector<Line> lines, const Books& books, bool business,
                      std::optional<Side> only);
// The rows of one line, as `rows` makes them, appended to `out`: for lines that arrive one at a
// time already in that order.
void add_rows(Line&& line, const Books& books, bool business, std::optional<Side> only,
              std::vector<Row>& out);

// A day sent by the page: trimmed, then exactly "%Y-%m-%d"; else "not a date: {}" with the text
// as it was sent.
[[nodiscard]] tl::expected<fin_core::day::Day, std::string> read_day(std::string_view text);

// One CSV field: an apostrophe before a text a spreadsheet would run as a formula (first
// character tab, carriage return, "+", "-", "=" or "@", and not a number), then quoted when it
// holds a comma, a double quote or a line break.
std::string cell(std::string_view text);
// Cents as plain dollars: -12.34, 0.07.
std::string amount(std::int64_t cents);

// "Date,Account,Payee,Memo,Amount,Category" (",Side" while the business side is on), every line
// ended with CR LF.
std::string csv(const std::vector<Row>& rows, bool business);

// Whether `lines` rows fit under the header of one sheet (1,048,575 do); else "That range has too
// many lines for one sheet. Export it as CSV, or pick a shorter range."
[[nodiscard]] tl::expected<void, std::string> fits_one_sheet(std::size_t lines);

// The workbook of one sheet "Transactions": the header row styled, frozen and filtered, dates,
// money. Refused as `fits_one_sheet` says. The rows' texts are moved into the sheet.
[[nodiscard]] tl::expected<std::string, std::string> workbook(std::vector<Row>&& rows,
                                                              bool business);

// The workbook of `workbook`, written as its rows come, each row once: an export of a million
// lines holds none of its rows.
class WorkbookRows {
 public:
  // `expected`: about how many rows will come (room is made for them at once).
  WorkbookRows(bool business, std::size_t expected);
  WorkbookRows(WorkbookRows&&) noexcept;
  WorkbookRows& operator=(WorkbookRows&&) noexcept;
  ~WorkbookRows();

  void add(const Row& row);
  // The file's bytes; refused as `fits_one_sheet` says when more rows came than one sheet holds.
  [[nodiscard]] tl::expected<std::string, std::string> finish() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "marlow-transactions-2025-01-01-to-2025-01-31", or with "personal-" or "business-" after
// "marlow-" when one side was asked for while the business side is on.
std::string file_name(fin_core::day::Day from, fin_core::day::Day to, std::optional<Side> side);

// Writes `bytes` as a new file "{name}.{extension}" in `folder`, or "{name} (2).{extension}",
// "(3)", ... when taken; the folder, where its path leads now, is made with its missing parents
// private to the owner and opened with no link followed. The file is 0600; nothing is replaced,
// followed or left half-written. Answers the path, or the operating system's error text.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> write_new(
    const std::filesystem::path& folder, std::string_view name, std::string_view extension,
    std::string_view bytes);

}  // namespace fin_report::exports
