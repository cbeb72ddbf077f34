// bill.cpp: the bill reader. Labels are tried in list order, each over all lines, so the first
// label of a list wins over a later one printed higher up.
#include "fin_ingest/bill.hpp"

#include <unicode/uchar.h>

#include <array>
#include <span>
#include <vector>

#include "doc_text.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "words.hpp"

namespace fin_ingest::bill {

namespace {

namespace text = fin_core::text;
using doc_text::LowerLine;
using Labels = std::span<const std::string_view>;

// Labels are matched against lowered lines, so they must be in lower case. Order ranks them: the
// bare "payment due" comes last, because it can also stand in a line about an amount.
// looks_like_bill uses the same list, where order has no effect.
constexpr std::string_view kDueDate[] = {"payment due date", "due date", "please pay by",
                                         "pay by",           "due by",   "amount due by",
                                         "payment due"};
// "amount due" also occurs inside "minimum amount due"; amount_after turns such lines away by
// looking at the words before the label, so the short label can stay here.
constexpr std::string_view kAmountDue[] = {"total amount due", "amount due",   "total due",
                                           "new balance",      "balance due",  "please pay",
                                           "amount you owe",   "total balance"};
// The word "minimum" is part of these labels, so it falls outside the text that amount_after
// checks before a label and does not block the match.
constexpr std::string_view kMinimumDue[] = {"minimum payment due", "minimum amount due",
                                            "minimum payment"};
constexpr std::string_view kStatementDate[] = {
    "statement date", "statement closing date", "closing date", "bill date",   "billing date",
    "invoice date",   "date of bill",           "date billed",  "date issued", "issue date"};
// Used only when no label of kStatementDate leads to a date.
constexpr std::string_view kPeriod[] = {"billing period", "statement period", "service period",
                                        "service from"};
constexpr std::string_view kAccount[] = {"account number", "account no", "account #",
                                         "acct #",         "acct no",    "account ending in",
                                         "ending in"};
// Matched as substrings, not as words: "bill" also rejects a line with "Billings" in it. A short
// entry added here can therefore rule out many real names.
constexpr std::string_view kHeaderStops[] = {
    "statement", "invoice", "bill",    "page",     "account",         "amount",   "due",
    "date",      "total",   "balance", "customer", "service address", "p.o. box", "po box",
    "www.",      "http",    "@",       "pay",      "summary",         "dear"};
// Compared as whole words with trailing dots removed, so "co." also matches "co". An entry with a
// space cannot match that way, and names_company tests "credit union" by itself.
constexpr std::string_view kCompanyWords[] = {
    "inc",     "llc",         "company",  "co.",
    "corp",    "corporation", "energy",   "electric",
    "power",   "gas",         "water",    "utilities",
    "utility", "district",    "wireless", "communications",
    "telecom", "insurance",   "bank",     "credit union",
    "mutual",  "services"};

constexpr doc_text::AmountRule kBillWords{"$(),:;", true};

// `raw` holds views, so the text given to the constructor must outlive this object. `raw` and
// `lowered` have one entry per line in the same order, and the readers use one index for both.
struct Lines {
  std::vector<std::string_view> raw;
  std::vector<LowerLine> lowered;
  explicit Lines(std::string_view text) : raw(words::lines(text)) {
    lowered.reserve(raw.size());
    for (std::string_view l : raw) lowered.emplace_back(l);
  }
};

// The texts after each mention of each label, labels in order: the rest of the line, trimmed,
// then the whole next line, trimmed (even when empty).
std::vector<std::string> after_label(const Lines& lines, Labels labels) {
  std::vector<std::string> out;
  for (std::string_view label : labels) {
    for (std::size_t i = 0; i < lines.raw.size(); ++i) {
      // A line gives at most one match per label. A label alone on its line yields an empty string
      // first and then the line below, which is how values printed under their label are found.
      const auto rest = lines.lowered[i].rest_after(label);
      if (!rest) continue;
      out.push_back(text::trim(*rest));
      if (i + 1 < lines.raw.size()) out.push_back(text::trim(lines.raw[i + 1]));
    }
  }
  return out;
}

// Asks after_label for one label at a time, so later labels are not searched once a date is found.
// A text without a date is passed over, and the search moves on to the next line, mention or
// label.
std::optional<Day> date_after(const Lines& lines, Labels labels) {
  for (std::string_view label : labels)
    for (const std::string& t : after_label(lines, Labels(&label, 1)))
      if (const auto ds = dates::dates_in(t); !ds.empty()) return ds.front();
  return std::nullopt;
}

// Does its own search instead of using after_label, because it needs the words before the label
// too. For "Minimum amount due: $35.00" and the label "amount due", `before` is "minimum ", so the
// line is skipped and 35.00 is not taken as the full amount.
std::optional<Money> amount_after(const Lines& lines, Labels labels) {
  for (std::string_view label : labels) {
    for (std::size_t i = 0; i < lines.raw.size(); ++i) {
      const LowerLine& line = lines.lowered[i];
      const auto at = line.lower().find(label);
      if (at == std::string::npos) continue;
      const std::string_view before = std::string_view(line.lower()).substr(0, at);
      if (doc_text::contains_any(before, {"minimum", "past"})) continue;
      // `at` is an offset in the lowered text, so the rest is asked of LowerLine rather than cut
      // from the raw line at the same place.
      if (auto m = doc_text::first_amount(line.rest_from(at + label.size()), kBillWords)) return m;
      // The line below counts only when the label's own line has no amount.
      if (i + 1 < lines.raw.size())
        if (auto m = doc_text::first_amount(lines.raw[i + 1], kBillWords)) return m;
    }
  }
  return std::nullopt;
}

// Takes ASCII digits only and accepts negative char values, for which std::isdigit has undefined
// behaviour.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The last four digits of the number that starts at the first digit, '*' or 'x' of `t`. With
// `amount_ends`, a run of digits that goes on into a decimal point or a thousands comma is an
// amount written after the number ("XXXX9876 -100.00"): it ends the number and gives no digit.
std::optional<std::string> last4_of(std::string_view t, bool amount_ends = false) {
  std::size_t i = 0;
  auto starts = [](char c) { return is_digit(c) || c == '*' || c == 'x' || c == 'X'; };
  while (i < t.size() && !starts(t[i])) ++i;
  std::string digits;
  std::size_t run = 0;  // where the current run of digits starts in `digits`
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (is_digit(c)) {
      // A digit that does not follow another digit opens a new run. `run` remembers how many
      // digits came before it, so that the whole run can be taken back later.
      if (i == 0 || !is_digit(t[i - 1])) run = digits.size();
      digits.push_back(c);
      continue;
    }
    // A digit is required on both sides, so the full stop in "account 9876." does not discard the
    // number.
    if (amount_ends && (c == '.' || c == ',') && i > 0 && is_digit(t[i - 1]) && i + 1 < t.size() &&
        is_digit(t[i + 1])) {
      // In "XXXX9876 -100.00" the run "100" starts at 4, and `digits` is "9876100" when the point
      // is met. Cutting back to 4 leaves "9876"; without this step the result would be "6100".
      digits.resize(run);
      break;
    }
    // Spaces, dashes and mask characters join groups, so "1234-5678-9012" is read as one number
    // and gives "9012". Any other character ends the number, and the scan does not start again
    // further on.
    if (!(c == ' ' || c == '-' || c == '*' || c == 'x' || c == 'X')) break;
  }
  if (digits.size() < 4) return std::nullopt;
  return digits.substr(digits.size() - 4);
}

// Counts characters, not bytes: next_char decodes one character and moves `pos` past it, which is
// also what ends the loop.
std::size_t letter_count(std::string_view s) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size())
    if (text::is_alphabetic(text::next_char(s, pos))) ++n;
  return n;
}

