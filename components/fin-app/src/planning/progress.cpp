// progress.cpp: the tracking baseline, the progress report and the journal.
#include "fin_app/planning/progress.hpp"

#include <algorithm>
#include <cmath>

#include "fin_app/app.hpp"
#include "fin_app/books/history.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/quickplan.hpp"
#include "wide_sum.hpp"

namespace fin_app::progress {

namespace {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
using fin_core::json::Record;

// "%Y-%m-%d" exactly, nothing trimmed.
Result<Day> read_day(std::string_view text) {
  const auto d = fin_core::day::parse_day(text);
  if (!d) return fail("not a date: " + std::string(text));
  return *d;
}

// Each field must have the right JSON type, but the date stays plain text here. It is parsed when
// progress compares the entry with the plan.
tl::expected<JournalEntry, std::string> entry_from(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      const Record r, Record::from(value, {"date", "savingsCents", "note"}, "struct JournalEntry"));
  MARLOW_ASSIGN_OR_RETURN(std::string date, r.str("date"));
  MARLOW_ASSIGN_OR_RETURN(const std::int64_t cents, r.i64("savingsCents"));
  MARLOW_ASSIGN_OR_RETURN(std::string note, r.str("note"));
  return JournalEntry{std::move(date), cents, std::move(note)};
}

// No stored text and an empty text both count as no baseline, while text that can't be read is an
// error, so damaged data doesn't pass for tracking that was never started.
Result<std::optional<Baseline>> stored_baseline(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kBaselineSetting)));
  if (!text || text->empty()) return std::optional<Baseline>();
  auto baseline = baseline_from_json(*text);
  if (!baseline) return fail(baseline.error());
  return std::optional<Baseline>(std::move(*baseline));
}

}  // namespace

// Counts calendar months and ignores the day: 31 January to 1 February is 1, while 1 to 31 January
// is 0. From November 2024 to February 2025 it is 12 + 2 - 11 = 3.
int months_between(Day from, Day to) {
  using fin_core::day::month_of;
  using fin_core::day::year_of;
  const int count = (year_of(to) - year_of(from)) * 12 + static_cast<int>(month_of(to)) -
                    static_cast<int>(month_of(from));
  // An end before the start gives 0, so months_to_read asks for at least one month even when today
  // lies before the stored start.
  return std::max(count, 0);
}

// The first and the current month both count, hence the 1 added after the cap: November to the
// next February reads 4 months. The result stays between 1 and 120, which also keeps the unsigned
// cast in progress valid.
int months_to_read(Day from, Day to) {
  return std::min(months_between(from, to), 119) + 1;
}

// The field names and the [year, cents] pairs are the stored form that baseline_from_json reads
// back, so the two must change together.
OrderedJson to_json(const Baseline& b) {
  OrderedJson out;
  out["started"] = b.started;
  out["startSavingsCents"] = b.start_savings_cents;
  out["years"] = OrderedJson::array();
  for (const auto& [year, cents] : b.years)
    out["years"].push_back(OrderedJson::array({year, cents}));
  return out;
}

tl::expected<Baseline, std::string> baseline_from_json(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(const Json value, fin_core::json::parse(text));
  MARLOW_ASSIGN_OR_RETURN(
      const Record r,
      Record::from(value, {"started", "startSavingsCents", "years"}, "struct Baseline"));
  Baseline b;
  MARLOW_ASSIGN_OR_RETURN(b.started, r.str("started"));
  MARLOW_ASSIGN_OR_RETURN(b.start_savings_cents, r.i64("startSavingsCents"));
  MARLOW_ASSIGN_OR_RETURN(const Json years, r.value("years"));
  if (!years.is_array())
    return tl::unexpected(std::string("invalid type for field `years`: expected a sequence"));
  for (const Json& pair : years) {
    // The order of the tests matters: the array and its size come before indexing, and the integer
    // types before get, which throws on a value that isn't a number. The year is compared in 64
    // bits because the cast below would fold a large one into another year, for example 4294969320
    // into 2024.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
        !pair[1].is_number_integer() || pair[0].get<std::int64_t>() < INT32_MIN ||
        pair[0].get<std::int64_t>() > INT32_MAX)
      return tl::unexpected(
          std::string("invalid type for field `years`: expected a year and an amount"));
    b.years.emplace_back(static_cast<std::int32_t>(pair[0].get<std::int64_t>()),
                         pair[1].get<std::int64_t>());
  }
  return b;
}

