// The narrow reads of the month-close check and of net worth over time.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fin_db/summary_reads.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using summary_reads::Days;

// Checks four reads of a ledger's lines against figures worked out by hand: the lines of a day
// range, the accounts that have lines, a callback for each amount, and sums by month. Each test
// adds lines inside and outside a range, reads through the open store and compares the whole
// answer, so an extra line shows as surely as a missing one. Ranges include both their first and
// their last day.
class SummaryReads : public LedgerTest {};

TEST_F(SummaryReads, LinesAccountsAndAmountsOfARange) {
  const auto checking = account("Checking");
  const auto savings = account("Savings");
  account("Unused");
  add(checking, "2026-02-28", -100, "Food", "Before");
  // Added before the line of 2026-03-02, so an order by id alone would list it first and fail the
  // comparison below.
  const auto later = add(checking, "2026-03-09", -300, "", "Later");
  const auto first = add(savings, "2026-03-09", 200, "Pay", "First");
  add(checking, "2026-03-02", -500, "Food", "Early");
  add(savings, "2026-04-01", -700, "Food", "After");

  auto lines = summary_reads::lines_between(*db, d("2026-03-01"), d("2026-03-31"));
  ASSERT_TRUE(lines) << lines.error().text();
  std::vector<std::string> shown;
  for (const auto& l : *lines)
    shown.push_back(fin_core::day::format_day(l.day) + " " + std::to_string(l.account_id) + " " +
                    std::to_string(l.cents) + " " + l.payee +
                    (l.categorized ? "" : " uncategorized"));
  // By day, then by id within a day.
  ASSERT_LT(later, first);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "2026-03-02 " + std::to_string(checking) + " -500 Early",
                       "2026-03-09 " + std::to_string(checking) + " -300 Later uncategorized",
                       "2026-03-09 " + std::to_string(savings) + " 200 First",
                   }));

  const auto accounts = [&](std::optional<Days> days) {
    auto read = summary_reads::accounts_with_lines(*db, days);
    EXPECT_TRUE(read) << read.error().text();
    return read.value_or(std::set<std::int64_t>{});
  };
  // Without a range every line counts, yet the account named "Unused" stays out because it has no
  // line at all.
  EXPECT_EQ(accounts(std::nullopt), (std::set<std::int64_t>{checking, savings}));
  EXPECT_EQ(accounts(Days{d("2026-02-01"), d("2026-02-28")}), std::set<std::int64_t>{checking});
  // A range of a single day, given as the same day twice, still finds the line of that day.
  EXPECT_EQ(accounts(Days{d("2026-04-01"), d("2026-04-01")}), std::set<std::int64_t>{savings});
  EXPECT_EQ(accounts(Days{d("2026-05-01"), d("2026-05-31")}), std::set<std::int64_t>{});

  // A multiset leaves the order of the callbacks open but still counts a line reported twice.
  std::multiset<std::string> seen;
  ASSERT_TRUE(summary_reads::each_amount(
      *db, d("2026-02-28"), d("2026-03-08"),
      [&](std::int64_t account_id, fin_core::day::Day day, std::string_view payee,
          std::int64_t cents) {
        seen.insert(std::to_string(account_id) + " " + fin_core::day::format_day(day) + " " +
                    std::string(payee) + " " + std::to_string(cents));
      }));
  EXPECT_EQ(seen,
            (std::multiset<std::string>{std::to_string(checking) + " 2026-02-28 Before -100",
                                        std::to_string(checking) + " 2026-03-02 Early -500"}));
}

TEST_F(SummaryReads, MonthSumsAddInWideFiguresAndKeepToTheRange) {
  const auto a = account("Checking");
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  // Before the range: two of the largest amounts, past what 64 bits hold, and small negatives
  // whose low bits borrow from the high ones.
  add(a, "2025-12-31", kMost);
  add(a, "2025-06-01", kMost);
  add(a, "2025-06-02", -1);
  // This is -(2^32 + 1), so the amount reaches past the low 32 bits. The sum before the range
  // comes to 18446744069414584316, about twice what a signed 64-bit integer holds.
  add(a, "2025-06-03", -4294967297);
  // In the range: the smallest amount, a month with nothing, and a line after its last day.
  add(a, "2026-01-01", kLeast);
  add(a, "2026-01-31", 5);
  add(a, "2026-03-15", -7);
  // On the range's last day, so March comes to -7 + 9 = 2; the 1000 of the next day stays out.
  add(a, "2026-03-16", 9);
  add(a, "2026-03-17", 1000);

  auto sums = summary_reads::month_sums(*db, d("2026-01-01"), d("2026-03-16"));
  ASSERT_TRUE(sums) << sums.error().text();
  EXPECT_TRUE(sums->before == __int128{kMost} * 2 - 1 - 4294967297);
  // One entry for each calendar month the range touches, in order: February is present as 0
  // although it has no line, and March is there though the range ends mid-month.
  ASSERT_EQ(sums->months.size(), 3u);
  EXPECT_TRUE(sums->months[0] == __int128{kLeast} + 5);
  EXPECT_TRUE(sums->months[1] == 0);
  EXPECT_TRUE(sums->months[2] == 2);

  auto none = summary_reads::month_sums(*db, d("2024-05-01"), d("2024-05-31"));
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->before == 0);
  // A range older than every line still yields its one month, as 0, rather than an empty list.
  EXPECT_EQ(none->months.size(), 1u);
  EXPECT_TRUE(none->months[0] == 0);
}

}  // namespace
}  // namespace fin_db::testing
