// fin_ingest/statement.hpp: what every statement reader gives: the lines of a statement, the
// reading error shown to the user unchanged, and how a CSV export signs its amounts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_core/day.hpp"
#include "fin_core/money.hpp"

namespace fin_ingest {

using fin_core::day::Day;
using fin_core::money::Money;

// One statement line, in file order. `cents` carries the sign as the file gives it: negative is
// money out for files that follow that convention (card exports may list charges as positive).
struct ParsedTxn {
  Day day{};
  Money cents;
  std::string payee;  // may be empty
  std::string memo;   // may be empty
  bool operator==(const ParsedTxn&) const = default;
};

class IngestError {
 public:
  enum class Kind { NoDateColumn, NoAmountColumn, BadRow, EmptyFile, NotOfx, Message };

  static IngestError no_date_column() { return IngestError(Kind::NoDateColumn, 0, {}); }
  static IngestError no_amount_column() { return IngestError(Kind::NoAmountColumn, 0, {}); }
  // `row` is the reader's own count (the CSV header is row 1; OFX transactions count from 1).
  static IngestError bad_row(std::uint64_t row, std::string message) {
    return IngestError(Kind::BadRow, row, std::move(message));
  }
  static IngestError empty_file() { return IngestError(Kind::EmptyFile, 0, {}); }
  static IngestError not_ofx() { return IngestError(Kind::NotOfx, 0, {}); }
  // A whole sentence, shown as it is.
  static IngestError message(std::string text) {
    return IngestError(Kind::Message, 0, std::move(text));
  }

  Kind kind() const { return kind_; }
  std::uint64_t row() const { return row_; }             // BadRow only, else 0
  const std::string& detail() const { return detail_; }  // BadRow's message or Message's text
  // The display text: "could not find a date column", "row 7: bad date 'x'", ...
  std::string text() const;
  // The kind as the page knows it: "no_date_column", "no_amount_column", "bad_row",
  // "empty_file", "not_ofx"; empty for a reader's own message.
  std::string_view kind_name() const;

  bool operator==(const IngestError&) const = default;

 private:
  IngestError(Kind kind, std::uint64_t row, std::string detail)
      : kind_(kind), row_(row), detail_(std::move(detail)) {}
  Kind kind_;
  std::uint64_t row_;
  std::string detail_;
};

// How a CSV export signs its amounts.
struct SignLayout {
  bool single_column = false;  // an amount column and no debit/credit marker column
  bool card_headers = false;   // the header names a card issuer's export columns
  bool operator==(const SignLayout&) const = default;
};

}  // namespace fin_ingest