OrderedJson to_json(const JournalEntry& e) {
  OrderedJson out;
  out["date"] = e.date;
  out["savingsCents"] = e.savings_cents;
  out["note"] = e.note;
  return out;
}

OrderedJson to_json(const ProgressPoint& p) {
  OrderedJson out;
  out["month"] = p.month;
  out["actualChangeCents"] = p.actual_change_cents;
  out["projectedChangeCents"] = p.projected_change_cents;
  return out;
}

OrderedJson to_json(const JournalPoint& p) {
  OrderedJson out;
  out["date"] = p.date;
  out["note"] = p.note;
  out["savingsCents"] = p.savings_cents;
  out["projectedCents"] = p.projected_cents;
  out["aheadCents"] = p.ahead_cents;
  return out;
}

OrderedJson to_json(const ProgressReport& r) {
  OrderedJson out;
  out["started"] = r.started;
  out["points"] = OrderedJson::array();
  for (const auto& p : r.points) out["points"].push_back(to_json(p));
  out["aheadCents"] = r.ahead_cents;
  out["journal"] = OrderedJson::array();
  for (const auto& j : r.journal) out["journal"].push_back(to_json(j));
  return out;
}

Day month_end(Day day) {
  return fin_core::day::month_end(day);
}

// Gives the planned savings on a day: the starting savings before the first plan year, the last
// balance after the last one, and otherwise a straight line by day between two year ends. With
// prev 1,000,000 and end 1,500,000, 14 March 2025 is day 73 of 365, so the step is 100,000 and the
// result 1,100,000.
std::int64_t projected(const Baseline& b, Day day) {
  const std::int32_t year = fin_core::day::year_of(day);
  // This must come first: it protects the front() calls from an empty list and keeps the year
  // difference from going negative before it becomes an unsigned index.
  if (b.years.empty() || year < b.years.front().first) return b.start_savings_cents;
  // The baseline holds one year after another from its first.
  const auto k = static_cast<std::size_t>(year - b.years.front().first);
  if (k >= b.years.size()) return b.years.back().second;
  const auto [prev, end] = year_ends(b.years.size(), b.start_savings_cents, k,
                                     [&](std::size_t i) { return b.years[i].second; });
  const Day first = *fin_core::day::make_day(year, 1, 1);
  // The added 1 makes 1 January day 1, so 31 December gives a full fraction of 1 and lands on the
  // year-end balance.
  const double day_of_year = static_cast<double>((day - first).count() + 1);
  // Measuring from one 1 January to the next gives 366 in a leap year, so the fraction never
  // passes 1.
  const double days =
      static_cast<double>((*fin_core::day::make_day(year + 1, 1, 1) - first).count());
  // Both balances become doubles before the subtraction, so their difference can't overflow 64-bit
  // integers. Rounding the step keeps the result in whole cents.
  const double step =
      std::round(day_of_year / days * (static_cast<double>(end) - static_cast<double>(prev)));
  return static_cast<std::int64_t>(static_cast<double>(prev) + step);
}

// Takes today's savings and a fresh plan run as the line that later progress is measured against.
// Starting again replaces the former baseline.
Result<void> start_progress_tracking(App& app) {
  const Day today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const household::Household base, household::stored(app));
  MARLOW_ASSIGN_OR_RETURN(const auto pair, plans::plan(app, today));
  auto run = fin_plan::quickplan::run_plan(pair.input, pair.picks, 10);
  if (!run) return fail(run.error());
  Baseline b;
  b.started = fin_core::day::format_day(today);
  // Casting the first amount makes the whole left-to-right sum 128 bits wide, so four large
  // balances can't overflow before narrow brings the total back to cents.
  MARLOW_ASSIGN_OR_RETURN(
      b.start_savings_cents,
      wide_sum::narrow(static_cast<__int128>(base.cashCents) + base.taxableCents +
                       base.traditionalCents + base.rothCents));
  // projected finds a year by its distance from the first entry, so these must stay in order, one
  // per year, without gaps.
  for (const auto& y : run->years) b.years.emplace_back(y.year, y.balance_cents);
  // The write comes last, so a failure in any step above leaves the earlier baseline as it was.
  return from_store(app.db().set_setting(kBaselineSetting, fin_core::json::write(to_json(b))));
}

// The journal has its own setting and isn't touched here, so its entries outlive the baseline.
Result<void> stop_progress_tracking(App& app) {
  return from_store(app.db().set_setting(kBaselineSetting, ""));
}