// The digit test drops street addresses and phone lines, such as "1200 Main Street". The length
// limit counts characters, and a line of exactly 48 still passes.
bool passes_header_test(std::string_view candidate) {
  if (letter_count(candidate) < 3 || words::has_ascii_digit(candidate)) return false;
  if (text::char_count(candidate) > 48) return false;
  const std::string lower = text::to_lower(candidate);
  for (std::string_view stop : kHeaderStops)
    if (doc_text::contains(lower, stop)) return false;
  return true;
}

std::string_view without_trailing_dots(std::string_view w) {
  while (!w.empty() && w.back() == '.') w.remove_suffix(1);
  return w;
}

// Whole words are compared, so "gasket" does not count as "gas".
bool names_company(std::string_view candidate) {
  const std::string lower = text::to_lower(candidate);
  if (doc_text::contains(lower, "credit union")) return true;
  // Words are runs of letters, digits and '.'.
  std::size_t pos = 0;
  std::string word;
  auto is_company_word = [](std::string_view w) {
    w = without_trailing_dots(w);
    for (std::string_view c : kCompanyWords)
      if (c.find(' ') == std::string_view::npos && without_trailing_dots(c) == w) return true;
    return false;
  };
  // Runs one step past the last byte, where a space is put in for the character, so that a word at
  // the very end is tested too: in "acme gas" the word "gas" is checked at position 8.
  while (pos <= lower.size()) {
    const bool end = pos == lower.size();
    std::size_t next = pos;
    const char32_t c = end ? U' ' : text::next_char(lower, next);
    if (!end && (c == U'.' || text::is_alphanumeric(c))) {
      word.append(lower, pos, next - pos);
    } else {
      if (!word.empty() && is_company_word(word)) return true;
      word.clear();
    }
    if (end) break;
    pos = next;
  }
  return false;
}

