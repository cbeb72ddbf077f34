// close.cpp: the month-close check list, closing and reopening months, and the edit lock.
#include "fin_app/books/close.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include <fmt/format.h>

#include "books/month_lock.hpp"
#include "fin_app/app.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/summary_reads.hpp"
#include "fin_ledger/recurring.hpp"
#include "fin_log/log.hpp"

namespace fin_app {

namespace close {

using fin_core::json::OrderedJson;

namespace {

// Builds the report a person sees before closing a month, keeps the list of closed months, and
// stops edits to days inside them. That list lives in one setting as a JSON array of month keys:
// closing appends to it, reopening erases from it, and every lock question reads it through
// closed_list. month_close_check only reads, and both closing and reopening run it again after
// their write so that the report they return shows the new state. Editing code calls ensure_open
// or ensure_line_open before it writes and passes the error on.
constexpr std::string_view kLogTarget = "fin_app::close";

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// In cents, so $200. An account whose median line is $10 would otherwise have a $40 purchase
// flagged.
constexpr std::int64_t kUnusualFloorCents = 20'000;
constexpr std::size_t kUnusualMinLines = 5;

}  // namespace

OrderedJson to_json(const CloseCheck& check) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = check.kind;
  out["text"] = check.text;
  return out;
}

OrderedJson to_json(const CloseReport& report) {
  OrderedJson out = OrderedJson::object();
  out["month"] = report.month;
  out["closed"] = report.closed;
  out["finished"] = report.finished;
  out["incomeCents"] = report.income_cents;
  out["spendingCents"] = report.spending_cents;
  out["netCents"] = report.net_cents;
  out["count"] = report.count;
  OrderedJson issues = OrderedJson::array();
  for (const CloseCheck& c : report.issues) issues.push_back(to_json(c));
  out["issues"] = std::move(issues);
  out["summary"] = report.summary;
  return out;
}

// Adding "-01" lets the day parser do the checking, so "2026-10" is read as 2026-10-01. The result
// is the first of the month, which prev_month and the date ranges below depend on.
Result<Day> parse_month(std::string_view text) {
  const std::string day = fin_core::text::trim(text) + "-01";
  if (auto first = fin_core::day::parse_day(day)) return *first;
  return fail("Use a month like 2026-10.");
}

// The form in which months are stored and compared. Every day of a month gives the same key, so
// lock checks can pass a line's own day.
std::string key(Day day) {
  return fin_core::day::format_month(day);
}

// Expects the first of a month: 2026-03-01 steps back to 2026-02-28, then 27 more days to
// 2026-02-01. A day in mid-month would only give the first of its own month.
Day prev_month(Day day) {
  const Day before = day - std::chrono::days(1);
  return before - std::chrono::days(fin_core::day::day_of(before) - 1);
}

// Drops both the sign and the odd cents, so -123456 becomes "$1,234". The sentences around it have
// to say which way the money went.
std::string dollars(std::int64_t cents) {
  // The magnitude in unsigned arithmetic, so the most negative amount has one too.
  const std::uint64_t magnitude = cents < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(cents)
                                            : static_cast<std::uint64_t>(cents);
  const std::string digits = std::to_string(magnitude / 100);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: "1234567" gets one with
    // six left and one with three left. The i > 0 test keeps "123" from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return "$" + grouped;
}

std::string month_name(Day day) {
  return fmt::format("{} {}", kMonthNames[fin_core::day::month_of(day) - 1],
                     fin_core::day::year_of(day));
}

std::string short_day(Day day) {
  return fmt::format("{} {}", kMonthNames[fin_core::day::month_of(day) - 1].substr(0, 3),
                     fin_core::day::day_of(day));
}

// All or nothing: a single entry that is not a string fails the whole list, so a damaged setting
// surfaces as an error instead of quietly unlocking the months it lost.
Result<std::vector<std::string>> read_list(std::string_view text) {
  auto value = fin_core::json::parse(text);
  if (!value) return fail(value.error());
  if (!value->is_array()) return fail("invalid type: expected a sequence of strings");
  std::vector<std::string> keys;
  for (const auto& item : *value) {
    if (!item.is_string()) return fail("invalid type: expected a sequence of strings");
    keys.push_back(item.get<std::string>());
  }
  return keys;
}

namespace {

// The month-key texts of a list that does not read as a whole, kept when it is an array.
std::vector<std::string> salvage(std::string_view text) {
  std::vector<std::string> keys;
  const auto value = fin_core::json::parse(text);
  if (!value || !value->is_array()) return keys;
  for (const auto& item : *value) {
    if (item.is_string()) keys.push_back(item.get<std::string>());
  }
  return keys;
}

std::string write_list(const std::vector<std::string>& keys) {
  return fin_core::json::write(fin_core::json::Json(keys));
}

// "1 transaction still needs a category.", "3 transactions still need a category."
std::string uncategorized_text(std::size_t n) {
  return fmt::format("{} transaction{} still need{} a category.", n, n == 1 ? "" : "s",
                     n == 1 ? "s" : "");
}

std::string summary(Day first, std::int64_t count, std::int64_t income, std::int64_t spending,
                    std::int64_t net) {
  const std::string month = month_name(first);
  if (count == 0) return fmt::format("Nothing was recorded for {}.", month);
  // A net of exactly zero takes the other sentence and reads as having kept $0.
  if (net < 0) {
    return fmt::format("{}: {} came in and {} went out, so you spent {} more than you earned.",
                       month, dollars(income), dollars(spending), dollars(net));
  }
  return fmt::format("{}: {} came in, {} went out, and you kept {}.", month, dollars(income),
                     dollars(spending), dollars(net));
}

// The size of a line, safe for the most negative amount.
std::int64_t size_of(std::int64_t cents) {
  if (cents == std::numeric_limits<std::int64_t>::min())
    return std::numeric_limits<std::int64_t>::max();
  return std::llabs(cents);
}

// The lines of each account, in ascending id order, whose size is at least 4 × the median line
// of the account's month and at least the floor, when the month has five lines or more on it.
void unusual_amounts(const std::vector<fin_db::summary_reads::MonthLine>& lines,
                     const std::map<std::int64_t, std::string>& accounts,
                     std::vector<CloseCheck>& issues) {
  // Lines on accounts missing from the map are left out here, so they never get a threshold and
  // accounts.at further down cannot throw.
  std::map<std::int64_t, std::vector<std::int64_t>> sizes_of;
  for (const auto& t : lines)
    if (accounts.contains(t.account_id)) sizes_of[t.account_id].push_back(size_of(t.cents));
  // In 128 bits so that 4 × the median of the largest amounts does not overflow.
  std::map<std::int64_t, __int128> thresholds;
  for (auto& [account_id, sizes] : sizes_of) {
    // Without a threshold the account's lines are passed over in the second loop, since too few
    // lines make the median a poor guide.
    if (sizes.size() < kUnusualMinLines) continue;
    const __int128 median = fin_ledger::recurring::median(std::move(sizes));
    // A median of 3,000 cents gives 12,000, which the floor raises to 20,000; a median of 10,000
    // gives 40,000 and stands.
    thresholds.emplace(account_id, std::max<__int128>(median * 4, kUnusualFloorCents));
  }
  std::vector<const fin_db::summary_reads::MonthLine*> flagged;
  for (const auto& t : lines)
    if (const auto at = thresholds.find(t.account_id);
        at != thresholds.end() && size_of(t.cents) >= at->second)
      flagged.push_back(&t);
  // Grouped by account in ascending id order, each account's lines in the month's order.
  std::stable_sort(flagged.begin(), flagged.end(),
                   [](const auto* a, const auto* b) { return a->account_id < b->account_id; });
  for (const auto* t : flagged)
    issues.push_back(
        {"unusual_amount",
         fmt::format("{} on {} in {} is much larger than usual ({}).", t->payee, short_day(t->day),
                     accounts.at(t->account_id), dollars(t->cents))});
}

}  // namespace

}  // namespace close

