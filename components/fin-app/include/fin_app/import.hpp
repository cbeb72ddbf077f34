// fin_app/import.hpp: the result of bringing one statement into the books, and the pure rules
// the import uses to name the filed copy.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_core/money.hpp"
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
  std::optional<std::int64_t> balance_after_cents;
  std::optional<bool> reconciled;                // both balances known and equal
  std::optional<std::int64_t> difference_cents;  // statement balance minus balance after
  bool operator==(const ImportReport&) const = default;
};

// {"account","parsed","added","skippedDuplicates","uncategorized","totalCents","periodEnd",
// "filedAs","statementBalanceCents","balanceAfterCents","reconciled","differenceCents"}.
fin_core::json::OrderedJson to_json(const ImportReport& report);

namespace statement_import {

// A statement's lines and stated closing balance, read from its bytes. Reading touches neither
// the store nor the application, so it can run before the books are taken for the import.
struct Read {
  tl::expected<std::vector<fin_ingest::ParsedTxn>, AppError> lines;  // or the reader's error
  std::optional<fin_core::money::Money> balance;
};
Read read(std::string_view bytes, const fin_core::Clock& clock);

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
