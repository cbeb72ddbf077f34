// pdf.cpp: finding statement lines in a PDF's text by their shape, and signing them.
#include <algorithm>
#include <array>
#include <limits>

#include "fin_core/integer.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "fin_ingest/pdf.hpp"
#include "words.hpp"

namespace fin_ingest::pdf {

namespace {

using fin_core::day::day_of;
using fin_core::day::make_day;
using fin_core::day::month_of;
using fin_core::day::year_of;

struct MonthWord {
  std::string_view word;
  unsigned month;
};
// Words are compared whole, so "marketing" is not taken for March.
constexpr std::array<MonthWord, 24> kMonthWords = {{
    {"jan", 1},  {"january", 1},  {"feb", 2},    {"february", 2},  {"mar", 3},  {"march", 3},
    {"apr", 4},  {"april", 4},    {"may", 5},    {"jun", 6},       {"june", 6}, {"jul", 7},
    {"july", 7}, {"aug", 8},      {"august", 8}, {"sep", 9},       {"sept", 9}, {"september", 9},
    {"oct", 10}, {"october", 10}, {"nov", 11},   {"november", 11}, {"dec", 12}, {"december", 12},
}};

// One closing period is dropped, so "Sept." gives 9. A lone "." becomes empty and is no month.
std::optional<unsigned> month_word(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  if (word.empty()) return std::nullopt;
  const std::string lower = fin_core::text::ascii_lower(word);
  for (const auto& m : kMonthWords)
    if (m.word == lower) return m.month;
  return std::nullopt;
}

// Digits with an optional leading "+" (or "-" when `signed_ok`).
std::optional<std::int64_t> whole_number(std::string_view s, bool signed_ok) {
  if (!signed_ok && s.starts_with('-')) return std::nullopt;
  return fin_core::parse_i64(s);
}

std::optional<Day> day_in(std::int64_t year, std::int64_t month, std::int64_t day) {
  // The ranges are checked while the values are still 64 bits wide, since the casts below would
  // wrap a negative or huge number into a plausible one. Days up to 31 pass for any month;
  // `make_day` has the last word on them.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < -32767 || year > 32767)
    return std::nullopt;
  return make_day(static_cast<int>(year), static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// An unmarked amount counts as positive. `parse_money` yields cents from zero up to the 64-bit
// maximum, so the negation can't overflow.
std::int64_t signed_cents(const Amount& a) {
  return a.sign == AmountSign::Minus ? -a.cents : a.cents;
}

// The last money word of a line, scanning from its end.
std::optional<Amount> last_money(std::string_view line) {
  const auto ws = words::split_white(line);
  for (auto it = ws.rbegin(); it != ws.rend(); ++it)
    if (auto m = parse_money(*it)) return m;
  return std::nullopt;
}

bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (haystack.find(n) != std::string_view::npos) return true;
  return false;
}

// The balance a line gives under one of `labels`: the first money word after the label that
// comes first on the line. A summary line may hold both balances ("Beginning balance $1,482.10
// Ending balance $1,703.82"), so each is read from its own label; without a label found, the
// line's last money word.
std::optional<Amount> labelled_money(std::string_view line,
                                     std::initializer_list<std::string_view> labels) {
  // ASCII lowering keeps byte positions, so an offset found in `lower` can be used to cut `line`.
  const std::string lower = fin_core::text::ascii_lower(line);
  std::size_t at = std::string::npos;
  std::size_t length = 0;
  for (auto label : labels) {
    const auto found = lower.find(label);
    // `npos` is the largest value, so a label that isn't on the line never passes this test.
    if (found < at) {
      at = found;
      length = label.size();
    }
  }
  if (at == std::string::npos) return last_money(line);
  for (const auto word : words::split_white(line.substr(at + length)))
    if (auto m = parse_money(word)) return m;
  // A label with no money word after it gives none; the last-word fallback is not used here, and
  // the callers move on to another line.
  return std::nullopt;
}

// The bare word must be the entire text, while the longer phrases need only start it. That way
// "Balance transfer fee" stays a transaction and "Ending balance on 01/31" does not.
bool is_balance_text(std::string_view text) {
  const std::string lower = fin_core::text::ascii_lower(fin_core::text::trim_view(text));
  if (lower == "balance") return true;
  for (std::string_view p : {"previous balance", "beginning balance", "opening balance",
                             "ending balance", "closing balance", "new balance", "balance forward",
                             "balance brought forward", "balance carried forward"})
    if (std::string_view(lower).starts_with(p)) return true;
  return false;
}

// Statements that run from November or December into January or February print no years;
// the inferred years are put on both sides of New Year.
void correct_new_year(std::vector<Row>& rs, std::string_view text, int statement_year) {
  // Only rows with an inferred year are weighed or moved; a printed year is left alone. The
  // correction needs rows from both November or December and January or February, and none from
  // May to August, since summer rows mean the lines don't simply straddle New Year.
  bool late = false, early = false, summer = false;
  for (const auto& r : rs) {
    if (!r.year_inferred) continue;
    const unsigned m = month_of(r.day);
    late = late || m > 10;
    early = early || m < 3;
    summer = summer || (m >= 5 && m <= 8);
  }
  if (!late || !early || summer) return;
  const auto counts = year_counts(text);
  // `y` is the year of the January side. With a statement year of 2024 and no 2025 in the text,
  // December rows go to 2023 and January rows stay in 2024; if 2025 is printed too, they become
  // 2024 and 2025.
  const int y = counts.contains(statement_year + 1) ? statement_year + 1 : statement_year;
  for (auto& r : rs) {
    if (!r.year_inferred) continue;
    const unsigned m = month_of(r.day);
    // A day that doesn't exist in the new year, such as 29 February, leaves the row as it was.
    if (auto moved = make_day(m >= 7 ? y - 1 : y, m, day_of(r.day))) r.day = *moved;
  }
}

}  // namespace

// Peels off the marks in a fixed order: CR or DR, parentheses, a trailing minus, a leading sign,
// then the dollar sign. A later mark overrides an earlier one. So "(1,234.56)" gives 123456 cents
// marked Minus, and "-$5.00" is read while "$-5.00" is not. The cents are never negative; the
// direction lives in `sign`, and Unmarked tells the caller that the word didn't say.
std::optional<Amount> parse_money(std::string_view word) {
  std::string_view s = fin_core::text::trim_view(word);
  AmountSign sign = AmountSign::Unmarked;
  if (s.size() > 1 && (s.ends_with("CR") || s.ends_with("cr"))) {
    s.remove_suffix(2);
    sign = AmountSign::Plus;
  } else if (s.size() > 1 && (s.ends_with("DR") || s.ends_with("dr"))) {
    s.remove_suffix(2);
    sign = AmountSign::Minus;
  }
  if (s.empty()) return std::nullopt;
  if (s.size() >= 3 && s.starts_with('(') && s.ends_with(')')) {
    s = s.substr(1, s.size() - 2);
    sign = AmountSign::Minus;
  }
  if (s.ends_with('-')) {
    s.remove_suffix(1);
    sign = AmountSign::Minus;
  }
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    sign = AmountSign::Plus;
  } else if (s.starts_with('-')) {
    s.remove_prefix(1);
    sign = AmountSign::Minus;
  }
  if (s.starts_with('$')) s.remove_prefix(1);

