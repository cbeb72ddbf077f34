// fin_ingest/csv_reader.hpp: bank and card CSV exports of any common dialect, read without being
// told the dialect: the header line is found by its words, the delimiter guessed from it and
// the columns recognised by their names. Every operation takes text already decoded to UTF-8.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_ingest/statement.hpp"

namespace fin_ingest::csv_reader {

// Where each role lies in the header, as zero-based column indexes.
struct Columns {
  std::size_t date = 0;
  std::optional<std::size_t> amount;
  std::optional<std::size_t> debit;   // money out
  std::optional<std::size_t> credit;  // money in
  std::optional<std::size_t> dr_cr;   // marks a line as debit or credit
  std::optional<std::size_t> payee;
  std::optional<std::size_t> memo;
  bool operator==(const Columns&) const = default;
};

// Every dated row as a line, in file order; the header is row 1 in error texts. Rows whose date
// field is empty are skipped. Fails at the first bad row.
[[nodiscard]] tl::expected<std::vector<ParsedTxn>, IngestError> parse(std::string_view text);

// The same lines a part at a time, so that a large file's lines are never all held.
class Reader {
 public:
  // `text` must outlive the reader.
  explicit Reader(std::string_view text);
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  // Appends up to `most` further lines to `out`: how many, 0 at the end of the text. After an
  // error (the header's, or the first bad row's) the reader stays at the end.
  [[nodiscard]] tl::expected<std::size_t, IngestError> next(std::vector<ParsedTxn>& out,
                                                            std::size_t most);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The tail of the text from the header line: the first line holding "date" (any letter case)
// and a comma, semicolon or tab. The whole text when no line qualifies.
std::string_view from_header(std::string_view text);

// ';' when semicolons outnumber commas and are at least as many as tabs, else '\t' when tabs
// outnumber commas, else ','.
char sniff_delimiter(std::string_view line);

// The delimiter of the text's header line (from_header's first line), as every operation here
// takes it.
char delimiter_of(std::string_view text);

// One field's amount as `parse` reads it in a file of that delimiter: a trailing minus moved to
// the front, a decimal comma where the delimiter is ';', then Money::parse.
[[nodiscard]] tl::expected<fin_core::money::Money, fin_core::money::MoneyError> field_amount(
    std::string_view field, char delimiter);

// Recognises the columns by their names; NoDateColumn or NoAmountColumn when they are missing.
[[nodiscard]] tl::expected<Columns, IngestError> columns(std::span<const std::string> headers);

// How the file signs its amounts; none when its header or columns cannot be found.
std::optional<SignLayout> sign_layout(std::string_view text);

// Whether a card export lists its charges as positive: at least one payment line, all of them
// negative, and at least two other lines of which at least 75 % are positive.
bool card_signs_reversed(std::span<const ParsedTxn> lines);

// The same question asked of lines handed over one at a time.
class CardSigns {
 public:
  void add(const ParsedTxn& line);
  bool reversed() const;

 private:
  bool payment_not_negative_ = false;
  std::size_t payments_ = 0;
  std::size_t others_ = 0;
  std::size_t positive_others_ = 0;
};

// A payment to a card: a word PAYMENT, AUTOPAY or CREDIT, or "THANK YOU" anywhere (any case).
bool is_payment_line(std::string_view payee);

struct Table {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const Table&) const = default;
};

// The header names and up to `limit` data rows, for mapping columns by hand; none when the text
// has no header of at least two names.
std::optional<Table> table(std::string_view text, std::size_t limit);

// The text with its header line replaced by `names`, each quoted, joined by the file's delimiter;
// the lines before and after the header are kept as they are.
std::string with_header(std::string_view text, std::span<const std::string> names);

}  // namespace fin_ingest::csv_reader
