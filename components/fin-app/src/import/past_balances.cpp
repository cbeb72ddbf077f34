// past_balances.cpp: reading pasted month balances and keeping the stored list.
#include "fin_app/import/past_balances.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/text.hpp"
#include "json_list.hpp"
#include "text_lines.hpp"

namespace fin_app {

namespace past_balances {

namespace {

// Turns pasted lines such as "Jan 2024, $1,234.50" into month balances and merges them into one
// list stored as JSON in a setting. parse works line by line: leading_month finds the month and
// hands the rest of the line to amount_of, and a line that fails becomes a problem message without
// stopping the others. Months are keyed as "YYYY-MM" text, which both matching and sorting rely
// on. Changes to the stored list go through list, then save_past, then list again, so an
// unreadable list stops a change before anything is written.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2200;
// 100,000,000,000.00 in whole units, the largest size amount_of accepts on either side of zero.
constexpr std::int64_t kMaxCents = 10'000'000'000'000;

struct Month {
  int year = 0;
  int month = 0;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The range is checked on the 64-bit value, before the cast, so a huge number is refused instead
// of wrapping into range.
std::optional<int> in_range(std::string_view text, int low, int high) {
  const auto v = fin_core::parse_i64(text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<Month> month_of(std::string_view year, std::string_view month) {
  const auto y = in_range(year, kFirstYear, kLastYear);
  const auto m = in_range(month, 1, 12);
  if (!y || !m) return std::nullopt;
  return Month{*y, *m};
}

// "Jan", "January", "Sept": the month's number, from the first three letters.
std::optional<int> month_by_name(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kNames{
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (fin_core::text::char_count(token) < 3 || token.size() < 3) return std::nullopt;
  const std::string first = fin_core::text::ascii_lower(token.substr(0, 3));
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (first == kNames[i]) return static_cast<int>(i + 1);
  return std::nullopt;
}

// The month the line begins with, and the text after it where the amount is.
std::optional<std::pair<Month, std::string_view>> leading_month(std::string_view line) {
  // Skips opening quotes, as in a quoted cell: "Jan 2024","1,234.56" gives the token Jan, the year
  // 2024, and leaves the rest for amount_of to strip.
  std::size_t start = 0;
  while (start < line.size() && line[start] == '"') ++start;
  std::size_t end = line.find_first_of(" \"\t,;", start);
  if (end == std::string_view::npos) end = line.size();
  std::string_view token = line.substr(start, end - start);
  while (token.ends_with('.')) token.remove_suffix(1);

  // Once a month name matches, the year must follow it; a missing or out-of-range year ends the
  // attempt without trying the numeric forms.
  if (const auto named = month_by_name(token)) {
    std::size_t at = end;
    while (at < line.size() && std::string_view(" \t\",").find(line[at]) != std::string_view::npos)
      ++at;
    std::size_t digits_end = at;
    while (digits_end < line.size() && is_digit(line[digits_end])) ++digits_end;
    const auto year = in_range(line.substr(at, digits_end - at), kFirstYear, kLastYear);
    if (!year) return std::nullopt;
    return std::pair{Month{*year, *named}, line.substr(digits_end)};
  }

  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const auto cut = token.find_first_of("-/.", from);
    // The last part runs to the end of the token. A token ending in a separator gives an empty
    // last part, which is why trailing dots were removed above: "03/2024." would otherwise split
    // in three.
    parts.push_back(token.substr(from, cut == std::string_view::npos ? cut : cut - from));
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
  const auto four = [](std::string_view p) { return fin_core::text::char_count(p) == 4; };
  std::optional<Month> month;
  // The four-character part is the year. "2024-03" and "03/2024" both give March 2024.
  if (parts.size() == 2) {
    if (four(parts[0]))
      month = month_of(parts[0], parts[1]);
    else if (four(parts[1]))
      month = month_of(parts[1], parts[0]);
  } else if (parts.size() == 3) {
    // With a day present, the month is second after a leading year and first before a trailing
    // one: "2024-03-31" and "03/31/2024" are both March, while "31/03/2024" fails because 31 is no
    // month. The day itself is not checked.
    if (four(parts[0]))
      month = month_of(parts[0], parts[1]);
    else if (four(parts[2]))
      month = month_of(parts[2], parts[0]);
  }
  if (!month) return std::nullopt;
  return std::pair{*month, line.substr(end)};
}

// Reads an amount into cents with integer arithmetic only, so no rounding occurs. Empty text,
// stray characters or overflow give nullopt.
std::optional<std::int64_t> amount_of(std::string_view text) {
  std::string s;
  for (const char c : text)
    if (std::string_view(" \t\"$',;").find(c) == std::string_view::npos) s += c;
  if (s.empty()) return std::nullopt;
  bool negative = false;
  std::string_view body = s;
  // Symbols are already stripped, so "-$5" and "$-5" read alike. Parentheses also mean negative,
  // but not together with a minus: "(-5)" fails the digit check.
  if (body.starts_with('-')) {
    negative = true;
    body.remove_prefix(1);
  } else if (body.size() >= 2 && body.starts_with('(') && body.ends_with(')')) {
    negative = true;
    body = body.substr(1, body.size() - 2);
  }
  const auto dot = body.find('.');
  const std::string_view whole = body.substr(0, dot);
  const std::string_view decimals = dot == std::string_view::npos ? "" : body.substr(dot + 1);
  const auto digits = [](std::string_view p) { return std::all_of(p.begin(), p.end(), is_digit); };
  // "12." passes as 12.00, but ".50" has no whole part and "1.234" has too many decimals, so both
  // are refused.
  if (whole.empty() || !digits(whole) || !digits(decimals) || decimals.size() > 2)
    return std::nullopt;
  std::int64_t cents = 0;
  for (const char c : whole) {
    if (__builtin_mul_overflow(cents, 10, &cents) || __builtin_add_overflow(cents, c - '0', &cents))
      return std::nullopt;
  }
  std::int64_t part = 0;
  // Missing decimals count as zeros: "1234.5" gives part 50, then 1234 * 100 + 50 = 123450 cents.
  for (std::size_t i = 0; i < 2; ++i)
    part = part * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
  if (__builtin_mul_overflow(cents, 100, &cents) || __builtin_add_overflow(cents, part, &cents))
    return std::nullopt;
  // Compared before the sign is applied, so the limit holds for negative amounts too.
  if (cents > kMaxCents) return std::nullopt;
  return negative ? -cents : cents;
}

// Zero padding makes text order equal date order, which the map in parse and the sort in save_past
// depend on.
std::string month_text(const Month& m) {
  return fmt::format("{:04}-{:02}", m.year, m.month);
}

}  // namespace

Parsed parse(std::string_view text, fin_core::day::Day today) {
  const int this_year = fin_core::day::year_of(today);
  const int this_month = static_cast<int>(fin_core::day::month_of(today));
  std::map<std::string, std::int64_t> months;
  Parsed out;
  std::size_t number = 0;
  for (const auto raw : text_lines::lines(text)) {
    // Counted before the blank check, so a skipped blank line still uses up its number in the
    // messages.
    ++number;
    // A named string, because the amount text found below is a view into it.
    const std::string line = fin_core::text::trim(raw);
    if (line.empty()) continue;

    const auto found = leading_month(line);
    if (!found) {
      // A first line without any digit is taken as column titles and skipped silently; on a later
      // line the same text is a problem.
      if (number == 1 && std::none_of(line.begin(), line.end(), is_digit)) continue;  // titles
      // Cut by decoded characters, not bytes, so the 40-character excerpt can't split a multibyte
      // one.
      const std::u32string chars = fin_core::text::decode(line);
      out.problems.push_back(
          fmt::format("Line {}: no month found in \"{}\".", number,
                      fin_core::text::encode(std::u32string_view(chars).substr(0, 40))));
      continue;
    }
    const auto& [month, amount_text] = *found;
    // The current month is allowed; only later ones are refused.
    if (month.year > this_year || (month.year == this_year && month.month > this_month)) {
      out.problems.push_back(
          fmt::format("Line {}: {} is in the future.", number, month_text(month)));
      continue;
    }
    const auto cents = amount_of(amount_text);
    if (!cents) {
      out.problems.push_back(fmt::format("Line {}: no amount found after the month.", number));
      continue;
    }
    // When a month appears twice, the later line wins, even if written differently: "2024-03" and
    // "03/2024" share a key.
    months[month_text(month)] = *cents;
  }
  for (auto& [month, cents] : months) out.entries.push_back({month, cents});
  return out;
}

// These keys must stay the same as those read_list asks for, or stored lists stop loading.
fin_core::json::OrderedJson to_json(const PastBalance& e) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["month"] = e.month;
  j["netWorthCents"] = e.net_worth_cents;
  return j;
}

fin_core::json::OrderedJson to_json(const PastImport& r) {
  fin_core::json::OrderedJson j = fin_core::json::OrderedJson::object();
  j["added"] = r.added;
  j["replaced"] = r.replaced;
  j["problems"] = r.problems;
  j["entries"] = fin_core::json::OrderedJson::array();
  for (const auto& e : r.entries) j["entries"].push_back(to_json(e));
  return j;
}

tl::expected<std::vector<PastBalance>, std::string> read_list(std::string_view text) {
  return json_list::read<PastBalance>(
      text, [](const fin_core::json::Json& item) -> tl::expected<PastBalance, std::string> {
        MARLOW_ASSIGN_OR_RETURN(
            auto r,
            fin_core::json::Record::from(item, {"month", "netWorthCents"}, "struct PastBalance"));
        MARLOW_ASSIGN_OR_RETURN(auto month, r.str("month"));
        MARLOW_ASSIGN_OR_RETURN(auto cents, r.i64("netWorthCents"));
        return PastBalance{std::move(month), cents};
      });
}

}  // namespace past_balances

// An absent setting is an empty list, but text that can't be read is an error, which keeps callers
// from saving over it.
Result<std::vector<past_balances::PastBalance>> past_balances::list(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(past_balances::kSetting)));
  if (!text) return std::vector<past_balances::PastBalance>{};
  auto list = past_balances::read_list(*text);
  if (!list) return fail(list.error());
  return std::move(*list);
}

// Sorts by month before writing. A list over the limit is refused whole, not trimmed, and the
// stored one stays as it was.
Result<void> past_balances::save_past(App& app, std::vector<past_balances::PastBalance> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.month < b.month; });
  if (list.size() > past_balances::kMaxMonths)
    return fail(fmt::format("Keep at most {} months.", past_balances::kMaxMonths));
  return from_store(app.db().set_setting(past_balances::kSetting, json_list::write(list)));
}

