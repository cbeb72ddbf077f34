// dates.cpp: the statement date forms, matched by hand so no locale can change them.
#include "fin_ingest/dates.hpp"

#include <array>
#include <string>

#include "fin_core/text.hpp"
#include "words.hpp"

namespace fin_ingest::dates {

namespace {

using fin_core::day::make_day;

// Reads dates in a fixed set of written forms and finds them inside running text. parse_date runs
// the trimmed text through each entry of kFormats with match, whose take_ helpers eat characters
// from the front of a view, and then tries eight bare digits. dates_in joins up to three
// neighbouring words and passes them to parse_date. Month and day values are not range-checked
// here; they go to make_day as read.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool iprefix(std::string_view s, std::string_view lower_word) {
  if (s.size() < lower_word.size()) return false;
  return fin_core::text::iequals_ascii(s.substr(0, lower_word.size()), lower_word);
}

struct Parts {
  int year = -1;
  unsigned month = 0;
  unsigned day = 0;
};

// Exactly `count` digits.
bool take_fixed(std::string_view& s, std::size_t count, int& value) {
  if (s.size() < count) return false;
  int v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  // s and value change only after all the digits have been seen, so a failed call leaves both as
  // they were.
  s.remove_prefix(count);
  value = v;
  return true;
}

// One or two digits.
bool take_small(std::string_view& s, unsigned& value) {
  if (s.empty() || !is_digit(s[0])) return false;
  unsigned v = static_cast<unsigned>(s[0] - '0');
  std::size_t used = 1;
  if (s.size() > 1 && is_digit(s[1])) {
    v = v * 10 + static_cast<unsigned>(s[1] - '0');
    used = 2;
  }
  s.remove_prefix(used);
  value = v;
  return true;
}

// `full` also accepts the full English name; the three-letter form is always accepted.
bool take_month_name(std::string_view& s, bool full, unsigned& month) {
  // Full names must be tried before the short forms: otherwise "March 5" would lose just "Mar",
  // and the "ch" left over would fail the match.
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    const std::string_view name = kMonthNames[i];
    if (full && iprefix(s, name)) {
      s.remove_prefix(name.size());
      month = static_cast<unsigned>(i + 1);
      return true;
    }
  }
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    const std::string_view abbr = kMonthNames[i].substr(0, 3);
    if (iprefix(s, abbr)) {
      s.remove_prefix(3);
      month = static_cast<unsigned>(i + 1);
      return true;
    }
  }
  return false;
}

// Matches the whole of `s` against a strftime-like `format` ("%Y", "%y", "%m", "%d", "%b",
// "%B", a space for one or more white-space characters, any other character literally).
std::optional<Day> match(std::string_view format, std::string_view s) {
  Parts parts;
  for (std::size_t f = 0; f < format.size(); ++f) {
    const char fc = format[f];
    if (fc == '%' && f + 1 < format.size()) {
      const char spec = format[++f];
      bool ok = false;
      int two = 0;
      switch (spec) {
        case 'Y':
          ok = take_fixed(s, 4, parts.year);
          break;
        case 'y':
          ok = take_fixed(s, 2, two);
          // Two-digit years turn at 70: "69" is 2069 and "70" is 1970.
          parts.year = two < 70 ? 2000 + two : 1900 + two;
          break;
        case 'm':
          ok = take_small(s, parts.month);
          break;
        case 'd':
          ok = take_small(s, parts.day);
          break;
        case 'b':
          ok = take_month_name(s, false, parts.month);
          break;
        case 'B':
          ok = take_month_name(s, true, parts.month);
          break;
        default:
          break;
      }
      if (!ok) return std::nullopt;
    } else if (fc == ' ') {
      if (s.empty() || !is_space(s[0])) return std::nullopt;
      while (!s.empty() && is_space(s[0])) s.remove_prefix(1);
    } else {
      if (s.empty() || s[0] != fc) return std::nullopt;
      s.remove_prefix(1);
    }
  }
  // Leftover text means no match, which is why "%m/%d/%y" cannot accept "01/02/2024" by reading
  // just "20". The default year of -1 also fails this test.
  if (!s.empty() || parts.year < 1900) return std::nullopt;
  return make_day(parts.year, parts.month, parts.day);
}

// Eight digits: year, month and day with no separators.
std::optional<Day> match_compact(std::string_view s) {
  if (s.size() != 8 || !words::all_ascii_digits(s)) return std::nullopt;
  int year = 0, month = 0, day = 0;
  // The results can go unchecked because the test above has established eight digits, enough for
  // all three calls.
  take_fixed(s, 4, year);
  take_fixed(s, 2, month);
  take_fixed(s, 2, day);
  if (year < 1900) return std::nullopt;
  return make_day(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// All-number forms without a leading year put the month first, so "03/04/2024" is March 4. The day
// comes first only beside a month name, as in "04-Mar-2024".
constexpr std::array<std::string_view, 10> kFormats = {
    "%Y-%m-%d",  "%m/%d/%Y", "%m/%d/%y", "%d-%b-%Y", "%b %d, %Y",
    "%B %d, %Y", "%b %d %Y", "%B %d %Y", "%Y/%m/%d", "%m-%d-%Y"};

bool is_edge_punct(char c) {
  return c == '(' || c == ')' || c == ',' || c == ':' || c == ';';
}

}  // namespace

std::optional<Day> parse_date(std::string_view text) {
  const std::string_view s = fin_core::text::trim_view(text);
  for (const auto format : kFormats)
    if (auto d = match(format, s)) return d;
  return match_compact(s);
}

std::vector<Day> dates_in(std::string_view text) {
  const auto words = words::split_white(text);
  std::vector<Day> out;
  std::size_t i = 0;
  while (i < words.size()) {
    std::size_t used = 0;
    // The widest group is tried first, so "Jan 5, 2024" is read as one date. The width stops at 0
    // through the loop test, before the unsigned value could wrap.
    for (std::size_t width = 3; width >= 1 && used == 0; --width) {
      if (i + width > words.size()) continue;
      std::string joined;
      for (std::size_t w = i; w < i + width; ++w) {
        if (w > i) joined.push_back(' ');
        // Dots are dropped inside words so that "Jan. 5, 2024" becomes "Jan 5, 2024", a form that
        // parse_date knows.
        for (char c : words[w])
          if (c != '.') joined.push_back(c);
      }
      std::string_view t = joined;
      while (!t.empty() && is_edge_punct(t.front())) t.remove_prefix(1);
      while (!t.empty() && is_edge_punct(t.back())) t.remove_suffix(1);
      // Each accepted form contains digits, so a group without any is passed over before the
      // formats are tried.
      if (!words::has_ascii_digit(t)) continue;
      if (auto d = parse_date(t)) {
        out.push_back(*d);
        used = width;
      }
    }
    // The words of a found date are stepped over together so that none is used twice; otherwise
    // the search moves on by one word.
    i += used == 0 ? 1 : used;
  }
  return out;
}

}  // namespace fin_ingest::dates