// The list is read on the first call and kept, so asking about many lines costs one read. A month
// closed or reopened after that is not noticed by the same object. A failed read stores nothing,
// and the next call tries again.
Result<bool> MonthLock::closed(Day day) {
  if (!keys_) {
    MARLOW_ASSIGN_OR_RETURN(auto list, close::closed_list(app_));
    keys_.emplace(list.begin(), list.end());
  }
  return keys_->contains(close::key(day));
}

namespace close {

// Works for any month, including one still running. The issues come in a fixed order:
// uncategorized lines, quiet accounts, then unusual amounts.
Result<close::CloseReport> month_close_check(const App& app, std::string_view month) {
  MARLOW_ASSIGN_OR_RETURN(auto first, close::parse_month(month));
  const Day last = fin_core::day::month_end(first);
  MARLOW_ASSIGN_OR_RETURN(auto lines,
                          from_store(fin_db::summary_reads::lines_between(app.db(), first, last)));
  MARLOW_ASSIGN_OR_RETURN(auto totals,
                          side_books::side_cash_flow(app, first, last, Grain::Month, std::nullopt));
  MARLOW_ASSIGN_OR_RETURN(auto names, from_store(fin_db::listing::account_names(app.db())));

  close::CloseReport report;
  if (!totals.empty()) {
    const PeriodRow& row = totals.front();
    report.income_cents = row.income_cents;
    report.spending_cents = row.spending_cents;
    report.net_cents = row.net_cents;
    report.count = row.count;
  }

  const auto uncategorized = static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](const auto& t) { return !t.categorized; }));
  if (uncategorized != 0)
    report.issues.push_back({"uncategorized", close::uncategorized_text(uncategorized)});

  // Covers the whole previous month: for October, September 1 through September 30.
  MARLOW_ASSIGN_OR_RETURN(
      auto before, from_store(fin_db::summary_reads::accounts_with_lines(
                       app.db(), {{close::prev_month(first), first - std::chrono::days(1)}})));
  std::set<std::int64_t> active;
  for (const auto& t : lines) active.insert(t.account_id);
  for (const auto& [account_id, name] : names) {
    // Both halves matter: an account idle for longer than a month is not reported again, only one
    // that has just stopped.
    if (before.contains(account_id) && !active.contains(account_id)) {
      report.issues.push_back(
          {"quiet_account",
           fmt::format("{} had activity last month but none in this one. Is a statement missing?",
                       name)});
    }
  }
  close::unusual_amounts(lines, names, report.issues);

  report.summary = close::summary(first, report.count, report.income_cents, report.spending_cents,
                                  report.net_cents);
  MARLOW_ASSIGN_OR_RETURN(auto closed, is_month_closed(app, first));
  report.closed = closed;
  // True from the day after the month's last day, so October counts as finished on November 1.
  report.finished = app.today() > last;
  report.month = close::key(first);
  return report;
}

