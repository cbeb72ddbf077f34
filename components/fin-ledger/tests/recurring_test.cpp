// Recurring charges: grouping texts, medians, cadences, the search and the cancel list.
#include "fin_ledger/recurring.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::recurring;
using fin_core::day::make_day;

// Dereferences make_day's result unchecked, so the date must exist in the calendar.
Day day(int y, unsigned m, unsigned d) {
  return *make_day(y, m, d);
}

// Payees with the same key fall into one group. Punctuation splits words here, so "ACME.COM" gives
// two, and purely numeric parts give none. At most three words are kept: the subscription payee is
// full before "ref" is reached. A payee of numbers alone has an empty key.
TEST(KeyOf, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"ACME.COM 800-555-0100", "acme com"},
      {"Acme.com", "acme com"},
      {"NETFLIX.COM*SUBSCRIPTION 12/03 ref X1Y2", "netflix com subscription"},
      {"one two three four", "one two three"},
      {"12345 / 678-90", ""},
      {"ÉPICERIE  Du-Coin", "épicerie du coin"},
      {"日本 Store", "日本 store"},
      {"Straße", "straße"},
      {"a\xff"
       "b",
       "a b"},  // an invalid byte separates
  };
  for (const auto& [payee, want] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(key_of(payee), want);
  }
}

