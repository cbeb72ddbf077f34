// The estimated-tax calendar, the wage test and the household's filing status.
#include <gtest/gtest.h>

#include <climits>

#include "fin_plan/tax/calendar.hpp"
#include "fin_plan/wage_streams.hpp"

namespace fin_plan {
namespace {

using fin_core::day::Day;
using fin_core::day::format_day;

Day d(int y, unsigned m, unsigned dd) {
  return *fin_core::day::make_day(y, m, dd);
}

TEST(TaxCalendar, NextBusinessDay) {
  const std::pair<Day, std::string_view> cases[] = {
      {d(2026, 4, 15), "2026-04-15"},  // a Wednesday
      {d(2026, 4, 16), "2026-04-17"},  // the April holiday
      {d(2026, 1, 17), "2026-01-20"},  // Saturday, Sunday, then the third Monday of January
      {d(2026, 1, 12), "2026-01-12"},  // the second Monday is a business day
      {d(2026, 1, 26), "2026-01-26"},  // so is the fourth
      {d(2033, 4, 15), "2033-04-18"},  // the 16th is a Saturday: observed on Friday the 15th
      {d(2028, 4, 17), "2028-04-18"},  // the 16th is a Sunday: observed on Monday the 17th
      {d(2028, 4, 16), "2028-04-18"}, {d(2033, 4, 16), "2033-04-18"},
  };
  for (const auto& [day, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(format_day(tax::calendar::next_business_day(day)), want);
  }
}

TEST(TaxCalendar, DueDates) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {2026, "2026-04-15 2026-06-15 2026-09-15 2027-01-15"},
      {2027, "2027-04-15 2027-06-15 2027-09-15 2028-01-18"},  // 15 January 2028 is a Saturday
      {2028, "2028-04-18 2028-06-15 2028-09-15 2029-01-16"},
      {2033, "2033-04-18 2033-06-15 2033-09-15 2034-01-17"},
      {32767, "none"},  // its January date is beyond the calendar
      {INT32_MAX, "none"},
      {INT32_MIN, "none"},
  };
  for (const auto& [year, want] : cases) {
    SCOPED_TRACE(year);
    const auto dates = tax::calendar::due_dates(year);
    std::string got = "none";
    if (dates) {
      got.clear();
      for (const Day day : *dates) got += (got.empty() ? "" : " ") + format_day(day);
    }
    EXPECT_EQ(got, want);
  }
  EXPECT_TRUE(tax::calendar::due_dates(32766));
}

TEST(WageStreams, WagesAndFilingStatus) {
  const std::tuple<std::optional<std::string_view>, bool, bool> cases[] = {
      {" Wages ", false, true},  {"WAGES", false, true},  {std::nullopt, false, true},
      {"", false, true},         {"  ", false, true},     {"wages", true, false},
      {"pension", false, false}, {"other", false, false}, {"public_pension", false, false},
  };
  for (const auto& [kind, self_employed, want] : cases) {
    SCOPED_TRACE(kind ? std::string(*kind) : "absent");
    EXPECT_EQ(wage_streams::is_wages(kind, self_employed), want);
  }
  EXPECT_EQ(wage_streams::filing_of("married_separate"),
            tax::federal::FilingStatus::MarriedSeparate);
  for (const std::string_view text : {"Single", " single", "", "joint"})
    EXPECT_EQ(wage_streams::filing_of(text).error(), "Choose a filing status.");
}

}  // namespace
}  // namespace fin_plan