// Issues do not block closing; only an unfinished month does. The key comes from the report, not
// from the caller's text, and it is added only when absent, so closing twice leaves one entry.
Result<close::CloseReport> close_month(App& app, std::string_view month) {
  auto report = month_close_check(app, month);
  if (!report) return report;
  if (!report->finished) return fail("That month isn't over yet.");
  MARLOW_ASSIGN_OR_RETURN(auto list, closed_list(app));
  if (std::find(list.begin(), list.end(), report->month) == list.end()) {
    list.push_back(report->month);
    MARLOW_TRY(from_store(app.db().set_setting(close::kSetting, close::write_list(list))));
  }
  return month_close_check(app, month);
}

Result<close::CloseReport> reopen_month(App& app, std::string_view month) {
  MARLOW_ASSIGN_OR_RETURN(auto first, close::parse_month(month));
  auto list = closed_list(app);
  if (!list) {
    // An unreadable list would lock every month for good; reopening is the way out, so the
    // month texts that still read are kept and the rest is written anew.
    MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(close::kSetting)));
    fin_log::warn(close::kLogTarget, "the closed months did not read ({}); writing the list anew",
                  list.error().text());
    list = close::salvage(text.value_or(""));
  }
  // Removes every copy of the key. Reopening a month that was not closed changes nothing in the
  // list and still succeeds.
  std::erase(*list, close::key(first));
  // This write must come before the check below, which reads the setting again and would fail on
  // the unreadable text.
  MARLOW_TRY(from_store(app.db().set_setting(close::kSetting, close::write_list(*list))));
  return month_close_check(app, month);
}

// A setting that was never written means no closed months, while one that does not parse is an
// error; reopen_month relies on that difference.
Result<std::vector<std::string>> closed_list(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(close::kSetting)));
  if (!text) return std::vector<std::string>{};
  return close::read_list(*text);
}

// The stored list is in the order the months were closed. Year-first keys sort as text in calendar
// order.
Result<std::vector<std::string>> closed_months(const App& app) {
  auto list = closed_list(app);
  if (list) std::sort(list->begin(), list->end());
  return list;
}

Result<bool> is_month_closed(const App& app, Day day) {
  MARLOW_ASSIGN_OR_RETURN(auto list, closed_list(app));
  return std::find(list.begin(), list.end(), close::key(day)) != list.end();
}

// An unreadable list also returns an error here, so edits stop when it is unknown whether the
// month is closed.
Result<void> ensure_open(const App& app, Day day) {
  MARLOW_ASSIGN_OR_RETURN(auto closed, is_month_closed(app, day));
  if (closed)
    return fail(fmt::format("{} is closed. Reopen it on the Close page to change it.",
                            close::month_name(day)));
  return {};
}

// Any failure to fetch the line is reported as a missing transaction, whatever the store's own
// error was.
Result<void> ensure_line_open(const App& app, std::int64_t id) {
  auto line = fin_db::lines::get_txn(app.db(), id);
  if (!line) return fail("No such transaction.");
  return ensure_open(app, line->day);
}

}  // namespace close

}  // namespace fin_app
