// fin_app/import/import.hpp: the result of bringing one statement into the books, and the pure
// rules the import uses to name the filed copy.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_core/money.hpp"
#include "fin_ingest/ocr.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_app {

struct ImportReport {
  std::string account;  // the name the import used, trimmed
  std::uint64_t parsed = 0;
  std::uint64_t added = 0;
  std::uint64_t skipped_duplicates = 0;   // added + skipped_duplicates == parsed
  std::uint64_t uncategorized = 0;        // read lines without a category, skipped ones too
  std::int64_t total_cents = 0;           // the read lines' sum, after any sign reversal
  std::optional<std::string> period_end;  // the latest line day, "%Y-%m-%d"
  std::optional<std::string> filed_as;    // where the library holds the file's copy
  std::optional<std::int64_t> statement_balance_cents;
  // The account's balance after the import, as the accounts list shows it; none when the list
  // does not show the account.
  std::optional<std::int64_t> balance_after_cents;
  // The statement's balance is checked against the books on the day it is stated for, so lines
  // after that day (a later statement imported first) make no difference.
  std::optional<bool> reconciled;                // the statement and closing-day balances equal
  std::optional<std::int64_t> difference_cents;  // statement balance minus closing-day balance
  // The account's book balance on that day; none when the statement states no balance.
  std::optional<std::int64_t> closing_day_balance_cents;
  bool operator==(const ImportReport&) const = default;
};

// {"account","parsed","added","skippedDuplicates","uncategorized","totalCents","periodEnd",
// "filedAs","statementBalanceCents","balanceAfterCents","reconciled","differenceCents",
// "closingDayBalanceCents"}.
fin_core::json::OrderedJson to_json(const ImportReport& report);

namespace statement_import {

// A file larger than this, or of more lines, is refused before it is read: no real statement
// comes near either, and reading one costs several times its size.
inline constexpr std::uint64_t kMaxStatementBytes = 20'000'000;
inline constexpr std::uint64_t kMaxStatementLines = 500'000;
inline constexpr std::string_view kTooLarge = "This file is too large to be a statement.";
inline constexpr std::string_view kTooManyLines = "This file has too many lines to be a statement.";
// The refusal of a file past either cap (lines counted by their line feeds, or carriage returns
// where it has more of those); none within them.
std::optional<std::string_view> size_refusal(std::string_view bytes);

// A statement's lines and stated closing balance, read from its bytes. Reading touches neither
// the store nor the application, so it can run before the books are taken for the import.
// A closing balance as the statement states it, with the day it is for.
using Stated = std::pair<fin_core::day::Day, fin_core::money::Money>;
// The lines of a large statement, read once and kept compactly (import.cpp).
class KeptLines;
struct Read {
  tl::expected<std::vector<fin_ingest::ParsedTxn>, AppError> lines;  // or the reader's error
  std::optional<Stated> balance;
  // A CSV of more lines than one part: its lines, made plain, kept here compactly (`lines`
  // empty), about the size of the file; the import hands them over a part at a time and lets
  // them go once they are stored, so the bytes are read once.
  std::shared_ptr<const KeptLines> kept = nullptr;
  // A CSV of more lines than are kept: read through here to find any error, its lines left in
  // the bytes (`lines` empty), which the import, handed the same bytes, reads a part at a time
  // at each of its passes. The largest statements so hold no second copy of themselves.
  bool in_bytes = false;
};
// The lines read; none on a reader's error or when they were kept or left in the bytes.
std::span<const fin_ingest::ParsedTxn> lines_of(const Read& read);
// How many lines the import reads, and stores, at a time: a large statement's lines are never
// all held as read lines. Tests make it small.
inline constexpr std::size_t kPartLines = 20'000;
std::size_t part_lines();
void set_part_lines(std::size_t lines);
// Past this many lines a statement's lines are left in its bytes rather than kept. Tests make it
// small.
inline constexpr std::size_t kKeptLines = 250'000;
void set_kept_lines(std::size_t lines);
// A PDF with no text of its own is read from its page pictures with `engine`, when one is given;
// the reader's "looks scanned" refusal stays when no page yields text. A file past the caps
// reads as their refusal.
Read read(std::string_view bytes, const fin_core::Clock& clock,
          const fin_ingest::ocr::Ocr* engine = nullptr);
// The same from a statement's text, as a PDF's pages or their recognition give it.
Read read_text(std::string_view text, const fin_core::Clock& clock);

// A reader's error as the application's: its text, and its kind ("no_date_column", ...).
AppError reading_error(const fin_ingest::IngestError& e);

// The label an account kind gets in a filed statement's name: "checking" is "Checking", "credit"
// is "Credit card", ...; "Statement" for a kind outside the list.
std::string_view kind_label(std::string_view kind);

// "bank", "main", "checking", "credit card", ...: a name that says nothing of the institution
// (trimmed, lower-cased).
bool is_generic_account_name(std::string_view name);

// The model's input for naming a statement from its header.
std::string naming_prompt(std::string_view header);

// What a model reply may change in a filed statement's facts.
struct Naming {
  std::optional<std::string> institution;
  std::optional<std::string> last4;
  bool operator==(const Naming&) const = default;
};

// The fields of the model's reply that the header bears out: the institution only for a generic
// account name, and only when it is short, plain and found in the header; the last four digits
// only when they are four ASCII digits found in the header. Nothing for a reply that is not JSON.
Naming read_naming(std::string_view reply, std::string_view header, std::string_view account);

}  // namespace statement_import

}  // namespace fin_app