  const auto dot = s.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view whole = s.substr(0, dot);
  const std::string_view decimals = s.substr(dot + 1);
  // Exactly two decimals are demanded, which keeps plain numbers in a description, such as a store
  // number, from being read as money. ".50" is refused too, for want of a whole part.
  if (decimals.size() != 2 || !words::all_ascii_digits(decimals) || whole.empty())
    return std::nullopt;
  std::string digits;
  if (whole.find(',') == std::string_view::npos) {
    if (!words::all_ascii_digits(whole)) return std::nullopt;
    digits = whole;
  } else {
    // With commas present the first group has one to three digits and each later one exactly
    // three: "1,234.00" passes and "12,34.00" is refused.
    std::size_t start = 0;
    bool first = true;
    while (true) {
      const auto comma = whole.find(',', start);
      const std::string_view group =
          whole.substr(start, comma == std::string_view::npos ? comma : comma - start);
      const bool size_ok = first ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
      if (!size_ok || !words::all_ascii_digits(group)) return std::nullopt;
      digits.append(group);
      first = false;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t v = 0;
  for (char c : digits) {
    const int d = c - '0';
    // Tested before the multiplication, because signed overflow is undefined: `v * 10 + d` fits
    // exactly when `v` is at most `(kMax - d) / 10`. The cents are guarded the same way below.
    if (v > (kMax - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  const std::int64_t cents_part = (decimals[0] - '0') * 10 + (decimals[1] - '0');
  if (v > (kMax - cents_part) / 100) return std::nullopt;
  return Amount{v * 100 + cents_part, sign};
}

// Reads a date from the first words of a line and reports how many it took, so the caller knows
// where the description starts. "Jan 5, 2024" takes three words with its own year; "Jan 5 COFFEE"
// takes two and borrows `statement_year`, which marks the year as inferred. Once the first word is
// a month name, the other forms are not tried.
std::optional<LeadingDate> leading_date(std::span<const std::string_view> ws, int statement_year) {
  if (ws.empty()) return std::nullopt;
  if (const auto month = month_word(ws[0])) {
    if (ws.size() < 2) return std::nullopt;
    std::string_view day_word = ws[1];
    while (day_word.ends_with(',')) day_word.remove_suffix(1);
    const auto day = whole_number(day_word, false);
    if (!day) return std::nullopt;
    if (ws.size() >= 3) {
      const auto year = whole_number(ws[2], true);
      // The range keeps a number that belongs to the description from being taken as a year: in
      // "Jan 5 365 MARKET" the 365 is left in place and the year is inferred.
      if (year && *year >= 1990 && *year <= 2100) {
        const auto d = day_in(*year, *month, *day);
        if (!d) return std::nullopt;
        return LeadingDate{*d, 3, false};
      }
    }
    const auto d = day_in(statement_year, *month, *day);
    if (!d) return std::nullopt;
    return LeadingDate{*d, 2, true};
  }
  // Tried before the month/day form, so a date that `parse_date` accepts is not marked as
  // inferred.
  if (const auto d = dates::parse_date(ws[0])) return LeadingDate{*d, 1, false};
  const std::string_view w = ws[0];
  const auto slash = w.find('/');
  // Exactly one slash is required here, so a word with two that `parse_date` refused doesn't get
  // an inferred year.
  if (slash != std::string_view::npos && w.find('/', slash + 1) == std::string_view::npos) {
    const auto month = whole_number(w.substr(0, slash), false);
    const auto day = whole_number(w.substr(slash + 1), false);
    if (!month || !day) return std::nullopt;
    const auto d = day_in(statement_year, *month, *day);
    if (!d) return std::nullopt;
    return LeadingDate{*d, 1, true};
  }
  return std::nullopt;
}

// A line becomes a row when it starts with a date and ends with one or two money words. For "01/05
// COFFEE SHOP 4.50 1,200.00" the amount is 450 cents, the balance 120000 and the text "COFFEE
// SHOP". With a single money word, that is the amount and the row has no balance.
std::vector<Row> rows(std::string_view text, int statement_year) {
  std::vector<Row> out;
  for (const auto line : words::lines(text)) {
    const auto ws = words::split_white(line);
    const auto date = leading_date(ws, statement_year);
    if (!date) continue;
    std::vector<Amount> money;
    std::size_t end = ws.size();
    // Walks back from the line's end and stops at the first word that isn't money, so a figure
    // inside the description stays there. The date's own words are never consumed.
    while (end > date->words_used && money.size() < 2) {
      const auto m = parse_money(ws[end - 1]);
      if (!m) break;
      money.push_back(*m);
      --end;
    }
    if (money.empty()) continue;
    // The words were gathered right to left; after this the amount comes first and the balance
    // second.
    std::reverse(money.begin(), money.end());
    std::size_t begin = date->words_used;
    // Some lines carry two dates. The second is cut from the description and its value dropped;
    // the span ends before the money words, so those can't be taken for part of it.
    if (const auto second = leading_date(std::span(ws).subspan(begin, end - begin), statement_year))
      begin += second->words_used;
    Row row;
    row.text = words::join(ws, begin, end);
    if (is_balance_text(row.text)) continue;
    row.amount = money[0];
    if (money.size() > 1) row.balance = money[1];
    row.day = date->day;
    row.year_inferred = date->year_inferred;
    out.push_back(std::move(row));
  }
  // Has to wait until all rows are collected, because it judges the months of the whole statement
  // together.
  correct_new_year(out, text, statement_year);
  return out;
}

// Counts runs of exactly four digits, so 2024 counts in "12/31/2024" but not inside a longer
// account number.
std::map<int, std::size_t> year_counts(std::string_view text) {
  std::map<int, std::size_t> counts;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j - i == 4) {
      const int year = (text[i] - '0') * 1000 + (text[i + 1] - '0') * 100 +
                       (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
      if (year >= 1990 && year <= 2100) ++counts[year];
    }
    i = j;
  }
  return counts;
}

int statement_year(std::string_view text, const fin_core::Clock& clock) {
  const auto counts = year_counts(text);
  if (counts.empty()) return year_of(clock.today());
  int best = 0;
  std::size_t best_count = 0;
  // The map runs in ascending order and the comparison accepts equality, so a tie goes to the
  // later year: two mentions each of 2023 and 2024 give 2024.
  for (const auto& [year, count] : counts)
    if (count >= best_count) {
      best = year;
      best_count = count;
    }
  return best;
}

// Signs the rows found by `rows`. A row with a printed balance takes its sign from the change in
// balance; one without goes by its mark and by whether the text reads like a card statement. One
// row that can't be signed fails the whole parse, so no partial list is returned.
tl::expected<std::vector<ParsedTxn>, IngestError> parse_text(std::string_view text,
                                                             const fin_core::Clock& clock) {
  const auto rs = rows(text, statement_year(text, clock));
  if (rs.empty())
    return tl::unexpected(
        IngestError::message("Found no dated transaction lines in this PDF. Download a CSV or OFX "
                             "file from your bank instead."));
  const std::string lower_ascii = fin_core::text::ascii_lower(text);
  const bool card =
      contains_any(lower_ascii, {"minimum payment", "new balance", "credit limit", "payment due"});

  // The balance before the first row, taken from the first line that has an opening label and a
  // readable amount. It stays empty if there is none.
  std::optional<std::int64_t> running;
  for (const auto line : words::lines(text)) {
    const std::string lower = fin_core::text::to_lower(line);
    if (!contains_any(lower, {"beginning balance", "previous balance", "opening balance"}))
      continue;
    if (const auto m =
            labelled_money(line, {"beginning balance", "previous balance", "opening balance"})) {
      running = signed_cents(*m);
      break;
    }
  }

  std::vector<ParsedTxn> out;
  out.reserve(rs.size());
  std::uint64_t n = 0;
  for (const auto& r : rs) {
    // Counts rows from 1, not lines of the text; this is the number given in row errors.
    ++n;
    const std::int64_t cents = r.amount.cents;
    std::int64_t value = 0;
    if (r.balance) {
      const std::int64_t b = signed_cents(*r.balance);
      if (running) {
        // The difference of two 64-bit balances may need more than 64 bits. For example, a balance
        // going from 100000 to 95000 with an amount of 5000 gives a change of -5000, so the value
        // is -5000. The row's own mark is not consulted here.
        const __int128 change = static_cast<__int128>(b) - *running;
        if (change == cents) {
          value = cents;
        } else if (-change == cents) {
          value = -cents;
        } else {
          return tl::unexpected(IngestError::bad_row(
              n, "the balance after \"" + r.text +
                     "\" doesn't match the amount, so the lines can't be read reliably"));
        }
      } else if (r.amount.sign == AmountSign::Minus) {
        value = -cents;
      } else if (r.amount.sign == AmountSign::Plus) {
        value = cents;
      } else {
        return tl::unexpected(IngestError::bad_row(
            n, "can't tell whether \"" + r.text +
                   "\" is money in or out. Download a CSV or OFX file instead."));
      }
      // The next row with a balance is measured from this one.
      running = b;
    } else {
      switch (r.amount.sign) {
        case AmountSign::Unmarked:
          // On a card statement an unmarked amount is a charge and a minus marks money coming
          // back: "42.00" becomes -4200 and "-42.00" becomes 4200. Elsewhere the printed sign is
          // kept. A plus or CR is positive on both.
          value = card ? -cents : cents;
          break;
        case AmountSign::Minus:
          value = card ? cents : -cents;
          break;
        case AmountSign::Plus:
          value = cents;
          break;
      }
    }
    out.push_back(ParsedTxn{r.day, Money(value), r.text, {}});
  }
  return out;
}

// The day is that of the latest transaction, not a closing date printed on the statement. A text
// without rows gives none, even if it has a closing balance line, because there is no day to pair
// it with.
std::optional<std::pair<Day, Money>> closing_balance(std::string_view text,
                                                     const fin_core::Clock& clock) {
  const auto rs = rows(text, statement_year(text, clock));
  if (rs.empty()) return std::nullopt;
  Day latest = rs.front().day;
  // Takes the maximum because a statement may list its newest lines first.
  for (const auto& r : rs) latest = std::max(latest, r.day);
  const auto ls = words::lines(text);
  // Searched from the end, so the last labelled line with a readable amount wins. Failing that,
  // the balance printed on the last row is used.
  for (auto it = ls.rbegin(); it != ls.rend(); ++it) {
    const std::string lower = fin_core::text::to_lower(*it);
    if (!contains_any(lower, {"ending balance", "closing balance"})) continue;
    if (const auto m = labelled_money(*it, {"ending balance", "closing balance"}))
      return std::pair{latest, Money(signed_cents(*m))};
  }
  if (rs.back().balance) return std::pair{latest, Money(signed_cents(*rs.back().balance))};
  return std::nullopt;
}

}  // namespace fin_ingest::pdf