// Compares in two ways. The monthly points set the change in net worth against the change in the
// plan, each counted from its own starting value, while journal entries set the savings entered
// against the planned amount itself.
Result<std::optional<ProgressReport>> progress(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto baseline, stored_baseline(app));
  if (!baseline) return std::optional<ProgressReport>();
  MARLOW_ASSIGN_OR_RETURN(const Day started, read_day(baseline->started));
  const Day today = app.today();
  const auto months = months_to_read(started, today);
  MARLOW_ASSIGN_OR_RETURN(const auto history,
                          history::net_worth_history(app, static_cast<std::uint32_t>(months)));
  ProgressReport out;
  out.started = baseline->started;
  const std::int64_t base_actual = history.empty() ? 0 : history.front().net_worth_cents;
  // The same rule as in the loop below: the end of the month, or today if that month is still
  // running. The starting month therefore shows a projected change of 0.
  const std::int64_t base_projected = projected(*baseline, std::min(today, month_end(started)));
  for (const auto& m : history) {
    MARLOW_ASSIGN_OR_RETURN(const Day first, read_day(m.month + "-01"));
    // The running month is measured at today, not at an end still to come: on 10 May the May point
    // uses 10 May and the April point 30 April.
    const Day at = std::min(today, month_end(first));
    out.points.push_back(
        {m.month, m.net_worth_cents - base_actual, projected(*baseline, at) - base_projected});
  }
  // The lead is that of the latest month. Without history there is no last point to read, and the
  // field keeps its initial value.
  if (!out.points.empty())
    out.ahead_cents =
        out.points.back().actual_change_cents - out.points.back().projected_change_cents;
  MARLOW_ASSIGN_OR_RETURN(const auto journal, journal_entries(app));
  for (const JournalEntry& e : journal) {
    MARLOW_ASSIGN_OR_RETURN(const Day on, read_day(e.date));
    // Savings of 5,200,000 against a plan of 5,000,000 give 200,000 ahead; a negative result means
    // behind the plan.
    const std::int64_t plan = projected(*baseline, on);
    out.journal.push_back({e.date, e.note, e.savings_cents, plan, e.savings_cents - plan});
  }
  return std::optional<ProgressReport>(std::move(out));
}

tl::expected<std::vector<JournalEntry>, std::string> read_journal(std::string_view text) {
  return fin_core::json::read_list<JournalEntry>(text, entry_from, "a sequence");
}

// Unreadable text is an error, not an empty list, so adding or removing an entry stops before it
// could overwrite a journal that failed to load.
Result<std::vector<JournalEntry>> journal_entries(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kJournalSetting)));
  if (!text || text->empty()) return std::vector<JournalEntry>{};
  auto entries = read_journal(*text);
  if (!entries) return fail(entries.error());
  return std::move(*entries);
}

Result<void> save_journal(App& app, std::vector<JournalEntry> entries) {
  // Dates are year-month-day with fixed widths, so comparing them as text puts them in calendar
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.date < b.date; });
  return from_store(app.db().set_setting(
      kJournalSetting,
      fin_core::json::write_list(entries, [](const JournalEntry& e) { return to_json(e); })));
}

// Keeps one entry per date: adding a date again replaces its savings and note. Both checks run
// before the journal is read, so refused input changes nothing. Savings of 0 are accepted.
Result<void> add_journal_entry(App& app, std::string_view date, std::int64_t savings_cents,
                               std::string_view note) {
  if (!fin_core::day::parse_day(date)) return fail("Enter the date as year-month-day.");
  if (savings_cents < 0) return fail("Savings cannot be negative.");
  MARLOW_ASSIGN_OR_RETURN(auto entries, journal_entries(app));
  std::erase_if(entries, [&](const JournalEntry& e) { return e.date == date; });
  // The note is trimmed before it is cut, so leading spaces don't use up its allowed length.
  entries.push_back(
      {std::string(date), savings_cents,
       std::string(fin_core::text::first_chars(fin_core::text::trim_view(note), kNoteLength))});
  return save_journal(app, std::move(entries));
}

// Matches the date as text. A date without an entry is no error; the same list is simply saved
// again.
Result<void> remove_journal_entry(App& app, std::string_view date) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, journal_entries(app));
  std::erase_if(entries, [&](const JournalEntry& e) { return e.date == date; });
  return save_journal(app, std::move(entries));
}

}  // namespace fin_app::progress
