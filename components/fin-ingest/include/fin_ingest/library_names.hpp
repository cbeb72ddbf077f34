// fin_ingest/library_names.hpp: where in the document library a filed item goes and what its
// file is called. Pure: these functions never touch the disk. Every folder is built from
// separate components and every component, file names included, is one safe path component:
// no separator, no control character, never "." or "..", never a leading dot, and at most 120
// bytes (long outside names are cut at a character boundary).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fin_core/day.hpp"

namespace fin_ingest::library {

using fin_core::day::Day;

// The kinds under which the library files a document; the codes 0 to 5 are their order.
enum class LibraryKind : std::uint8_t { Statement, Bill, Receipt, Paystub, Tax, Other };

// The filing facts of an imported statement file.
struct StatementMeta {
  std::string institution;  // the bank or card issuer
  std::string account;      // the account's type label ("Checking", "Credit card", ...)
  std::string extension;    // with or without a leading dot
  std::optional<std::string> last4;
  Day date{};  // the statement date
};

// The filing facts of any other document.
struct DocMeta {
  LibraryKind kind = LibraryKind::Other;
  std::string form;         // a tax form's label ("W-2"); empty for other kinds
  std::string name;         // institution, biller, merchant, employer or payer; may be empty
  std::string detail;       // a second label, such as a bill's kind ("Electric"); may be empty
  std::string source_name;  // the file name the document came in as
  std::string extension;    // with or without a leading dot
  std::optional<std::string> last4;
  std::optional<std::int32_t> tax_year;
  std::optional<Day> date;
};

// The text made safe as one path component: the characters " * / : < > ? \ | and every control
// character become spaces, the bidirectional formatting marks are dropped (as by
// fin_core::text::plain_text), white space runs become single spaces, words of dots only are
// dropped and dots at either end are removed. Letter case is kept; the result may be empty.
std::string clean(std::string_view text);

// "Statements" / institution (or "Other") / year.
std::filesystem::path folder(const StatementMeta& meta);
// "2026-01-31 Acme Bank Checking 1234 statement.pdf".
std::string file_name(const StatementMeta& meta);

// By kind: "Statements" or "Bills" / name (or "Other") / year; "Receipts", "Paystubs", "Tax" or
// "Other" / year; the year is "Undated" when the document has none.
std::filesystem::path doc_folder(const DocMeta& meta);
// "2026-02-15 City Power Electric bill 0042.pdf", "receipt (IMG_0001).jpeg", ...
std::string doc_file_name(const DocMeta& meta);

// The candidate when no member of `taken` names it (texts with forward slashes, ASCII case
// ignored), else the first of "stem (2).ext", "stem (3).ext", ... in its folder that none names.
std::filesystem::path unique_path(std::filesystem::path candidate,
                                  const std::set<std::string>& taken);

}  // namespace fin_ingest::library