// A line with a company word beats an earlier one without: from "Important Notice" and then
// "Lakeside Water District" the second is returned. If no candidate has such a word, the first one
// is used.
std::optional<std::string> name_from_header(const Lines& lines) {
  std::vector<std::string> candidates;
  std::size_t seen = 0;
  for (std::string_view raw : lines.raw) {
    if (seen == 10) break;
    std::string t = text::trim(raw);
    if (t.empty()) continue;
    // Lines that fail the test below count towards the ten as well; blank lines do not.
    ++seen;
    if (passes_header_test(t)) candidates.push_back(std::move(t));
  }
  if (candidates.empty()) return std::nullopt;
  for (const auto& c : candidates)
    if (names_company(c)) return c;
  return candidates.front();
}

// `lower` must already be in lower case. The words of the text decide first, and the biller's own
// kind is only a fallback; the result is empty when neither tells.
std::string kind_of(std::string_view lower, const std::optional<billers::BillerKind>& biller) {
  struct Rule {
    std::vector<std::string_view> words;
    std::string_view kind;
  };
  // The first matching rule wins, so order matters: a text with both "kwh" and "therms" is
  // "Electric", and a card statement that mentions "mobile" is still "Credit card".
  static const std::array<Rule, 9> rules{{
      {{"minimum payment", "credit limit"}, "Credit card"},
      {{"mortgage", "escrow"}, "Mortgage"},
      {{"kwh", "electric service", "electricity"}, "Electric"},
      {{"therms", "natural gas", "gas service"}, "Gas"},
      {{"water service", "water district", "water usage", "sewer", "gallons"}, "Water"},
      {{"internet", "broadband"}, "Internet"},
      {{"wireless", "mobile", "talk & text", "data plan"}, "Phone"},
      {{"premium", "policy number", "policy period"}, "Insurance"},
      {{"garbage", "trash", "recycling"}, "Trash"},
  }};
  for (const Rule& r : rules)
    if (doc_text::contains_any(lower, r.words)) return std::string(r.kind);
  return biller ? std::string(billers::bill_kind(*biller)) : std::string();
}

// Labels that put an account's own name before its number: "Account: Joint Checking XXXX4321".
constexpr std::string_view kAccountName[] = {"account name", "account:", "account -"};

// The words of an account label's text before the account number: a word with a digit, a '*'
// or a run of two or more 'x' starts the number.
std::string name_before_number(std::string_view rest) {
  const auto is_number_word = [](std::string_view w) {
    if (words::has_ascii_digit(w) || w.find('*') != std::string_view::npos) return true;
    // Dashes are allowed among the x's so that a mask like "XXX-XX" counts as a number. A single
    // "x" does not.
    return w.size() >= 2 && w.find_first_not_of("xX-") == std::string_view::npos;
  };
  std::string out;
  for (std::string_view w : words::split_white(rest)) {
    if (is_number_word(w)) break;
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  // Removes what is left of the label's punctuation: after "account name" the rest may be ": Joint
  // Checking -", which becomes "Joint Checking".
  const auto is_mark = [](char c) {
    return c == '-' || c == '#' || c == ':' || c == ',' || c == ' ';
  };
  while (!out.empty() && is_mark(out.back())) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && is_mark(out[start])) ++start;
  out.erase(0, start);
  // With fewer than three letters the result is empty, and read_statement_header then goes on to
  // the next label or line.
  return letter_count(out) >= 3 ? out : std::string();
}

}  // namespace

// With no dated line the head is the whole text; with a date on the first line it is empty, and
// only the last four digits can still be found, by the fallback at the end.
StatementHeader read_statement_header(std::string_view t) {
  const Lines lines(t);
  StatementHeader out;
  // The statement's head is the lines above its first dated line: the bank names itself and its
  // account there, while the lines below are transactions whose payees and transfers name others.
  std::size_t head = 0;
  while (head < lines.raw.size() && dates::dates_in(lines.raw[head]).empty()) ++head;
  std::string top;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < head && seen < 10; ++i) {
    if (text::trim(lines.raw[i]).empty()) continue;
    ++seen;
    top.append(lines.raw[i]).push_back('\n');
  }
  if (const auto known = billers::find(top))
    out.institution = std::string(known->name);
  else if (const auto pick = name_from_header(Lines(top)))
    out.institution = tidy_name(*pick);
  for (std::string_view label : kAccountName) {
    for (std::size_t i = 0; i < head; ++i) {
      const auto rest = lines.lowered[i].rest_after(label);
      if (!rest) continue;
      // Name and number are filled separately, each by the first line that gives one, so they may
      // come from different lines.
      if (out.account.empty()) out.account = name_before_number(*rest);
      if (!out.last4) out.last4 = last4_of(*rest, true);
    }
  }
  // Unlike the search above, this one covers all lines, including those below the first date.
  if (!out.last4) {
    for (const std::string& after : after_label(lines, kAccount)) {
      if (auto digits = last4_of(after, true)) {
        out.last4 = std::move(digits);
        break;
      }
    }
  }
  return out;
}

