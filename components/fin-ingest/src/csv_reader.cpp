// csv_reader.cpp: header finding, column recognition, amount forms and sign questions for CSV
// statement exports.
#include "fin_ingest/csv_reader.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "fin_core/result.hpp"

#include "csv_records.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "words.hpp"

namespace fin_ingest::csv_reader {

namespace {

using fin_core::money::MoneyError;
using fin_core::text::ascii_lower;

// Turns the text of a CSV statement export into dated, signed transactions. from_header passes
// over any preamble, sniff_delimiter picks the separator from the header line, columns maps header
// names to positions, and Reader::State::line turns each dated record into a ParsedTxn.
// Reader::next hands these out in batches, and parse drains a Reader in one call. The same header
// steps serve table, sign_layout and with_header, while CardSigns tallies parsed lines to decide
// whether a card export has its signs turned round. Views of the caller's text are held between
// calls, so that text must outlive a Reader.
constexpr std::array<std::string_view, 7> kDateWords = {
    "date",        "post date",    "trans date",      "posted date",
    "trans. date", "posting date", "transaction date"};
// Entries in these lists must be trimmed and lower case, because they are compared for equality
// with names that folded() has put in that form. "Amount" matches, "Amount (USD)" does not.
constexpr std::array<std::string_view, 3> kAmountWords = {"amt", "transaction amount", "amount"};
constexpr std::array<std::string_view, 5> kDebitWords = {"debit", "charges", "money out",
                                                         "withdrawal", "withdrawals"};
constexpr std::array<std::string_view, 5> kCreditWords = {"deposits", "money in", "payments",
                                                          "deposit", "credit"};
// The order counts here, unlike in the other lists: columns() looks for each word in turn, so the
// headers "Name,Description" give column 1 as the payee.
constexpr std::array<std::string_view, 6> kPayeeWords = {
    "description", "payee", "name", "merchant", "details", "original description"};
constexpr std::array<std::string_view, 4> kMemoWords = {"reference", "notes", "memo", "note"};
constexpr std::array<std::string_view, 3> kDrCrWords = {"transaction type", "dr/cr", "type"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), name) != words.end();
}

// The leftmost header equal to any of the words.
template <std::size_t N>
std::optional<std::size_t> leftmost(const std::vector<std::string>& names,
                                    const std::array<std::string_view, N>& words) {
  // Headers are the outer loop, so position decides and the order of the words does not:
  // "Amount,Amt" gives 0 although "amt" comes first in its list.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (is_one_of(names[i], words)) return i;
  return std::nullopt;
}

// Names keep their places, so an index into the result is also a field index in the records.
std::vector<std::string> folded(std::span<const std::string> headers) {
  std::vector<std::string> out;
  out.reserve(headers.size());
  for (const auto& h : headers) out.push_back(ascii_lower(fin_core::text::trim_view(h)));
  return out;
}

bool contains_date_word(std::string_view line) {
  // Writing the bound as i + 4 <= size avoids the unsigned wrap that size() - 4 would give for a
  // line shorter than four characters.
  for (std::size_t i = 0; i + 4 <= line.size(); ++i)
    if (fin_core::text::iequals_ascii(line.substr(i, 4), "date")) return true;
  return false;
}

