// chat_rules.cpp: the phrase rules that read a what-if question without a model.
//
// Every test runs on the question lower-cased once; "contains" is a plain substring search.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "fin_app/ask/chat.hpp"
#include "fin_core/text.hpp"

namespace fin_app::chat {

namespace {

namespace text = fin_core::text;

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  for (std::string_view n : needles)
    if (contains(haystack, n)) return true;
  return false;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Runs of characters that are not Unicode white space.
std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    // Saved before next_char moves `pos`, so a closing white-space character stays out of the
    // token.
    const std::size_t at = pos;
    const char32_t c = text::next_char(s, pos);
    if (text::is_white_space(c)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  // Text that ends without white space still has its last token open here.
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

// Strips marks from both ends only: "(1,000)." becomes "1,000", while "$" and "%" stay for the
// callers that look for them. A token made only of marks gives an empty view.
std::string_view trim_punctuation(std::string_view t) {
  constexpr std::string_view kMarks = ",.;:!?()";
  const auto first = t.find_first_not_of(kMarks);
  if (first == std::string_view::npos) return {};
  const auto last = t.find_last_not_of(kMarks);
  return t.substr(first, last - first + 1);
}

bool has_digit(std::string_view t) {
  for (char c : t)
    if (is_digit(c)) return true;
  return false;
}

// From the first ASCII digit to the last, as a signed 32-bit number of digits only.
std::optional<std::int32_t> digit_span(std::string_view t) {
  std::size_t first = 0;
  while (first < t.size() && !is_digit(t[first])) ++first;
  // Past this check a digit exists, which is what lets the backward scan below stop without a
  // bounds test.
  if (first == t.size()) return std::nullopt;
  std::size_t last = t.size() - 1;
  while (!is_digit(t[last])) --last;
  std::int32_t value = 0;
  const char* begin = t.data() + first;
  const char* end = t.data() + last + 1;
  const auto r = std::from_chars(begin, end, value);
  // Stopping short of `end` means something other than a digit lay between the first and last
  // digit. So "2030s" gives 2030, but "1,000" and "2030-2035" give nothing, as does a number too
  // large for 32 bits.
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

// The decimal form only: optional sign, digits with an optional fraction, an optional
// exponent, and nothing else. The C library's reader would also take "inf", "nan",
// hexadecimal and leading blanks.
std::optional<double> decimal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is taken off here because std::from_chars accepts no leading "+"; a minus is put back
  // on the result at the end.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t body = i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Digits on either side of the point are enough, so "5." and ".5" pass and a lone "." does not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
    // An "e" with no digits after it, as in "5e", rejects the whole text instead of reading as 5.
    if (exponent == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  const auto r =
      std::from_chars(s.data() + body, s.data() + s.size(), value, std::chars_format::general);
  // The shape is already checked, so this mainly catches values a double cannot hold, such as
  // "1e999".
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

// The tokens after the first occurrence of `phrase`, or none when it does not occur.
std::optional<std::vector<std::string_view>> tokens_after(std::string_view s,
                                                          std::string_view phrase) {
  const auto at = s.find(phrase);
  if (at == std::string_view::npos) return std::nullopt;
  return tokens(s.substr(at + phrase.size()));
}

std::int32_t year_of(Day today) {
  return static_cast<std::int32_t>(std::chrono::year_month_day(today).year());
}

// The sum is made in 64 bits so that it cannot overflow. With y = 2025 the accepted years are 2025
// to 2085, both ends included.
bool in_years(std::int64_t value, std::int32_t y) {
  return value >= y && value <= static_cast<std::int64_t>(y) + 60;
}

// The years Y..Y+60 in the text, split at white space, "-" and the en dash, in text order.
std::vector<std::int32_t> year_scan(std::string_view s, std::int32_t y) {
  std::vector<std::int32_t> out;
  constexpr std::string_view kEnDash = "\xE2\x80\x93";
  for (std::string_view token : tokens(s)) {
    // Each pass reads the piece before the nearest dash and drops it together with that dash, so
    // the loop must end. "2030-2035" gives 2030, then 2035; digit_span would reject the unsplit
    // token. In "2030-35" the 35 is out of range and is left out.
    while (!token.empty()) {
      std::size_t cut = token.size();
      std::size_t skip = 0;
      if (const auto dash = token.find('-'); dash < cut) cut = dash, skip = 1;
      // The en dash takes three bytes in UTF-8, so the skip must be its full length or stray bytes
      // would start the next piece.
      if (const auto en = token.find(kEnDash); en < cut) cut = en, skip = kEnDash.size();
      if (auto n = digit_span(token.substr(0, cut)); n && in_years(*n, y)) out.push_back(*n);
      token = cut == token.size() ? std::string_view() : token.substr(cut + skip);
    }
  }
  return out;
}

// Changes only the first byte, and only if it is a to z, so "down payment" becomes "Down payment".
std::string capitalised(std::string_view word) {
  std::string out(word);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

bool monthly(std::string_view s) {
  return contains_any(s, {"a month", "per month", "monthly"});
}

// ---- Steps ----

std::uint64_t person_of(std::string_view s, const Household& household) {
  for (std::size_t i = 0; i < household.people.size(); ++i) {
    const std::string name = text::to_lower(text::trim(household.people[i].name));
    // An empty name has to be skipped, because a search for an empty string succeeds in any text
    // and would pick that person every time.
    if (!name.empty() && contains(s, name)) return i;
  }
  return 0;
}

std::optional<Change> retirement(std::string_view s, std::uint64_t p) {
  for (std::string_view phrase : {"retire at", "retires at", "retiring at", "retire by",
                                  "retires by", "stop working at", "quit at"}) {
    const auto age = number_after(s, phrase);
    // A number outside 30 to 100 does not end the search; the remaining phrases still get their
    // turn. number_after looks a few words ahead, so "retire at age 62" also gives 62.
    if (age && *age >= 30 && *age <= 100) return Change{RetireAt{p, *age}};
  }
  return std::nullopt;
}

std::optional<Change> raise(std::string_view s, std::uint64_t p) {
  if (!contains(s, "raise")) return std::nullopt;
  const auto words = tokens(s);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view t = trim_punctuation(words[i]);
    std::optional<double> v;
    // Two spellings count: "3%" as one word, or a number followed by a word that begins with
    // "percent". Trimming first lets "3%," through as well.
    if (!t.empty() && t.back() == '%')
      v = decimal(t.substr(0, t.size() - 1));
    else if (i + 1 < words.size() && words[i + 1].size() >= 7 &&
             words[i + 1].starts_with("percent"))
      v = decimal(t);
    else
      continue;
    // The rate is stored in hundredths of a percent, so 3.5% becomes 350. A percentage of zero or
    // above 100 is passed over and the scan goes on.
    if (v && *v > 0 && *v <= 100)
      return Change{Raise{p, static_cast<std::int32_t>(std::llround(*v * 100))}};
  }
  return std::nullopt;
}

struct IncomeRow {
  std::string_view label;
  std::string_view kind;
};

// The tests run from the specific to the general. "pension" alone would also match a military or
// government pension, so it must come after both. The views refer to string literals and stay
// valid after the return.
std::optional<IncomeRow> income_row(std::string_view s) {
  if (contains(s, "military") &&
      contains_any(s, {"retired pay", "retirement pay", "pension", "retirement"}))
    return IncomeRow{"Military retired pay", "military_pension"};
  if (contains_any(s, {"government pension", "state pension", "federal pension", "public pension",
                       "teacher pension", "teachers pension", "teacher's pension",
                       "teachers' pension", "city pension", "county pension"}))
    return IncomeRow{"Government pension", "public_pension"};
  if (contains(s, "pension")) return IncomeRow{"Pension", "pension"};
  if (contains(s, "annuity")) return IncomeRow{"Annuity", "pension"};
  if (contains_any(s, {"rental income", "rent income", "income from rent", "rent out"}))
    return IncomeRow{"Rental income", "other"};
  return std::nullopt;
}

std::optional<Change> income(std::string_view s, std::uint64_t p, std::int32_t y) {
  const auto row = income_row(s);
  if (!row) return std::nullopt;
  std::optional<std::int64_t> amount;
  // A sum marked as money wins wherever it stands in the question; bare numbers are tried only
  // when there is none.
  if (const auto money = money_tokens(s); !money.empty()) {
    amount = money.front();
  } else {
    for (std::string_view phrase : {"pension of ", "annuity of ", "pay of ", "pension ", "get "})
      if ((amount = amount_after(s, phrase))) break;
    // A bare number that reads as a year is not taken for an amount. In "pension from 2030" the
    // phrase "pension " yields 203000 cents, and dividing by 100 gives back 2030, so the rule
    // gives up.
    if (!amount || in_years(*amount / 100, y)) return std::nullopt;
  }
  std::int64_t yearly = *amount;
  if (monthly(s)) yearly *= 12;
  if (yearly < 1) return std::nullopt;
  std::optional<std::int32_t> start;
  for (std::string_view phrase :
       {"from ", "starting ", "starting in ", "beginning ", "beginning in ", "in "}) {
    // The first phrase with a number close behind it settles the start. If that number is no year
    // in range, such as the age in "from 65", the start stays empty and later phrases are not
    // tried.
    if (const auto n = number_after(s, phrase)) {
      if (in_years(*n, y)) start = *n;
      break;
    }
  }
  return Change{Income{std::string(row->label), p, yearly, std::string(row->kind), start}};
}

std::vector<Change> planned_costs(std::string_view s, std::int32_t y) {
  const auto years = year_scan(s, y);
  const auto money = money_tokens(s);
  // A planned cost needs both a year and a marked sum. Questions about a bonus or vesting are left
  // to windfall, which would otherwise report the same money a second time.
  if (years.empty() || money.empty() || contains(s, "bonus") || contains(s, "vest")) return {};
  const std::int64_t amount = money.front();
  const bool per_year =
      contains_any(s, {"a year", "per year", "each year", "every year", "annually", "/year"});
  const bool is_monthly = monthly(s);

  std::optional<std::string> money_in;
  constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kMoneyIn = {{
      {"inherit", "Inheritance"},
      {"sell the house", "Home sale"},
      {"sell our house", "Home sale"},
      {"sell the home", "Home sale"},
      {"sell our home", "Home sale"},
      {"sale of the house", "Home sale"},
      {"sale of our house", "Home sale"},
  }};
  // Money coming in is looked for before costs, since "sell the house" also contains the cost word
  // "house". The first match gives the label.
  for (const auto& [phrase, label] : kMoneyIn)
    if (contains(s, phrase)) {
      money_in = std::string(label);
      break;
    }
  std::optional<std::string> cost;
  // Order decides the label: "buy a car" meets "car" before "buy" and is labelled "Car". The
  // general words "purchase", "cost" and "buy" become "Expense".
  for (std::string_view word :
       {"house", "home", "car", "wedding", "college", "tuition", "boat", "vacation", "renovation",
        "remodel", "expense", "cost", "purchase", "buy", "down payment", "medical", "roof"})
    if (contains(s, word)) {
      cost = word == "purchase" || word == "cost" || word == "buy" ? "Expense" : capitalised(word);
      break;
    }

  std::string label;
  std::int64_t sign = 1;
  if (money_in) {
    label = *money_in;
    // Incoming money is kept as a planned cost with a negative amount.
    sign = -1;
  } else if (cost) {
    // The bare word "spend " counts only for a single sum in a single year; with a year range or a
    // repeating amount and no other known word, the rule yields nothing.
    label = *cost;
  } else if (contains(s, "spend ") && years.size() == 1 && !per_year && !is_monthly) {
    label = "Expense";
  } else {
    return {};
  }
  // An empty result here makes interpret go on to the spending rule, which turns a monthly sum
  // into a yearly one.
  if (is_monthly) return {};

  std::vector<std::int32_t> when;
  // Two rising years are read as a range with both ends included, so 2030 and 2035 give six
  // entries, and at most 40 are made. Failing that, "for 4 years" counts on from the first year:
  // 2030 to 2033.
  if (years.size() >= 2 && years[1] > years[0]) {
    for (std::int32_t year = years[0]; year <= years[1] && when.size() < 40; ++year)
      when.push_back(year);
  } else if (const auto n = number_after(s, "for ");
             n && *n >= 2 && *n <= 40 && contains(s, "years")) {
    for (std::int32_t i = 0; i < *n; ++i) when.push_back(years[0] + i);
  } else {
    when.push_back(years[0]);
  }
  // Without words such as "per year" the sum is a total to be shared out. $90,000 over 2030 to
  // 2032 is 9,000,000 cents, or 3,000,000 each year. The division is in whole cents and drops any
  // remainder. With "per year" each year carries the full sum.
  const std::int64_t each =
      when.size() >= 2 && !per_year ? amount / static_cast<std::int64_t>(when.size()) : amount;
  std::vector<Change> out;
  for (std::int32_t year : when) out.push_back(Change{PlannedCost{label, sign * each, year}});
  return out;
}

std::optional<Change> spending(std::string_view s, const Household& household) {
  for (std::string_view phrase : {"spend ", "spending ", "live on "}) {
    if (auto amount = amount_after(s, phrase)) {
      // Amounts become yearly before they are compared with the plan, because
      // household.spendingCents is treated as a yearly total.
      if (contains_any(s, {"a month", "per month", "/month", "monthly"})) *amount *= 12;
      // "$500 less a month" moves the plan's spending by that much; it is no new total.
      const bool less = contains_any(s, {" less", " fewer", "cut ", "reduce ", "lower "});
      const bool more = !less && contains_any(s, {" more", " extra", " additional"});
      if (less || more) {
        // The sum is made in 128 bits and clamped before it is narrowed, so a large increase
        // cannot overflow and a cut bigger than the present spending ends at zero.
        const __int128 moved = static_cast<__int128>(household.spendingCents) +
                               (less ? -static_cast<__int128>(*amount) : *amount);
        *amount = static_cast<std::int64_t>(
            std::clamp<__int128>(moved, 0, std::numeric_limits<std::int64_t>::max()));
      }
      return Change{Spending{*amount}};
    }
  }
  return std::nullopt;
}

// Names are lower case because they are compared with the lower-cased question, while codes are
// upper case as they go into MoveTo. moving and is_state_code share the table, so a change here
// affects both.
struct State {
  std::string_view name;
  std::string_view code;
};

constexpr std::array<State, 50> kStates = {{
    {"alabama", "AL"},        {"alaska", "AK"},        {"arizona", "AZ"},
    {"arkansas", "AR"},       {"california", "CA"},    {"colorado", "CO"},
    {"connecticut", "CT"},    {"delaware", "DE"},      {"florida", "FL"},
    {"georgia", "GA"},        {"hawaii", "HI"},        {"idaho", "ID"},
    {"illinois", "IL"},       {"indiana", "IN"},       {"iowa", "IA"},
    {"kansas", "KS"},         {"kentucky", "KY"},      {"louisiana", "LA"},
    {"maine", "ME"},          {"maryland", "MD"},      {"massachusetts", "MA"},
    {"michigan", "MI"},       {"minnesota", "MN"},     {"mississippi", "MS"},
    {"missouri", "MO"},       {"montana", "MT"},       {"nebraska", "NE"},
    {"nevada", "NV"},         {"new hampshire", "NH"}, {"new jersey", "NJ"},
    {"new mexico", "NM"},     {"new york", "NY"},      {"north carolina", "NC"},
    {"north dakota", "ND"},   {"ohio", "OH"},          {"oklahoma", "OK"},
    {"oregon", "OR"},         {"pennsylvania", "PA"},  {"rhode island", "RI"},
    {"south carolina", "SC"}, {"south dakota", "SD"},  {"tennessee", "TN"},
    {"texas", "TX"},          {"utah", "UT"},          {"vermont", "VT"},
    {"virginia", "VA"},       {"washington", "WA"},    {"west virginia", "WV"},
    {"wisconsin", "WI"},      {"wyoming", "WY"},
}};

// Trims every character that is neither alphanumeric nor a space from both ends.
std::string_view trim_to_words(std::string_view s) {
  // Works on a copy of the position, so testing a character does not step over it; the loops below
  // advance with their own next_char call.
  const auto keep = [](std::string_view t, std::size_t at) {
    std::size_t pos = at;
    const char32_t c = text::next_char(t, pos);
    return c == U' ' || text::is_alphanumeric(c);
  };
  std::size_t first = 0;
  while (first < s.size() && !keep(s, first)) {
    text::next_char(s, first);
  }
  // UTF-8 is decoded forward only, so the end is found by a second forward walk and not by
  // stepping back from the last byte.
  s = s.substr(first);
  // Walk forward remembering where the last kept character ends.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const bool kept = keep(s, pos);
    text::next_char(s, pos);
    if (kept) end = pos;
  }
  return s.substr(0, end);
}

std::optional<Change> moving(std::string_view s) {
  std::optional<std::size_t> after;
  for (std::string_view phrase : {"move to ", "moving to ", "relocate to "})
    if (const auto at = s.find(phrase); at != std::string_view::npos) {
      after = at + phrase.size();
      break;
    }
  if (!after) return std::nullopt;
  const std::string_view rest = trim_to_words(s.substr(*after));
  // The name must open the remaining text. This keeps "west virginia" from matching "virginia" and
  // "arkansas" from matching "kansas", and lets "texas next year" match.
  for (const State& state : kStates)
    if (rest.starts_with(state.name)) return Change{MoveTo{std::string(state.code)}};
  const auto words = tokens(rest);
  // A two-letter code must be the whole first word, so "move to tx" works. The comparison ignores
  // case because the question is in lower case and the table is not.
  if (!words.empty() && words[0].size() == 2)
    for (const State& state : kStates)
      if (text::iequals_ascii(words[0], state.code)) return Change{MoveTo{std::string(state.code)}};
  return std::nullopt;
}

// Tries the phrases in order and returns the first that has both a year at or after it and an
// amount. "stock vest" stands before "vest" so that the fuller phrase becomes the label.
std::optional<Change> windfall(std::string_view s, std::uint64_t p, std::int32_t y) {
  constexpr std::array<std::string_view, 6> kPhrases = {
      "bonus", "stock vest", "vest", "windfall", "sell the business", "business sale"};
  for (std::string_view phrase : kPhrases) {
    const auto at = s.find(phrase);
    if (at == std::string_view::npos) continue;
    const std::string_view from = s.substr(at);
    std::optional<std::int32_t> year;
    for (std::string_view t : tokens(from))
      if (const auto n = digit_span(t); n && in_years(*n, y)) {
        year = *n;
        break;
      }
    if (!year) continue;
    std::optional<std::int64_t> amount;
    // Money after the phrase is preferred, and otherwise the nearest sum before it is used. In "a
    // $20k bonus in 2027" nothing marked follows "bonus", so the last earlier sum, 2,000,000
    // cents, is taken.
    if (const auto after = money_tokens(from); !after.empty()) {
      amount = after.front();
    } else if (const auto before = money_tokens(s.substr(0, at)); !before.empty()) {
      amount = before.back();
    } else if (const auto plain = amount_after(from, phrase);
               plain && *plain != static_cast<std::int64_t>(*year) * 100) {
      amount = plain;
    }
    if (!amount) continue;
    return Change{OneTime{capitalised(phrase), p, *amount, *year}};
  }
  return std::nullopt;
}

// An occurrence of one of the forms followed by the digits of `n`, standing on its own.
bool horizon_mention(std::string_view s, std::string_view n) {
  for (std::string_view form : {"live to ", "to age ", "until ", "to "}) {
    const std::string needle = std::string(form) + std::string(n);
    // A rejected match does not end the search; the next one is looked for one byte further on, so
    // a later good mention still counts.
    for (auto at = s.find(needle); at != std::string_view::npos; at = s.find(needle, at + 1)) {
      const std::size_t next = at + needle.size();
      if (next < s.size()) {
        std::size_t pos = next;
        const char32_t c = text::next_char(s, pos);
        // Keeps longer figures from passing as an age: with n = "100" this turns down "to 1000",
        // "to 100,000", "to 100k" and "to 100%".
        if (text::is_alphanumeric(c) || c == U'%' || c == U',') continue;
        // A full stop ends a sentence unless a digit follows it, so "to 95." counts and "to 95.5"
        // does not.
        if (c == U'.' && pos < s.size() && is_digit(s[pos])) continue;
      }
      std::string_view before = s.substr(0, at);
      while (!before.empty() &&
             std::string_view(" \t\n\r\v\f").find(before.back()) != std::string_view::npos)
        before.remove_suffix(1);
      // "up to 95" states a limit, not an age to live to. White space before the match was dropped
      // so that "up" is found at the end.
      if (before.ends_with("up")) continue;
      return true;
    }
  }
  return false;
}

std::optional<std::string_view> claim_age(std::string_view s) {
  const auto ss = s.find("social security");
  const auto claim = s.find("claim");
  // npos is the largest value of its type, so the minimum is the earlier of the two words, or npos
  // only when both are absent.
  const auto start = std::min(ss, claim);
  if (start == std::string_view::npos) return std::nullopt;
  // Ages before the claiming words are ignored: "retire at 62 and claim at 70" is searched from
  // "claim" on and gives 70.
  const std::string_view from = s.substr(start);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kAges = {
      {{"62", "Age 62"}, {"67", "Age 67"}, {"70", "Age 70"}}};
  for (const auto& [n, label] : kAges)
    if (contains(from, "at " + std::string(n)) || contains(from, "age " + std::string(n)))
      return label;
  return std::nullopt;
}

// Each setting is picked at most once per question. Within a group the first matching branch wins,
// so a question with both "crash" and "optimistic" is read as cautious.
std::vector<Change> picks(std::string_view s) {
  std::vector<Change> out;
  const auto pick = [&](std::string_view key, std::string_view label) {
    out.push_back(Change{SetPick{std::string(key), std::string(label)}});
  };
  if (contains_any(s, {"crash", "bear market", "cautious", "pessimistic", "bad market",
                       "poor returns", "low returns"}))
    pick("real_return", "Cautious");
  else if (contains_any(s, {"optimistic", "bull market", "great returns", "strong returns"}))
    pick("real_return", "Optimistic");
  if (contains_any(s,
                   {"volatile", "volatility", "aggressive portfolio", "all stocks", "more risk"}))
    pick("return_volatility", "Aggressive");
  else if (contains_any(s, {"conservative portfolio", "less risk", "bond heavy", "bond-heavy"}))
    pick("return_volatility", "Gentle");
  // Ages are tried from the highest down, and the first one mentioned ends the search.
  for (const auto& [n, label] :
       {std::pair{"100", "Age 100"}, std::pair{"95", "Age 95"}, std::pair{"90", "Age 90"}})
    if (horizon_mention(s, n)) {
      pick("horizon_age", label);
      break;
    }
  if (const auto age = claim_age(s)) pick("ss_claim_age", *age);
  if (contains_any(s, {"spending falls", "spending declines", "spend less as", "spending drops"}))
    pick("spending_change", "Declines");
  else if (contains_any(
               s, {"healthcare costs rise", "spending rises", "spend more as", "medical costs"}))
    pick("spending_change", "Rises");
  return out;
}

}  // namespace

std::optional<std::int32_t> number_after(std::string_view s, std::string_view phrase) {
  const auto after = tokens_after(s, phrase);
  if (!after) return std::nullopt;
  // Only the three words after the phrase's first occurrence are read, which allows for fillers
  // such as "age" but keeps out numbers further on.
  for (std::size_t i = 0; i < after->size() && i < 3; ++i)
    if (const auto n = digit_span((*after)[i])) return n;
  return std::nullopt;
}

// Returns cents, and needs neither a dollar sign nor a suffix, so a year can come back as an
// amount; callers that could meet one check for it. Words among the first four that do not parse
// are skipped.
std::optional<std::int64_t> amount_after(std::string_view s, std::string_view phrase) {
  const auto after = tokens_after(s, phrase);
  if (!after) return std::nullopt;
  for (std::size_t i = 0; i < after->size() && i < 4; ++i) {
    const std::string_view t = trim_punctuation((*after)[i]);
    if (!has_digit(t)) continue;
    if (const auto amount = parse_amount(t)) return amount;
  }
  return std::nullopt;
}

// Turns "$1.5k" into 150000 cents: the dollar sign and commas go, the suffix sets the multiplier
// to 1000, and 1.5 times 1000 times 100 is rounded. Negative and unreadable amounts give nothing.
std::optional<std::int64_t> parse_amount(std::string_view token) {
  std::string t = text::trim(token);
  const auto dollars = t.find_first_not_of('$');
  t.erase(0, dollars == std::string::npos ? t.size() : dollars);
  std::erase(t, ',');
  t = text::ascii_lower(t);
  double multiplier = 1;
  if (!t.empty() && t.back() == 'k') {
    multiplier = 1'000;
    t.pop_back();
  } else if (!t.empty() && t.back() == 'm') {
    multiplier = 1'000'000;
    t.pop_back();
  }
  const auto value = decimal(t);
  if (!value || *value < 0) return std::nullopt;
  const double scaled = *value * multiplier;
  // The cap of 1e12 dollars keeps the result at or below 1e14 cents, well inside 64 bits, even
  // after a caller multiplies it by 12.
  if (scaled > 1e12) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(scaled * 100));
}

// Collects, in text order, the amounts marked by a leading "$" or a final "k" or "m". A bare
// "2030" is therefore never money here. The suffix test expects lower-cased text.
std::vector<std::int64_t> money_tokens(std::string_view s) {
  std::vector<std::int64_t> out;
  for (std::string_view raw : tokens(s)) {
    const std::string_view t = trim_punctuation(raw);
    if (t.empty()) continue;
    if (t.front() != '$') {
      if (t.size() < 2 || (t.back() != 'k' && t.back() != 'm')) continue;
      // Ordinary words can end in "k" or "m" too, so everything before the suffix must be digits,
      // commas or points; "from" and "5pm" drop out here.
      bool plain = true;
      for (char c : t.substr(0, t.size() - 1))
        plain = plain && (is_digit(c) || c == ',' || c == '.');
      if (!plain) continue;
    }
    if (const auto amount = parse_amount(t)) out.push_back(*amount);
  }
  return out;
}

// Matches exactly and in upper case: "TX" is a code, "tx" is not.
bool is_state_code(std::string_view code) {
  for (const State& state : kStates)
    if (state.code == code) return true;
  return false;
}

std::vector<Change> RuleInterpreter::interpret(std::string_view question,
                                               const Household& household, Day today) const {
  // Every view used by the rules points into this string, so it has to live until the last rule
  // has run. The changes store their text as their own strings.
  const std::string lowered = text::to_lower(question);
  const std::string_view s = lowered;
  const std::int32_t y = year_of(today);
  const std::uint64_t p = person_of(s, household);

  std::vector<Change> out;
  const auto add = [&](std::optional<Change> c) {
    if (c) out.push_back(std::move(*c));
  };
  add(retirement(s, p));
  add(raise(s, p));
  const auto paid = income(s, p, y);
  std::vector<Change> costs;
  // Income and planned costs exclude each other, so that one sum with one year is not reported as
  // both.
  if (paid)
    out.push_back(*paid);
  else
    costs = planned_costs(s, y);
  for (Change& c : costs) out.push_back(std::move(c));
  // Moving the elements out did not change the size of `costs`, so this still tells whether a
  // planned cost was found. It is also empty after an income, and then the spending rule runs too.
  if (costs.empty()) add(spending(s, household));
  add(moving(s));
  add(windfall(s, p, y));
  for (Change& c : picks(s)) out.push_back(std::move(c));
  return out;
}

}  // namespace fin_app::chat
