// fin_ingest/pdf.hpp: PDF statements read from their text layer. A transaction line starts with
// a date and ends with one or two money words, the second being the running balance; the
// direction of money comes from the running balance, from signs and CR/DR marks, or from
// whether the text looks like a card statement.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/clock.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_ingest::pdf {

enum class AmountSign { Unmarked, Minus, Plus };

// One money word of a line.
struct Amount {
  std::int64_t cents = 0;  // the magnitude, never negative
  AmountSign sign = AmountSign::Unmarked;
  bool operator==(const Amount&) const = default;
};

// One dated line of a statement's text.
struct Row {
  std::string text;  // the words between the date(s) and the amounts; may be empty
  Amount amount;
  std::optional<Amount> balance;  // the running balance printed after the amount
  Day day{};
  bool year_inferred = false;  // the date had no year and took the statement's
  bool operator==(const Row&) const = default;
};

struct LeadingDate {
  Day day{};
  std::size_t words_used = 0;
  bool year_inferred = false;
  bool operator==(const LeadingDate&) const = default;
};

// The text of every page, one text line per "\n", pages in order. The PDF library runs in a
// guarded child process (see run_isolated.hpp). Fails with a Message: the file is damaged, the
// library's own error, or the text has fewer than 20 letters and digits (a scan).
[[nodiscard]] tl::expected<std::string, IngestError> extract_text(std::string_view bytes);
// extract_text's refusal of a file with too little text: callers with a recognition engine
// read such a file from its pictures instead.
inline constexpr std::string_view kLooksScanned =
    "This PDF has no readable text; it looks scanned. Reading scanned pages (OCR) isn't built in "
    "yet, so download a CSV or OFX file from your bank instead.";

// The statement's lines. `clock` gives the year when the text names none.
[[nodiscard]] tl::expected<std::vector<ParsedTxn>, IngestError> parse_text(
    std::string_view text, const fin_core::Clock& clock);

// The closing balance the text states, dated by its latest line.
std::optional<std::pair<Day, Money>> closing_balance(std::string_view text,
                                                     const fin_core::Clock& clock);

// The dated lines of the text, years of statements that span New Year corrected.
std::vector<Row> rows(std::string_view text, int statement_year);

// A date at the start of a line's words: "Jan 15, 2024", "Jan 15", "01/15/2024", "01/15", ...
std::optional<LeadingDate> leading_date(std::span<const std::string_view> words,
                                        int statement_year);

// A money word: two decimals, optional grouping commas, "$", signs, parentheses, CR/DR.
std::optional<Amount> parse_money(std::string_view word);

// The year the text names most often (the later on ties), else the clock's current year.
int statement_year(std::string_view text, const fin_core::Clock& clock);

// Each run of exactly four ASCII digits from 1990 to 2100, counted by year.
std::map<int, std::size_t> year_counts(std::string_view text);

}  // namespace fin_ingest::pdf