// The header line of a tail that `from_header` gave, without its line ending.
std::string_view first_line(std::string_view tail) {
  // Without a '\n', find gives npos and substr takes the whole tail.
  std::string_view line = tail.substr(0, tail.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

struct Header {
  char delimiter = ',';
  std::string_view tail;
  std::vector<std::string> names;
};

// Finds the header line and reads its names; the reader's error text on failure.
tl::expected<Header, std::string> read_header(std::string_view text) {
  Header h;
  h.tail = from_header(text);
  // The delimiter has to be known before the record reader is built, so it is counted on the raw
  // header line first.
  h.delimiter = sniff_delimiter(first_line(h.tail));
  CsvRecords records(h.tail, h.delimiter);
  std::vector<std::string_view> fields;
  auto got = records.next(fields);
  // A text with no record is not an error here: fields stays empty, and so do the names, which
  // columns() then rejects for want of a date.
  if (!got) return tl::unexpected(got.error());
  // The names are copied because the views in fields point into the local record reader and end
  // with it.
  h.names.assign(fields.begin(), fields.end());
  return h;
}

// Removes repeated marks as well, where CsvRecords passes over a single one.
std::string_view skip_byte_order_marks(std::string_view text) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace

// The header is the first line holding both a possible delimiter and "date" in any case. For
// "Checking account\nDate,Amount\n" the result starts at "Date". It is a suffix of the same
// memory, which with_header relies on for its pointer arithmetic.
std::string_view from_header(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    const std::string_view line =
        text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (line.find_first_of(",;\t") != std::string_view::npos && contains_date_word(line))
      return text.substr(start);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // With no such line the whole text comes back, and callers treat its first record as the header.
  return text;
}

tl::expected<Money, MoneyError> field_amount(std::string_view field, char delimiter) {
  std::string text = fin_core::text::trim(field);
  // A trailing minus moves to the front, so "12.50-" becomes "-12.50". The size test leaves a lone
  // "-" as it is.
  if (text.size() > 1 && text.back() == '-') {
    text.pop_back();
    text = "-" + fin_core::text::trim(text);
  }
  // In a semicolon file a comma is taken as the decimal mark: "1.234,56" becomes "1234.56". A
  // value without a comma keeps its dots, so "12.50" is unchanged.
  if (delimiter == ';' && text.find(',') != std::string::npos) {
    // The dots must go before the comma is turned into one, or the new decimal point would be
    // erased too.
    std::erase(text, '.');
    std::replace(text.begin(), text.end(), ',', '.');
  }
  return Money::parse(text);
}

char delimiter_of(std::string_view text) {
  return sniff_delimiter(first_line(from_header(text)));
}

// Comma is the fallback and wins ties with either rival; semicolon wins a tie with tab.
// "Date;Amount;Note" has two semicolons and no comma, so it gives ';'.
char sniff_delimiter(std::string_view line) {
  const auto commas = std::count(line.begin(), line.end(), ',');
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  const auto tabs = std::count(line.begin(), line.end(), '\t');
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas) return '\t';
  return ',';
}

// A date column is required, and so is at least one of amount, debit or credit. The other columns
// are optional and stay unset when their names are missing.
tl::expected<Columns, IngestError> columns(std::span<const std::string> headers) {
  const auto names = folded(headers);
  const auto date = leftmost(names, kDateWords);
  if (!date) return tl::unexpected(IngestError::no_date_column());
  Columns c;
  c.date = *date;
  c.amount = leftmost(names, kAmountWords);
  c.debit = leftmost(names, kDebitWords);
  c.credit = leftmost(names, kCreditWords);
  if (!c.amount && !c.debit && !c.credit) return tl::unexpected(IngestError::no_amount_column());
  c.dr_cr = leftmost(names, kDrCrWords);
  c.memo = leftmost(names, kMemoWords);
  for (const auto word : kPayeeWords) {
    const auto at = std::find(names.begin(), names.end(), word);
    if (at != names.end()) {
      c.payee = static_cast<std::size_t>(at - names.begin());
      break;
    }
  }
  return c;
}

// Everything a Reader carries between batches. line() may run only after open() has succeeded,
// since records is empty until then. The views in fields point into the buffer of records and
// change with each read.
struct Reader::State {
  std::string_view text;
  bool opened = false;
  bool done = false;
  Header header;
  Columns columns;
  std::size_t keep = 0;
  std::optional<CsvRecords> records;
  std::vector<std::string_view> fields;
  // Counts records, with the header as row 1. line() adds one before reading, so the first record
  // after the header is row 2 in error texts; empty lines are not counted.
  std::uint64_t row = 1;

  tl::expected<void, IngestError> open() {
    opened = true;
    if (fin_core::text::trim_view(text).empty()) return tl::unexpected(IngestError::empty_file());
    auto read = read_header(text);
    if (!read) return tl::unexpected(IngestError::message(read.error()));
    header = std::move(*read);
    auto cols = csv_reader::columns(header.names);
    if (!cols) return tl::unexpected(cols.error());
    columns = *cols;
    const Columns& c = columns;
    // Ends as the rightmost wanted index plus one. With the date at 0, the payee at 1 and the
    // amount at 3, four fields are kept and the record reader drops the rest.
    keep = c.date + 1;
    for (const auto& col : {c.amount, c.debit, c.credit, c.dr_cr, c.payee, c.memo})
      if (col) keep = std::max(keep, *col + 1);
    records.emplace(header.tail, header.delimiter);
    // This second reader starts at the header again, so the header record must be consumed here or
    // line() would try to read "Date" as a date.
    if (auto skipped = records->next(fields); !skipped)
      return tl::unexpected(IngestError::message(skipped.error()));
    return {};
  }

  // The next dated row as a line; none at the end of the text.
  tl::expected<std::optional<ParsedTxn>, IngestError> line() {
    const Columns& c = columns;
    const char delimiter = header.delimiter;
    // Gives none when the column is absent or the record is too short to reach it; a blank cell
    // gives an empty view instead.
    const auto field = [&](std::optional<std::size_t> at) {
      return at && *at < fields.size() ? std::optional<std::string_view>(fields[*at])
                                       : std::nullopt;
    };
    while (true) {
      ++row;
      auto got = records->next(fields, keep);
      if (!got) return tl::unexpected(IngestError::message(got.error()));
      if (!*got) return std::nullopt;

      const auto date_text = field(c.date);
      // A record without a date, such as a totals line, is passed over but still counted in row. A
      // date that is present and unreadable stops the reading with an error.
      if (!date_text || date_text->empty()) continue;
      const auto day = dates::parse_date(*date_text);
      if (!day)
        return tl::unexpected(
            IngestError::bad_row(row, "bad date '" + std::string(*date_text) + "'"));

      Money cents;
      // A single amount column takes precedence; debit and credit columns are then not read.
      if (c.amount) {
        auto amount = field_amount(field(c.amount).value_or(""), delimiter);
        if (!amount) return tl::unexpected(IngestError::bad_row(row, amount.error().text()));
        cents = *amount;
        if (const auto marker = field(c.dr_cr)) {
          const std::string m = ascii_lower(*marker);
          // Only a positive amount is flipped: 25.00 marked "DR" becomes -25.00, while -25.00
          // marked "DR" is already an outflow and stays. Other markers change nothing.
          if ((m == "dr" || m == "debit") && cents.cents() > 0) cents = Money(-cents.cents());
        }
      } else {
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        if (const auto d = field(c.debit); d && !d->empty()) {
          auto amount = field_amount(*d, delimiter);
          if (!amount) return tl::unexpected(IngestError::bad_row(row, amount.error().text()));
          // The sign of a debit is dropped because exports write it either way: both "25.00" and
          // "-25.00" take 25.00 off the net. A credit keeps its sign.
          debit = amount->cents() < 0 ? -amount->cents() : amount->cents();
        }
        if (const auto cr = field(c.credit); cr && !cr->empty()) {
          auto amount = field_amount(*cr, delimiter);
          if (!amount) return tl::unexpected(IngestError::bad_row(row, amount.error().text()));
          credit = amount->cents();
        }
        std::int64_t net = 0;
        // A credit of 0 and a debit of 2500 cents give -2500. The checked subtraction turns a
        // result outside 64 bits into a row error, as plain signed overflow would be undefined. If
        // both cells are blank the net is 0.
        if (__builtin_sub_overflow(credit, debit, &net))
          return tl::unexpected(IngestError::bad_row(row, MoneyError::out_of_range().text()));
        cents = Money(net);
      }
      // Payee and memo are copied into strings because the next read overwrites the buffer their
      // views point into.
      return ParsedTxn{*day, cents, std::string(field(c.payee).value_or("")),
                       std::string(field(c.memo).value_or(""))};
    }
  }
};

Reader::Reader(std::string_view text) : state_(std::make_unique<State>()) {
  state_->text = text;
}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

// Appends at most `most` lines to out and gives the number added. Zero means the end, a call after
// a failure, or a `most` of 0. If a later row fails, the lines already appended by this call stay
// in out.
tl::expected<std::size_t, IngestError> Reader::next(std::vector<ParsedTxn>& out, std::size_t most) {
  State& s = *state_;
  if (s.done) return 0;
  // The reader stays at the end after an error, as the record reader does.
  s.done = true;
  if (!s.opened) MARLOW_TRY(s.open());
  std::size_t added = 0;
  while (added < most) {
    MARLOW_ASSIGN_OR_RETURN(auto line, s.line());
    if (!line) return added;
    out.push_back(std::move(*line));
    ++added;
  }
  // Reached only when the batch is full; this is the one path that lets a later call go on
  // reading.
  s.done = false;
  return added;
}

tl::expected<std::vector<ParsedTxn>, IngestError> parse(std::string_view text) {
  Reader reader(text);
  std::vector<ParsedTxn> out;
  // With the largest possible limit a single call runs to the end of the text. On an error the
  // lines gathered so far are dropped with out.
  MARLOW_TRY(reader.next(out, std::numeric_limits<std::size_t>::max()));
  return out;
}

// Any failure to read the header or find its columns gives none, so a caller learns nothing about
// why.
std::optional<SignLayout> sign_layout(std::string_view text) {
  if (from_header(text).empty()) return std::nullopt;
  auto header = read_header(text);
  if (!header) return std::nullopt;
  auto cols = columns(header->names);
  if (!cols) return std::nullopt;
  const auto names = folded(header->names);
  const auto has = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  SignLayout layout;
  layout.single_column = cols->amount.has_value() && !cols->dr_cr.has_value();
  // Either of the first two names is enough alone; the last three count only together. They are
  // matched against folded names, so they must be lower case.
  layout.card_headers = has("card member") || has("appears on your statement as") ||
                        (has("trans. date") && has("post date") && has("category"));
  return layout;
}

// "THANK YOU" may occur anywhere, but the other markers must be whole runs of letters and digits:
// "AUTOPAY 123" matches and "REPAYMENT" does not.
bool is_payment_line(std::string_view payee) {
  const std::string upper = words::ascii_upper(payee);
  if (upper.find("THANK YOU") != std::string::npos) return true;
  const auto alnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  std::size_t i = 0;
  while (i < upper.size()) {
    if (!alnum(upper[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < upper.size() && alnum(upper[j])) ++j;
    const std::string_view word = std::string_view(upper).substr(i, j - i);
    if (word == "PAYMENT" || word == "AUTOPAY" || word == "CREDIT") return true;
    i = j;
  }
  return false;
}

void CardSigns::add(const ParsedTxn& line) {
  if (is_payment_line(line.payee)) {
    // One payment of zero or more settles the matter for good: reversed() can no longer be true,
    // whatever lines follow.
    if (line.cents.cents() >= 0) payment_not_negative_ = true;
    ++payments_;
  } else {
    ++others_;
    if (line.cents.cents() > 0) ++positive_others_;
  }
}

// Reversed means payments are negative while at least three quarters of the other lines are
// positive. Multiplying out keeps this in integers: 3 positive of 4 gives 12 >= 12, true; 2 of 3
// gives 8 >= 9, false.
bool CardSigns::reversed() const {
  return !payment_not_negative_ && payments_ >= 1 && others_ >= 2 &&
         4 * positive_others_ >= 3 * others_;
}

bool card_signs_reversed(std::span<const ParsedTxn> lines) {
  CardSigns signs;
  for (const auto& line : lines) signs.add(line);
  return signs.reversed();
}

std::optional<Table> table(std::string_view text, std::size_t limit) {
  text = skip_byte_order_marks(text);
  auto header = read_header(text);
  // A header of a single name is not treated as a table.
  if (!header || header->names.size() < 2) return std::nullopt;
  Table t;
  t.headers = header->names;
  CsvRecords records(header->tail, header->delimiter);
  std::vector<std::string_view> fields;
  // Steps over the header record, which read_header has already turned into names, so that rows
  // begin with the data.
  if (!records.next(fields)) return t;
  while (t.rows.size() < limit) {
    auto got = records.next(fields);
    // An unreadable record ends the text for this reader, so nothing after it can be shown.
    if (!got || !*got) break;
    // Copies the fields, whose views end at the next read. Rows keep their own widths and may be
    // shorter or longer than the headers.
    t.rows.emplace_back(fields.begin(), fields.end());
  }
  return t;
}

// Replaces the header line alone. The preamble, the line ending and all that follows are carried
// over unchanged, but leading byte-order marks are dropped.
std::string with_header(std::string_view text, std::span<const std::string> names) {
  text = skip_byte_order_marks(text);
  const std::string_view tail = from_header(text);
  // tail is a suffix of text, so the distance between their starts is the length of the preamble.
  const std::string_view preamble =
      text.substr(0, static_cast<std::size_t>(tail.data() - text.data()));
  const auto nl = tail.find('\n');
  std::string_view line = tail.substr(0, nl);
  std::string_view ending;
  std::string_view rest;
  if (nl != std::string_view::npos) {
    ending = "\n";
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
      ending = "\r\n";
    }
    rest = tail.substr(nl + 1);
  }
  const char delimiter = sniff_delimiter(line);
  std::string out(preamble);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.push_back(delimiter);
    // Quoting every name keeps a delimiter inside one from splitting it. Inner quotes are doubled,
    // so a"b is written as "a""b".
    out.push_back('"');
    for (char c : names[i]) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.append(ending);
  out.append(rest);
  return out;
}

}  // namespace fin_ingest::csv_reader