Result<past_balances::PastImport> past_balances::import_past_balances(App& app,
                                                                      std::string_view text) {
  auto read = past_balances::parse(text, app.today());
  MARLOW_ASSIGN_OR_RETURN(auto stored, past_balances::list(app));
  past_balances::PastImport result;
  for (auto& entry : read.entries) {
    // parse gives each month once, so every entry is counted exactly once, as added or replaced.
    const auto same = std::find_if(stored.begin(), stored.end(),
                                   [&](const auto& e) { return e.month == entry.month; });
    if (same != stored.end()) {
      same->net_worth_cents = entry.net_worth_cents;
      ++result.replaced;
    } else {
      stored.push_back(std::move(entry));
      ++result.added;
    }
  }
  MARLOW_TRY(past_balances::save_past(app, std::move(stored)));
  // Read back after saving, so the result holds the full list in its stored order, not just the
  // pasted months.
  MARLOW_ASSIGN_OR_RETURN(auto after, past_balances::list(app));
  result.problems = std::move(read.problems);
  result.entries = std::move(after);
  return result;
}

// Removing a month that isn't listed is no error: the same list is saved and returned.
Result<std::vector<past_balances::PastBalance>> past_balances::remove_past_balance(
    App& app, std::string_view month) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, past_balances::list(app));
  std::erase_if(stored, [&](const auto& e) { return e.month == month; });
  MARLOW_TRY(past_balances::save_past(app, std::move(stored)));
  return past_balances::list(app);
}

}  // namespace fin_app
