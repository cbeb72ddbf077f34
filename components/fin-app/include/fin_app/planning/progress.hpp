// fin_app/planning/progress.hpp: progress tracking (the viewed plan's projected savings frozen on
// the day tracking starts, set beside the books' net worth month by month) and the journal of the
// user's own savings readings.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::progress {

using fin_core::day::Day;

inline constexpr std::string_view kBaselineSetting = "progress.baseline";
inline constexpr std::string_view kJournalSetting = "progress.journal";
inline constexpr std::size_t kNoteLength = 200;

struct Baseline {
  std::string started;
  std::int64_t start_savings_cents = 0;
  std::vector<std::pair<std::int32_t, std::int64_t>> years;  // year, projected savings at its end
};
// {"started","startSavingsCents","years":[[year,cents],...]}.
fin_core::json::OrderedJson to_json(const Baseline& baseline);
[[nodiscard]] tl::expected<Baseline, std::string> baseline_from_json(std::string_view text);

struct JournalEntry {
  std::string date;  // as entered
  std::int64_t savings_cents = 0;
  std::string note;
};
// {"date","savingsCents","note"}.
fin_core::json::OrderedJson to_json(const JournalEntry& entry);
// The journal as its setting holds it.
[[nodiscard]] tl::expected<std::vector<JournalEntry>, std::string> read_journal(
    std::string_view text);

struct ProgressPoint {
  std::string month;  // "%Y-%m"
  std::int64_t actual_change_cents = 0;
  std::int64_t projected_change_cents = 0;
};
fin_core::json::OrderedJson to_json(const ProgressPoint& point);

struct JournalPoint {
  std::string date;
  std::string note;
  std::int64_t savings_cents = 0;
  std::int64_t projected_cents = 0;
  std::int64_t ahead_cents = 0;
};
fin_core::json::OrderedJson to_json(const JournalPoint& point);

struct ProgressReport {
  std::string started;
  std::vector<ProgressPoint> points;
  std::int64_t ahead_cents = 0;
  std::vector<JournalPoint> journal;
};
// {"started","points","aheadCents","journal"}.
fin_core::json::OrderedJson to_json(const ProgressReport& report);

// Calendar months from the month of `from` to the month of `to`; 0 when `to` is earlier.
int months_between(Day from, Day to);
// The monthly periods to read from the month of `from` through that of `to`: at least 1, and at
// most the 120 months the books' series goes back.
int months_to_read(Day from, Day to);

// The two values a yearly savings path is read between in its year `k` (0: the first projected
// year): the end of the year before, which is the path's start value in the first year, and the
// end of year k; past the last year, the last year's end twice. `end_of(i)` gives the end of
// year i of the `years`; there is at least one.
template <class EndOf>
std::pair<std::int64_t, std::int64_t> year_ends(std::size_t years, std::int64_t start,
                                                std::size_t k, EndOf end_of) {
  const std::int64_t before = k == 0 ? start : end_of(std::min(k - 1, years - 1));
  return {before, end_of(std::min(k, years - 1))};
}
// The last day of the day's month.
Day month_end(Day day);
// The baseline's projected savings on a day: a straight line through each year from the one
// before (the start's savings before the first year), the last year's after the last.
std::int64_t projected(const Baseline& baseline, Day day);

// Runs the viewed plan (10 runs) and stores its yearly savings from today, replacing any
// earlier baseline.
Result<void> start_progress_tracking(App& app);
Result<void> stop_progress_tracking(App& app);
// None while tracking is off.
Result<std::optional<ProgressReport>> progress(const App& app);

Result<std::vector<JournalEntry>> journal_entries(const App& app);
// Sorted by the date text and stored.
Result<void> save_journal(App& app, std::vector<JournalEntry> entries);
// "Enter the date as year-month-day.", "Savings cannot be negative."; replaces an entry of the
// same date; the note trimmed and cut to 200 characters.
Result<void> add_journal_entry(App& app, std::string_view date, std::int64_t savings_cents,
                               std::string_view note);
Result<void> remove_journal_entry(App& app, std::string_view date);

}  // namespace fin_app::progress
