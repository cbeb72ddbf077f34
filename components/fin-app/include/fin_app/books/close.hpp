// fin_app/books/close.hpp: closing a month of the books, its check list, and the edit lock that
// keeps the lines of closed months as they are.
//
// The closed months are the setting "closed_months": a JSON array of "%Y-%m" keys in the order
// they were closed. Nothing changes, adds or deletes a line of a closed month until it is
// reopened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::close {

using fin_core::day::Day;

inline constexpr std::string_view kSetting = "closed_months";

// One point of the check list.
struct CloseCheck {
  std::string kind;  // "uncategorized", "quiet_account" or "unusual_amount"
  std::string text;
  bool operator==(const CloseCheck&) const = default;
};

// The check of one month.
struct CloseReport {
  std::string month;  // "%Y-%m"
  bool closed = false;
  bool finished = false;  // today is after the month's last day
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // money out as a positive amount
  std::int64_t net_cents = 0;
  std::int64_t count = 0;
  std::vector<CloseCheck> issues;
  std::string summary;
  bool operator==(const CloseReport&) const = default;
};

// {"kind","text"}.
fin_core::json::OrderedJson to_json(const CloseCheck& check);
// {"month","closed","finished","incomeCents","spendingCents","netCents","count","issues",
// "summary"}.
fin_core::json::OrderedJson to_json(const CloseReport& report);

// Trims, appends "-01" and reads "%Y-%m-%d": the month's first day, or "Use a month like
// 2026-10.".
Result<Day> parse_month(std::string_view text);
// "%Y-%m".
std::string key(Day day);
// The first day of the month that holds the day before `day`.
Day prev_month(Day day);
// "$" and the whole dollars of the magnitude, grouped by ",": -123456 cents is "$1,234".
std::string dollars(std::int64_t cents);
// "October 2026".
std::string month_name(Day day);
// "Oct 5".
std::string short_day(Day day);

// The stored list's text read as month keys, in stored order. A value that is not a JSON
// array of texts gives the reader's message.
Result<std::vector<std::string>> read_list(std::string_view text);

Result<close::CloseReport> month_close_check(const App& app, std::string_view month);

// Only a finished month; closing it twice keeps one entry.
Result<close::CloseReport> close_month(App& app, std::string_view month);

// Also rewrites a closed-month list that does not read (logged), so no one is locked out.
Result<close::CloseReport> reopen_month(App& app, std::string_view month);

// Ascending.
Result<std::vector<std::string>> closed_months(const App& app);

// As stored.
Result<std::vector<std::string>> closed_list(const App& app);

Result<bool> is_month_closed(const App& app, Day day);

// "{Month YYYY} is closed. Reopen it on the Close page to change it." for a closed month.
Result<void> ensure_open(const App& app, Day day);

// As ensure_open for the line's day; "No such transaction." when it can't be read.
Result<void> ensure_line_open(const App& app, std::int64_t id);

}  // namespace fin_app::close