// An even count takes the upper of the two middle values: of four sorted amounts it is the one at
// index 2, here -10,000. The last case shows that the input need not be sorted.
TEST(Median, Upper) {
  EXPECT_EQ(median({-12'000, -11'000, -10'000, -9'000}), -10'000);
  EXPECT_EQ(median({7}), 7);
  EXPECT_EQ(median({3, 1, 2}), 2);
}

// Gives every day the same amount, so that the days alone decide the cadence.
std::vector<std::pair<Day, std::int64_t>> on(std::initializer_list<Day> days) {
  std::vector<std::pair<Day, std::int64_t>> out;
  for (Day d : days) out.emplace_back(d, -100);
  return out;
}

// The typical gap picks a candidate cadence, and the gaps must then agree with it. The 1st and
// 15th give gaps of 14 to 17 days with a median of 14, the same as every two weeks, so the median
// alone can't separate the two. The holiday case has gaps of 13 and 15 around the early payday and
// must stay at two weeks. The irregular case alternates 30 and 4 days: its upper median is 30, yet
// half the gaps are far from it.
TEST(Classify, Cadences) {
  struct Case {
    const char* name;
    std::vector<std::pair<Day, std::int64_t>> points;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"monthly on the 1st",
       on({day(2026, 2, 1), day(2026, 3, 1), day(2026, 4, 1), day(2026, 5, 1), day(2026, 6, 1)}),
       "monthly"},
      {"weekly", on({day(2026, 1, 1), day(2026, 1, 8), day(2026, 1, 15)}), "weekly"},
      {"two weeks", on({day(2026, 1, 1), day(2026, 1, 15), day(2026, 1, 29)}), "every two weeks"},
      // Two weeks with one payday a day early for a holiday is still every two weeks.
      {"two weeks, one holiday",
       on({day(2026, 1, 2), day(2026, 1, 16), day(2026, 1, 30), day(2026, 2, 12), day(2026, 2, 27),
           day(2026, 3, 13), day(2026, 3, 27), day(2026, 4, 10), day(2026, 4, 24)}),
       "every two weeks"},
      {"the 1st and the 15th",
       on({day(2026, 1, 1), day(2026, 1, 15), day(2026, 2, 1), day(2026, 2, 15), day(2026, 3, 1),
           day(2026, 3, 15), day(2026, 4, 1), day(2026, 4, 15), day(2026, 5, 1), day(2026, 5, 15),
           day(2026, 6, 1), day(2026, 6, 15)}),
       "twice a month"},
      // 22 days ties 14 and 30; the shorter wins and 22 is too far from it.
      {"a tie too far", on({day(2026, 1, 1), day(2026, 1, 23), day(2026, 2, 14)}), std::nullopt},
      {"quarterly within 11 days",
       on({day(2025, 1, 1), day(2025, 4, 11), day(2025, 7, 20)}),  // gaps 100, 100
       "quarterly"},
      {"yearly", on({day(2023, 5, 1), day(2024, 5, 3), day(2025, 4, 29)}), "yearly"},
      {"irregular gaps",
       on({day(2026, 1, 1), day(2026, 1, 31), day(2026, 2, 4), day(2026, 3, 6), day(2026, 3, 10)}),
       std::nullopt},
      {"one point", on({day(2026, 1, 1)}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = classify(c.points);
    // Compares only the name; an empty optional on both sides means that no cadence was expected
    // and none was found.
    EXPECT_EQ(got ? std::optional<std::string_view>(got->name) : std::nullopt, c.want);
  }
}

// Builds the input of a search. Category and side are kept as views of the caller's text, so pass
// literals.
struct Lines {
  std::vector<std::string> payees;  // kept alive for the views
  std::vector<Occurrence> lines;
  void add(Day d, std::int64_t cents, std::string payee,
           std::optional<std::string_view> category = {}, bool left_out = false,
           std::string_view side = "personal") {
    payees.push_back(std::move(payee));
    // The payee view stays empty for now: a later push_back may move the strings, and a view taken
    // here would then dangle.
    lines.push_back({d, cents, {}, side, category, left_out});
  }
  // Points each line at its payee once the strings have stopped moving. Adding more lines
  // afterwards is fine, as the next call sets all the views again.
  std::vector<Recurring> found() {
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].payee = payees[i];
    return find(lines);
  }
};

// Money in and money out under one payee form two groups, so ACME PAYROLL is listed twice. The
// yearly amount is the typical one times 12, 250,000 giving 3,000,000. A group shows the payee of
// its latest line, hence "NETFLIX.COM 6", and the Transfer line leaves its count at 5 and its last
// day at June 1.
TEST(FindRecurring, MonthlyPaymentsAndPaychecksApart) {
  Lines l;
  for (unsigned m = 2; m <= 6; ++m) {
    l.add(day(2026, m, 1), -1'599, "NETFLIX.COM " + std::to_string(m), "Streaming");
    l.add(day(2026, m, 15), 250'000, "ACME PAYROLL", std::nullopt, false, "business");
    l.add(day(2026, m, 20), -10'000, "ACME PAYROLL");
  }
  l.add(day(2026, 6, 2), -1'599, "Transfer netflix", "Transfer");
  const auto found = l.found();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (Recurring{"ACME PAYROLL",
                                 {"monthly", 30, 12},
                                 250'000,
                                 5,
                                 day(2026, 6, 15),
                                 day(2026, 7, 15),
                                 3'000'000,
                                 "business",
                                 std::nullopt}));
  EXPECT_EQ(found[1].payee, "ACME PAYROLL");
  EXPECT_EQ(found[1].typical, -10'000);
  EXPECT_EQ(found[2], (Recurring{"NETFLIX.COM 6",
                                 {"monthly", 30, 12},
                                 -1'599,
                                 5,
                                 day(2026, 6, 1),
                                 day(2026, 7, 1),
                                 -19'188,
                                 "personal",
                                 "Streaming"}));
}

// The 15th and the last business day, each a weekday: 24 paydays a year, never 26.
TEST(FindRecurring, PayOnTheFifteenthAndLastBusinessDayIsTwiceAMonth) {
  // The gaps run from 14 to 18 days, close to two weeks. Twice a month makes 325,000 * 24 =
  // 7,800,000 a year, where 26 paydays would give 8,450,000. After June 30 the next payday is the
  // 15th again.
  Lines l;
  for (const Day d : {day(2026, 1, 15), day(2026, 1, 30), day(2026, 2, 13), day(2026, 2, 27),
                      day(2026, 3, 13), day(2026, 3, 31), day(2026, 4, 15), day(2026, 4, 30),
                      day(2026, 5, 15), day(2026, 5, 29), day(2026, 6, 15), day(2026, 6, 30)})
    l.add(d, 325'000, "ACME PAYROLL", "Salary");
  const auto found = l.found();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].cadence.name, "twice a month");
  EXPECT_EQ(found[0].yearly, 7'800'000);
  EXPECT_EQ(found[0].next_expected, day(2026, 7, 15));
}

// The first four payees recur monthly six times, so each can be kept out only for its own reason:
// the left-out flag, the Transfer category, a key with no words, a zero amount. TWICE has just two
// lines, too few for a group.
TEST(FindRecurring, WhatNeverCounts) {
  Lines l;
  for (unsigned m = 1; m <= 6; ++m) {
    l.add(day(2026, m, 3), -500, "GYM", std::nullopt, /*left_out=*/true);
    l.add(day(2026, m, 4), -500, "SAVINGS", "Transfer");
    l.add(day(2026, m, 5), -500, "1234-5678");
    l.add(day(2026, m, 6), 0, "ZERO CO");
  }
  l.add(day(2026, 1, 9), -700, "TWICE");
  l.add(day(2026, 2, 9), -700, "TWICE");
  EXPECT_TRUE(l.found().empty());
}

TEST(FindRecurring, AmountsMustStayNearTheTypical) {
  // Typical -100.00: -130.00 to -70.00 are near. One of four outside still lists the group.
  Lines near;
  // Sorted, the upper median is -10,000, and only -20,000 lies outside; both ends of the range
  // count as near.
  const std::int64_t ok[] = {-13'000, -10'000, -7'000, -20'000};
  for (unsigned m = 0; m < 4; ++m) near.add(day(2026, m + 1, 10), ok[m], "POWER CO");
  EXPECT_EQ(near.found().size(), 1u);
  Lines far;
  // One cent past each end puts two of the four outside, and the group is dropped.
  const std::int64_t spread[] = {-13'001, -10'000, -6'999, -10'000};
  for (unsigned m = 0; m < 4; ++m) far.add(day(2026, m + 1, 10), spread[m], "POWER CO");
  EXPECT_TRUE(far.found().empty());
}

// Amounts are ranked by size without sign: 1,200 * 52 weeks in or out equals one yearly 62,400. B
// COFFEE is added first, so the expected order can't come from the input order.
TEST(FindRecurring, LargestYearlyFirstThenPayee) {
  Lines l;
  for (unsigned w = 0; w < 4; ++w) {
    l.add(day(2026, 1, 1) + std::chrono::days(7 * w), -1'200, "B COFFEE");
    l.add(day(2026, 1, 2) + std::chrono::days(7 * w), 1'200, "A REFUNDS");
  }
  for (unsigned y = 0; y < 3; ++y) l.add(day(2023 + y, 3, 1), -62'400, "C INSURANCE");
  const auto found = l.found();
  ASSERT_EQ(found.size(), 3u);
  // 62,400 a year each; ties by payee.
  EXPECT_EQ(found[0].payee, "A REFUNDS");
  EXPECT_EQ(found[1].payee, "B COFFEE");
  EXPECT_EQ(found[2].payee, "C INSURANCE");
}

// The list comes back sorted and without repeats, whether or not the mark changed anything.
// Marking a name twice adds no second copy, and unmarking removes every copy.
TEST(CancelMarks, MarkAndUnmark) {
  EXPECT_EQ(with_mark({"b", "a"}, "c", true), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(with_mark({"a", "b"}, "a", true), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(with_mark({"b", "a", "b"}, "b", false), (std::vector<std::string>{"a"}));
  EXPECT_EQ(with_mark({"b", "a"}, "x", false), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