// Needs one label from each list, anywhere in the text and in any order.
bool looks_like_bill(std::string_view t) {
  const std::string lower = text::to_lower(t);
  return doc_text::contains_any(lower, kDueDate) && doc_text::contains_any(lower, kAmountDue);
}

Bill parse_bill(std::string_view t) {
  const Lines lines(t);
  Bill bill;
  // Searches the whole text, while read_statement_header searches only the head. A known biller's
  // name is taken from the table as written and is not passed through tidy_name.
  if (const auto known = billers::find(t)) {
    bill.name = std::string(known->name);
    bill.known = true;
    bill.biller_kind = known->kind;
  } else if (const auto pick = name_from_header(lines)) {
    bill.name = tidy_name(*pick);
  }

  bill.statement_date = date_after(lines, kStatementDate);
  if (!bill.statement_date) {
    for (const std::string& after : after_label(lines, kPeriod)) {
      if (const auto ds = dates::dates_in(after); !ds.empty()) {
        // Takes the last date given, where date_after takes the first: a period written as start
        // and end should yield its end.
        bill.statement_date = ds.back();
        break;
      }
    }
  }
  // Must come after the biller search, since it falls back on `biller_kind`.
  bill.kind = kind_of(text::to_lower(t), bill.biller_kind);
  bill.due_date = date_after(lines, kDueDate);
  bill.amount_due = amount_after(lines, kAmountDue);
  bill.minimum_due = amount_after(lines, kMinimumDue);
  for (const std::string& after : after_label(lines, kAccount)) {
    if (auto digits = last4_of(after)) {
      bill.last4 = std::move(digits);
      break;
    }
  }
  return bill;
}

// "LAKESIDE ENERGY, INC." loses its comma and its suffix and becomes "Lakeside Energy".
std::string tidy_name(std::string_view name) {
  std::vector<std::string> ws;
  for (std::string_view w : words::split_white(name)) {
    while (!w.empty() && (w.front() == ';' || w.front() == ',')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == ';' || w.back() == ',')) w.remove_suffix(1);
    if (!w.empty()) ws.emplace_back(w);
  }
  constexpr std::string_view kSuffixes[] = {"co",   "inc",  "llc",   "co.",
                                            "inc.", "corp", "corp.", "l.l.c."};
  // Suffixes are dropped one after another, so "Acme Co. Inc." becomes "Acme". The last remaining
  // word is kept even if it is a suffix itself.
  while (ws.size() > 1) {
    const std::string last = text::to_lower(ws.back());
    if (std::find(std::begin(kSuffixes), std::end(kSuffixes), std::string_view(last)) ==
        std::end(kSuffixes))
      break;
    ws.pop_back();
  }

  bool any_letter = false, any_lower = false;
  // Looks at the name as given, including dropped suffixes: "ACME Inc" has lower-case letters, so
  // "ACME" is left as it is.
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = text::next_char(name, pos);
    any_letter = any_letter || text::is_alphabetic(c);
    any_lower = any_lower || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
  }
  if (any_letter && !any_lower) {
    for (std::string& w : ws) {
      const std::string lower = text::to_lower(w);
      if (lower == "and" || lower == "the" || lower == "for" || lower == "of") {
        // Joining words go to lower case whatever their length, so "CITY OF LAKESIDE" becomes
        // "City of Lakeside". Other words of up to three characters keep their capitals, as they
        // may be initials.
        w = lower;
      } else if (text::char_count(w) > 3) {
        std::size_t pos = 0;
        // Decodes the first character whole, so a name that starts with a multi-byte letter is not
        // split; `pos` then marks where the rest begins.
        const char32_t first = text::next_char(w, pos);
        std::string out;
        text::append_utf8(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(first))));
        w = out + text::to_lower(std::string_view(w).substr(pos));
      }
    }
  }
  std::string out;
  for (const auto& w : ws) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace fin_ingest::bill
