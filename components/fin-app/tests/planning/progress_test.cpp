// Progress tracking and the journal on a real store: the baseline, the report's points, the
// projected savings through a year, and the journal's rules.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"
#include "fin_app/planning/progress.hpp"

namespace {

using fin_app::testing::AppTest;
using fin_app::testing::day;
namespace pg = fin_app::progress;

// Runs the progress functions against the fixture's store and compares results, stored settings
// and error texts with exact values. The helper report() turns no baseline, a finished report or a
// failure into one string, and add() does the same for a journal write, so a test can state an
// outcome as plain text. The baseline and the journal are both kept as JSON in settings, and some
// tests write that JSON directly to start from unordered or malformed data. The projection itself
// is a plain computation on a baseline and is first checked without a store.
class ProgressTest : public AppTest {
 protected:
  std::string report() {
    const auto r = pg::progress(*app);
    if (!r) return "! " + r.error().text();
    // There are two layers to undo: the result, then an optional that is empty while nothing is
    // tracked.
    return *r ? fin_core::json::write(pg::to_json(**r)) : "null";
  }
  std::string add(std::string_view date, std::int64_t cents, std::string_view note = "") {
    return fin_app::testing::outcome(pg::add_journal_entry(*app, date, cents, note));
  }
};

TEST(ProgressLine, ProjectedSavingsThroughTheYears) {
  const pg::Baseline b{"2026-03-15", 500, {{2026, 1'000}, {2027, 2'000}, {2028, 3'000}}};
  struct Case {
    const char* on;
    std::int64_t cents;
  };
  // The first year's line runs from 1 January, not from the day tracking began: one day of 365
  // towards 1,000 adds 500/365 = 1.4, giving 501. Likewise 2 July 2027 is day 183, so 1,000 +
  // 1,000 × 183/365 gives 1,501. Before the first year the start value holds, and after the last
  // year its end value holds.
  for (const Case c : {Case{"2025-06-01", 500}, Case{"2026-01-01", 501}, Case{"2026-12-31", 1'000},
                       Case{"2027-07-02", 1'501}, Case{"2027-12-31", 2'000},
                       Case{"2028-12-31", 3'000}, Case{"2030-01-01", 3'000}})
    EXPECT_EQ(pg::projected(b, day(c.on)), c.cents) << c.on;
  // With no years there is no line to follow, so the start savings stand for any date.
  EXPECT_EQ(pg::projected(pg::Baseline{"2026-03-15", 77, {}}, day("2040-01-01")), 77);
  EXPECT_EQ(pg::month_end(day("2028-02-10")), day("2028-02-29"));
}

TEST_F(ProgressTest, TrackingOnAndOff) {
  EXPECT_EQ(report(), "null");
  ASSERT_EQ(fin_app::testing::outcome(pg::start_progress_tracking(*app)), "ok");
  const auto stored = pg::baseline_from_json(setting(pg::kBaselineSetting));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->started, "2026-03-15");
  EXPECT_EQ(stored->start_savings_cents, 90'000'000);  // the example household's four pots
  ASSERT_FALSE(stored->years.empty());
  EXPECT_EQ(stored->years.front().first, 2026);
  EXPECT_EQ(report(),
            R"({"started":"2026-03-15","points":[{"month":"2026-03","actualChangeCents":0,)"
            R"("projectedChangeCents":0}],"aheadCents":0,"journal":[]})");

  // Two months on, the books' net worth rose by $1,000.
  const auto checking = account("Checking");
  line(checking, "2026-04-20", 100'000, "Pay");
  clock->set(day("2026-05-15"));
  const auto r = pg::progress(*app);
  ASSERT_TRUE(r && *r);
  // One point for each month touched: March, April and the unfinished May.
  ASSERT_EQ((*r)->points.size(), 3u);
  EXPECT_EQ((*r)->points[2].actual_change_cents, 100'000);
  // Change is counted from the end of the starting month, and the latest point is read at today's
  // date, not at the end of May.
  EXPECT_EQ((*r)->points[2].projected_change_cents,
            pg::projected(*stored, day("2026-05-15")) - pg::projected(*stored, day("2026-03-31")));
  EXPECT_EQ((*r)->ahead_cents,
            (*r)->points[2].actual_change_cents - (*r)->points[2].projected_change_cents);

  ASSERT_EQ(fin_app::testing::outcome(pg::stop_progress_tracking(*app)), "ok");
  EXPECT_EQ(setting(pg::kBaselineSetting), "");
  EXPECT_EQ(report(), "null");
  set(pg::kBaselineSetting, R"({"started":"2026-03-15","years":[]})");
  // A baseline that is stored but lacks a field is reported as an error; it does not pass for
  // tracking being off.
  EXPECT_EQ(report(), "! missing field `startSavingsCents`");
}

TEST_F(ProgressTest, TheJournal) {
  EXPECT_EQ(add("2026-1-5", 1), "Enter the date as year-month-day.");
  // Blanks around the date are not trimmed here.
  EXPECT_EQ(add(" 2026-01-05", 1), "Enter the date as year-month-day.");
  EXPECT_EQ(add("2026-02-01", 5'000, "  first  "), "ok");
  EXPECT_EQ(add("2026-01-01", 0), "ok");
  EXPECT_EQ(add("2026-02-01", 6'000, "again"), "ok");  // the same day replaced
  EXPECT_EQ(add("2026-03-01", -1), "Savings cannot be negative.");
  // Sorted by date although February was added first, with one entry for the replaced day and none
  // for the refused negative amount.
  EXPECT_EQ(setting(pg::kJournalSetting),
            R"([{"date":"2026-01-01","savingsCents":0,"note":""},)"
            R"({"date":"2026-02-01","savingsCents":6000,"note":"again"}])");
  // Each é takes two bytes in UTF-8, so a limit counted in bytes would keep half as many letters
  // as this test expects.
  std::string long_note;
  for (int i = 0; i < 250; ++i) long_note += "é";
  EXPECT_EQ(add("2026-03-01", 1, long_note), "ok");
  EXPECT_EQ(pg::journal_entries(*app)->back().note, long_note.substr(0, 400));  // 200 × 2 bytes

  // Stored out of order: any write puts it in order, also removing a day that has no entry.
  set(pg::kJournalSetting,
      R"([{"date":"2026-03-01","savingsCents":3,"note":""},{"date":"2026-01-01","savingsCents":1,"note":""}])");
  ASSERT_EQ(fin_app::testing::outcome(pg::remove_journal_entry(*app, "2031-01-01")), "ok");
  EXPECT_EQ(
      setting(pg::kJournalSetting),
      R"([{"date":"2026-01-01","savingsCents":1,"note":""},{"date":"2026-03-01","savingsCents":3,"note":""}])");
  ASSERT_EQ(fin_app::testing::outcome(pg::remove_journal_entry(*app, "2026-01-01")), "ok");
  EXPECT_EQ(pg::journal_entries(*app)->size(), 1u);

  // Readings beside the baseline: a future one reads further along it.
  set(pg::kBaselineSetting,
      R"({"started":"2026-03-15","startSavingsCents":500,"years":[[2026,1000]]})");
  EXPECT_EQ(add("2026-12-31", 1'200, "year end"), "ok");
  const auto r = pg::progress(*app);
  ASSERT_TRUE(r && *r) << (r ? "" : r.error().text());
  ASSERT_EQ((*r)->journal.size(), 2u);
  // The line ends 2026 at 1,000, so a reading of 1,200 is 200 ahead.
  EXPECT_EQ((*r)->journal[1].projected_cents, 1'000);
  EXPECT_EQ((*r)->journal[1].ahead_cents, 200);
  // A reading whose date does not read fails the whole report.
  set(pg::kJournalSetting, R"([{"date":"soon","savingsCents":1,"note":""}])");
  EXPECT_EQ(report(), "! not a date: soon");
}

}  // namespace
