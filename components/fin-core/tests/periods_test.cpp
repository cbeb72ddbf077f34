/*
 * Checks the calendar side: reading and writing days, the weeks, months, quarters and years that
 * contain them, and ages in whole years. Days are written as text in the tables and go through d()
 * on the way in and format_day() on the way out, so most cases also lean on the day reader and
 * writer. The cases sit where calendars go wrong, at the ends of years, on leap days and at the
 * outermost years.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fin_core/day.hpp"
#include "fin_core/grain.hpp"
#include "fin_core/person.hpp"

using fin_core::day::Day;
using fin_core::day::format_day;
using fin_core::day::parse_day;
using fin_core::grain::Grain;
using fin_core::grain::PeriodKey;

namespace {

// Dereferences without a check, so only days that exist may be given: "2026-02-30" here would be
// undefined behaviour, not a failed test.
Day d(std::string_view s) {
  return *parse_day(s);
}

// Weeks run from Monday to Sunday and belong to the year their Thursday falls in. 2027-01-01 is a
// Friday whose week has its Thursday on 2026-12-31, hence 2026-W53; the week of 2024-12-30 has its
// Thursday on 2025-01-02, hence 2025-W01. The end is the last day inside the period, not the first
// one after it.
TEST(PeriodKey, ContainingEndNextPrev) {
  struct Case {
    Grain g;
    std::string_view day, start, end, text, next_start, prev_start;
  } cases[] = {
      {Grain::Week, "2026-02-15", "2026-02-09", "2026-02-15", "2026-W07", "2026-02-16",
       "2026-02-02"},
      {Grain::Week, "2027-01-01", "2026-12-28", "2027-01-03", "2026-W53", "2027-01-04",
       "2026-12-21"},
      {Grain::Week, "2021-01-03", "2020-12-28", "2021-01-03", "2020-W53", "2021-01-04",
       "2020-12-21"},
      {Grain::Week, "2024-12-30", "2024-12-30", "2025-01-05", "2025-W01", "2025-01-06",
       "2024-12-23"},
      {Grain::Week, "2026-01-05", "2026-01-05", "2026-01-11", "2026-W02", "2026-01-12",
       "2025-12-29"},
      {Grain::Month, "2026-10-15", "2026-10-01", "2026-10-31", "2026-10", "2026-11-01",
       "2026-09-01"},
      {Grain::Month, "2026-03-31", "2026-03-01", "2026-03-31", "2026-03", "2026-04-01",
       "2026-02-01"},
      {Grain::Month, "2024-02-10", "2024-02-01", "2024-02-29", "2024-02", "2024-03-01",
       "2024-01-01"},
      {Grain::Month, "2026-12-31", "2026-12-01", "2026-12-31", "2026-12", "2027-01-01",
       "2026-11-01"},
      {Grain::Quarter, "2026-11-30", "2026-10-01", "2026-12-31", "2026-Q4", "2027-01-01",
       "2026-07-01"},
      {Grain::Quarter, "2026-01-01", "2026-01-01", "2026-03-31", "2026-Q1", "2026-04-01",
       "2025-10-01"},
      {Grain::Year, "2026-06-15", "2026-01-01", "2026-12-31", "2026", "2027-01-01", "2025-01-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.day) + " " + std::string(c.text));
    const auto k = PeriodKey::containing(c.g, d(c.day));
    EXPECT_EQ(format_day(k.start()), c.start);
    EXPECT_EQ(format_day(k.end()), c.end);
    EXPECT_EQ(k.to_string(), c.text);
    EXPECT_EQ(format_day(k.next().start()), c.next_start);
    // The step back must not carry the day along: from 2026-03-31 the month before starts on
    // 2026-02-01, though February has no 31st.
    EXPECT_EQ(format_day(k.prev().start()), c.prev_start);
  }
  // Two steps from 2026-W02 pass 2026-W01, which itself starts on 2025-12-29, and land in the last
  // week of 2025, which has no week 53.
  EXPECT_EQ(PeriodKey::containing(Grain::Week, d("2026-01-05")).prev().prev().to_string(),
            "2025-W52");
  EXPECT_EQ(PeriodKey::containing(Grain::Quarter, d("2026-11-30")).next().to_string(), "2027-Q1");
}

// Joins the names of the periods with spaces; an empty string stands for a range with no periods.
std::string range(Grain g, std::string_view a, std::string_view b) {
  std::string out;
  for (const auto& k : PeriodKey::range(g, d(a), d(b)))
    out += (out.empty() ? "" : " ") + k.to_string();
  return out;
}

// A period is in the range when it starts on or before the last day, so a last day of 2026-03-01
// still brings in March.
TEST(PeriodKey, Range) {
  EXPECT_EQ(range(Grain::Month, "2026-01-15", "2026-03-01"), "2026-01 2026-02 2026-03");
  EXPECT_EQ(range(Grain::Month, "2026-01-15", "2026-01-20"), "2026-01");
  EXPECT_EQ(range(Grain::Month, "2026-03-15", "2026-02-01"), "");
  // A first day after the last still gives its period when that period starts in time.
  EXPECT_EQ(range(Grain::Month, "2026-03-15", "2026-03-02"), "2026-03");
  EXPECT_EQ(range(Grain::Quarter, "2025-12-31", "2026-04-01"), "2025-Q4 2026-Q1 2026-Q2");
}

// Someone born on 29 February turns a year older on 1 March in common years: 24 on 2025-02-28 and
// 25 the day after. Before birth the age is negative, and a birthday not yet reached takes off one
// more: 2024 less 2026 is -2, and January comes before June, so -3.
TEST(Person, AgeOn) {
  using fin_core::person::age_on;
  struct Case {
    std::string_view birth, on;
    int want;
  } cases[] = {
      {"2000-02-29", "2025-02-28", 24}, {"2000-02-29", "2025-03-01", 25},
      {"2000-02-29", "2024-02-28", 23}, {"2000-02-29", "2024-02-29", 24},
      {"1990-06-15", "2026-06-14", 35}, {"1990-06-15", "2026-06-15", 36},
      {"2026-06-15", "2026-06-14", -1}, {"2026-06-15", "2024-01-01", -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.birth) + " on " + std::string(c.on));
    EXPECT_EQ(age_on(d(c.birth), d(c.on)), c.want);
  }
  fin_core::person::Person p{"p1", "Ada", d("1990-06-15"), false};
  EXPECT_EQ(p.age_on(d("2026-06-15")), 36);
}

// The form is exactly four digits, two and two, with dashes between. A missing zero, white space
// or a sign refuses it, and so does a day the calendar lacks, such as 29 February 2026.
TEST(Day, StrictReading) {
  const std::pair<std::string_view, bool> cases[] = {
      {"2026-02-28", true},  {"2024-02-29", true}, {"2026-02-29", false},  {"2026-02-30", false},
      {"2026-13-01", false}, {"2026-2-03", false}, {" 2026-02-03", false}, {"2026-02-03 ", false},
      {"2026/02/03", false}, {"20260203", false},  {"2026-00-10", false},  {"+026-02-03", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    const auto got = parse_day(text);
    EXPECT_EQ(got.has_value(), ok);
    if (got) {
      // Whatever is accepted is written back as the very same text.
      EXPECT_EQ(format_day(*got), text);
    }
  }
  using fin_core::day::make_day;
  EXPECT_EQ(format_day(*make_day(-32767, 1, 1)), "-32767-01-01");
  EXPECT_EQ(format_day(*make_day(32767, 12, 31)), "32767-12-31");
  EXPECT_FALSE(make_day(32768, 1, 1));  // would wrap to -32768 in the calendar's short
  EXPECT_FALSE(make_day(40000, 6, 15));
  EXPECT_FALSE(make_day(-32768, 6, 15));
  EXPECT_EQ(format_day(*fin_core::day::parse_month("2026-07")), "2026-07-01");
  EXPECT_FALSE(fin_core::day::parse_month("2026-7"));
  // Years the calendar cannot hold are refused, not wrapped onto others.
  for (const int y : {-32767, 32767}) EXPECT_TRUE(fin_core::day::make_day(y, 1, 1));
  // 2026 + 65536 matters most: cut to 16 bits it would be 2026 again, a year nobody would notice
  // was wrong.
  for (const int y : {-32768, 32768, 2026 + 65536, INT_MAX, INT_MIN})
    EXPECT_FALSE(fin_core::day::make_day(y, 1, 1)) << y;
  // The day is held to the last one of the month reached, so 31 January goes to 28 February and,
  // two months back, to 30 November of the year before.
  EXPECT_EQ(format_day(fin_core::day::add_months(d("2026-01-31"), 1)), "2026-02-28");
  EXPECT_EQ(format_day(fin_core::day::add_months(d("2026-01-31"), -2)), "2025-11-30");
}

// Years are padded to four places and the minus takes one of them, so year -1 is "-001". Past 9999
// the year simply grows wider, which the strict reader's fixed form does not cover.
TEST(Day, WrittenWithFourDigitYearsAndOutside) {
  using std::chrono::year;
  using std::chrono::year_month_day;
  const std::pair<year_month_day, std::string_view> cases[] = {
      {year(0) / 1 / 1, "0000-01-01"},      {year(7) / 9 / 30, "0007-09-30"},
      {year(1999) / 12 / 31, "1999-12-31"}, {year(9999) / 12 / 31, "9999-12-31"},
      {year(10000) / 1 / 1, "10000-01-01"}, {year(-1) / 6 / 15, "-001-06-15"},
  };
  for (const auto& [ymd, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(format_day(std::chrono::sys_days(ymd)), text);
  }
}

}  // namespace