namespace fin_app {
class App;
}

namespace fin_app::statement_import {

// import_rows' store work, which import_rows runs in one transaction.
Result<ImportReport> store_rows(App& app, std::vector<fin_ingest::ParsedTxn> lines,
                                std::optional<std::string_view> bytes,
                                std::optional<statement_import::Stated> balance,
                                std::string_view account, std::string_view kind);
// Each records its changes under the history author "statement" and puts the earlier author
// back. "Give the account a name." for a blank account; the reader's text for a file it can't
// read; a line in a closed month refuses the whole statement before anything is written, and
// so does a line above 100,000,000,000 cents either way ("Line {n} of the statement: That
// amount is too large."). An import that answers a failure leaves none of its lines (and no
// account it added), except where the filed copy failed, whose text says the lines stay.

// Reads the statement bytes (PDF, OFX/QFX or CSV) into the named account, found or added.
Result<ImportReport> import_statement(App& app, std::string_view bytes, std::string_view account,
                                      std::string_view kind);
// The same from what statement_import::read gave for those bytes.
// Without bytes (a recognised text) no CSV signs are looked at.
Result<ImportReport> import_read(App& app, statement_import::Read read,
                                 std::optional<std::string_view> bytes, std::string_view account,
                                 std::string_view kind);
// The same from a statement's recognised text.
Result<ImportReport> import_statement_text(App& app, std::string_view text,
                                           std::string_view account, std::string_view kind);
// The common core from read lines; `account` is trimmed and not blank. With `bytes`, a CSV's
// signs may be turned over for the account. Runs the after-import passes.
Result<ImportReport> import_rows(App& app, std::vector<fin_ingest::ParsedTxn> lines,
                                 std::optional<std::string_view> bytes,
                                 std::optional<statement_import::Stated> balance,
                                 std::string_view account, std::string_view kind);
// import_statement, then a copy of the file (only its name's extension is used) into the
// library when lines were added, then the content hash remembered. "The transactions were
// imported, but filing the original failed: {}".
Result<ImportReport> import_file(App& app, std::string_view name, std::string_view bytes,
                                 std::string_view account, std::string_view kind);
// The same from what statement_import::read gave for those bytes.
Result<ImportReport> import_file(App& app, std::string_view name, std::string_view bytes,
                                 statement_import::Read read, std::string_view account,
                                 std::string_view kind);

}  // namespace fin_app::statement_import
