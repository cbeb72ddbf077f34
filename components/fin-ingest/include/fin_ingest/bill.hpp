// fin_ingest/bill.hpp: what a bill or card statement says: who sent it, its kind, the amount and
// minimum due, the due and statement dates and the account's last four digits. Pure functions of
// the text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "fin_core/day.hpp"
#include "fin_core/money.hpp"
#include "fin_ingest/billers.hpp"

namespace fin_ingest::bill {

using fin_core::day::Day;
using fin_core::money::Money;

struct Bill {
  std::string name;  // the biller; empty when none was found
  std::string kind;  // "Credit card", "Mortgage", "Electric", ... or empty
  std::optional<Money> amount_due;
  std::optional<Money> minimum_due;
  std::optional<Day> due_date;
  std::optional<Day> statement_date;
  std::optional<std::string> last4;                // exactly four ASCII digits
  bool known = false;                              // `name` is a known biller's display name
  std::optional<billers::BillerKind> biller_kind;  // set exactly when `known`
  bool operator==(const Bill&) const = default;
};

// Reads everything the text offers; what is not found stays empty. Never fails.
Bill parse_bill(std::string_view text);

// What a bank or card statement says of its own account, read so that a payee on it never
// names the account. Its head is the lines above the first dated line: the bank as named in the
// head's first ten lines, the account's own name written before its number in the head
// ("Account: Joint Checking XXXX4321" gives "Joint Checking"), and the number's last four digits,
// from the head's account line, else by the bill reader's account labels; an amount written
// after a number ("XXXX9876 -100.00") gives none of its digits.
struct StatementHeader {
  std::string institution;  // empty when the top names none
  std::string account;      // empty when the statement gives no name beside the number
  std::optional<std::string> last4;
  bool operator==(const StatementHeader&) const = default;
};
StatementHeader read_statement_header(std::string_view text);

// True when the text names a due date and an amount due by one of their labels.
bool looks_like_bill(std::string_view text);

// A company name as a person would write it: separators trimmed, trailing legal suffixes ("Inc",
// "LLC", "Co", ...) dropped, and a name written all in capitals put in title case.
std::string tidy_name(std::string_view name);

}  // namespace fin_ingest::bill
