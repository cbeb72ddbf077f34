// Month close: the check list, closing and reopening, and the edit lock.
#include "fin_app/books/close.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"

namespace {

using namespace books_test;
namespace close = fin_app::close;

// The second text of each pair is either the first day of the parsed month or the error message,
// so good and bad input share one table.
TEST(ClosePieces, MonthTextsAndDollars) {
  const std::pair<std::string_view, std::string_view> months[] = {
      {"2026-10", "2026-10-01"},
      {" 2026-10\t", "2026-10-01"},
      {"2026/10", "Use a month like 2026-10."},
      {"October", "Use a month like 2026-10."},
      {"2026-13", "Use a month like 2026-10."},
      {"", "Use a month like 2026-10."},
  };
  for (const auto& [text, want] : months) {
    SCOPED_TRACE(text);
    const auto got = close::parse_month(text);
    EXPECT_EQ(got ? fin_core::day::format_day(*got) : got.error().text(), want);
  }
  // Sign and cents are dropped without rounding: -123456 cents is 1234.56 dollars and shows as
  // $1,234.
  EXPECT_EQ(close::dollars(-123456), "$1,234");
  EXPECT_EQ(close::dollars(100000000), "$1,000,000");
  EXPECT_EQ(close::dollars(99), "$0");
  // The lowest 64-bit value has no positive counterpart in the same type, so plain negation would
  // overflow. Its size, 9223372036854775808 cents, still has to come out in full.
  EXPECT_EQ(close::dollars(std::numeric_limits<std::int64_t>::min()), "$92,233,720,368,547,758");
  EXPECT_EQ(fin_core::day::format_day(close::prev_month(day("2026-03-01"))), "2026-02-01");
  // Any day of the month will do as input; the result is the first day of the month before, across
  // the year's end too.
  EXPECT_EQ(fin_core::day::format_day(close::prev_month(day("2026-01-15"))), "2026-01-01");
  EXPECT_EQ(close::month_name(day("2026-10-05")), "October 2026");
  EXPECT_EQ(close::short_day(day("2026-10-05")), "Oct 5");
}

// Adds nothing to the shared fixture but a name for the group; each test sets up the accounts and
// lines it needs.
class MonthClose : public Books {};

TEST_F(MonthClose, ClosingNeedsTheMonthToBeOver) {
  // The month's last day is still too early, and the first day of the next month is enough.
  set_today("2026-05-31");
  EXPECT_EQ(error_of(fin_app::close::close_month(*app, "2026-05")), "That month isn't over yet.");
  // A refused close writes nothing, not even an empty list.
  EXPECT_EQ(db().get_setting("closed_months").value(), std::nullopt);
  set_today("2026-06-01");
  // The second round closes a month that is already closed. That succeeds as well and must not
  // list the month twice.
  for (int i = 0; i < 2; ++i) {
    auto report = fin_app::close::close_month(*app, "2026-05");
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->closed);
    EXPECT_TRUE(report->finished);
  }
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-05"])");
}

TEST_F(MonthClose, ListsInCalendarOrderAndReopens) {
  // Closed out of calendar order on purpose, to tell the stored order from the sorted one.
  close("2026-03");
  close("2025-11");
  close("2026-01");
  // This list keeps the order in which the months were closed; the next one sorts them by
  // calendar.
  EXPECT_THAT(*fin_app::close::closed_list(*app),
              ::testing::ElementsAre("2026-03", "2025-11", "2026-01"));
  EXPECT_THAT(*fin_app::close::closed_months(*app),
              ::testing::ElementsAre("2025-11", "2026-01", "2026-03"));
  auto reopened = fin_app::close::reopen_month(*app, "2026-01");
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->closed);
  // Reopening a month that is not closed rewrites the list as it was.
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2024-01"));
  // Reopening takes out the one month and leaves the others in their stored order, not sorted.
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-03","2025-11"])");
}

TEST_F(MonthClose, CheckListTotalsAndSummary) {
  const auto main = account("Main");
  const auto card = account("Card");
  const auto quiet = account("Old savings");
  // April's spending is 4 x 1000 + 2000 + 25000 = 31000, and 250000 - 31000 leaves 219000. The
  // March line is not in the count of 7; it is there only to make its account quiet in April. Cafe
  // A and Market are the two without a category.
  add({{quiet, "2026-03-10", 500, "Interest", "Interest"},
       {main, "2026-04-01", 250000, "Payroll", "Salary"},
       {main, "2026-04-02", -1000, "Cafe A", std::nullopt},
       {main, "2026-04-03", -1000, "Cafe B", "Coffee"},
       {main, "2026-04-04", -1000, "Cafe C", "Coffee"},
       {main, "2026-04-05", -1000, "Cafe D", "Coffee"},
       {main, "2026-04-06", -2000, "Market", std::nullopt},
       {card, "2026-04-07", -25000, "Shop", "Shopping"}});
  auto report = fin_app::close::month_close_check(*app, "2026-04");
  ASSERT_TRUE(report) << report.error().text();
  // The whole text is compared, so the order of the fields and of the issues is fixed too. The
  // $250 Shop line is not flagged, because Card has a single line that month and five are needed.
  EXPECT_EQ(
      fin_core::json::write(close::to_json(*report)),
      R"({"month":"2026-04","closed":false,"finished":true,"incomeCents":250000,"spendingCents":31000,)"
      R"("netCents":219000,"count":7,"issues":[)"
      R"({"kind":"uncategorized","text":"2 transactions still need a category."},)"
      R"({"kind":"quiet_account","text":"Old savings had activity last month but none in this one. Is a statement missing?"},)"
      R"({"kind":"unusual_amount","text":"Payroll on Apr 1 in Main is much larger than usual ($2,500)."}],)"
      R"("summary":"April 2026: $2,500 came in, $310 went out, and you kept $2,190."})");
}

// An account's line stands out at 4 x the median of the account's month (at least $200, five
// lines or more).
TEST_F(MonthClose, UnusualAmountsByTheAccountsMonth) {
  // One account's April, with the sentences expected for it; an empty flagged list means that
  // nothing may stand out.
  struct Case {
    const char* name;
    std::vector<std::int64_t> small;                          // April's other lines, one payee each
    std::vector<std::pair<std::int64_t, const char*>> april;  // the lines that may stand out
    std::vector<std::string> flagged;
  };
  // Four small lines plus the one under test make five, the fewest that are judged.
  const std::vector<std::int64_t> tens = {-1000, -1000, -1000, -1000};
  // With small lines of 1000 the median is 1000 and 4 x 1000 is below the floor, so the floor of
  // 20000 decides: 20000 is flagged, 19999 is not. With 1000, 1000, 30000, 30000 and the tested
  // line the median is 30000, so the limit is 120000: 90000 passes and exactly 120000 is flagged.
  const Case cases[] = {
      {"New payee",
       tens,
       {{-25000, "Sofa World"}},
       {"Sofa World on Apr 10 in New payee is much larger than usual ($250)."}},
      {"At the floor",
       tens,
       {{-20000, "Sofa World"}},
       {"Sofa World on Apr 10 in At the floor is much larger than usual ($200)."}},
      {"Under the floor", tens, {{-19999, "Sofa World"}}, {}},
      {"Four lines", {-1000, -1000, -1000}, {{-90000, "Sofa World"}}, {}},
      {"Under 4x the month", {-1000, -1000, -30000, -30000}, {{-90000, "Sofa World"}}, {}},
      {"At 4x the month",
       {-1000, -1000, -30000, -30000},
       {{-120000, "Sofa World"}},
       {"Sofa World on Apr 10 in At 4x the month is much larger than usual ($1,200)."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of books, so each has an account of its own, named after the case,
    // to keep its median apart from the others.
    const auto a = account(c.name);
    std::vector<Line> rows;
    int on = 1;
    for (const auto cents : c.small)
      rows.push_back({a, fmt::format("2026-04-{:02}", on++), cents, "Cafe", "X"});
    // The tested lines start on the 10th, clear of the small ones, and that is the date in the
    // expected sentences.
    on = 10;
    for (const auto& [cents, payee] : c.april)
      rows.push_back({a, fmt::format("2026-04-{:02}", on++), cents, payee, "X"});
    add(rows);
    auto report = fin_app::close::month_close_check(*app, "2026-04");
    ASSERT_TRUE(report) << report.error().text();
    std::vector<std::string> texts;
    // The report covers the accounts of earlier cases as well, so only sentences naming this
    // account are kept.
    const std::string in = fmt::format(" in {} is ", c.name);
    for (const auto& issue : report->issues)
      if (issue.kind == "unusual_amount" && issue.text.find(in) != std::string::npos)
        texts.push_back(issue.text);
    EXPECT_EQ(texts, c.flagged);
  }
}

// Only the month itself counts: a payment that came in the months before at the same size still
// stands out against the account's small lines.
TEST_F(MonthClose, EarlierMonthsDoNotMakeALineUsual) {
  const auto a = account("Checking");
  // November has five lines with a median of 1000, so the floor of 20000 applies and 25000 is over
  // it. Compared with the same payee's earlier payments, it would have looked perfectly usual.
  add({{a, "2025-09-01", -25000, "Rent", "Rent"},
       {a, "2025-10-01", -25000, "Rent", "Rent"},
       {a, "2025-11-01", -25000, "Rent", "Rent"},
       {a, "2025-11-03", -1000, "Coffee", "Coffee"},
       {a, "2025-11-10", -1000, "Coffee", "Coffee"},
       {a, "2025-11-17", -1000, "Coffee", "Coffee"},
       {a, "2025-11-24", -1000, "Coffee", "Coffee"}});
  auto report = fin_app::close::month_close_check(*app, "2025-11");
  ASSERT_TRUE(report) << report.error().text();
  std::vector<std::string> texts;
  for (const auto& issue : report->issues)
    if (issue.kind == "unusual_amount") texts.push_back(issue.text);
  EXPECT_THAT(
      texts, ::testing::ElementsAre("Rent on Nov 1 in Checking is much larger than usual ($250)."));
}

// The checks come grouped by account in ascending id order, each account's lines in the month's
// order.
TEST_F(MonthClose, UnusualAmountsComeByAccount) {
  // Main is created first and so has the lower id; its issues are expected ahead of Card's.
  const auto first = account("Main");
  const auto second = account("Card");
  // Card's lines lie on both sides of Main's in the calendar, so sorting all issues by date would
  // put Card's Apr 5 first. Each account has four lines of 1000 among its six, which keeps the
  // median at 1000 despite two large ones, and the floor of 20000 is the limit for both.
  add({{second, "2026-04-01", -1000, "Cafe", "X"},
       {second, "2026-04-02", -1000, "Cafe", "X"},
       {second, "2026-04-03", -1000, "Cafe", "X"},
       {second, "2026-04-04", -1000, "Cafe", "X"},
       {second, "2026-04-05", -30000, "Tool Barn", "X"},
       {first, "2026-04-06", -150000, "Landlord", "Rent"},
       {first, "2026-04-07", -1000, "Cafe", "X"},
       {first, "2026-04-08", -1000, "Cafe", "X"},
       {first, "2026-04-09", -1000, "Cafe", "X"},
       {first, "2026-04-10", -1000, "Cafe", "X"},
       {first, "2026-04-11", -20000, "Tool Barn", "X"},
       {second, "2026-04-12", -150000, "Landlord", "Rent"}});
  auto report = fin_app::close::month_close_check(*app, "2026-04");
  ASSERT_TRUE(report) << report.error().text();
  std::vector<std::string> texts;
  for (const auto& issue : report->issues)
    if (issue.kind == "unusual_amount") texts.push_back(issue.text);
  // Within an account the order is by date and not by size: Card's $300 comes before its $1,500.
  EXPECT_THAT(texts, ::testing::ElementsAre(
                         "Landlord on Apr 6 in Main is much larger than usual ($1,500).",
                         "Tool Barn on Apr 11 in Main is much larger than usual ($200).",
                         "Tool Barn on Apr 5 in Card is much larger than usual ($300).",
                         "Landlord on Apr 12 in Card is much larger than usual ($1,500)."));
}

TEST_F(MonthClose, EmptyMonth) {
  // There are no accounts or lines at all, and an empty month is still a valid report, not an
  // error.
  auto report = fin_app::close::month_close_check(*app, "2026-02");
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->summary, "Nothing was recorded for February 2026.");
  EXPECT_TRUE(report->issues.empty());
  // With nothing to report, the list is still written as an empty array, so a reader of the JSON
  // finds the field there.
  EXPECT_EQ(
      fin_core::json::write(close::to_json(*report)).find(R"("issues":[])") != std::string::npos,
      true);
  EXPECT_EQ(error_of(fin_app::close::month_close_check(*app, "Feb")), "Use a month like 2026-10.");
}

TEST_F(MonthClose, TheLockRefusesEditsOfClosedMonths) {
  const auto a = account("Main");
  const auto id = add({a, "2026-05-10", -1000, "Cafe", std::nullopt});
  close("2026-05");
  // The lock covers the whole month up to its last day; the very next day is open again.
  EXPECT_EQ(error_of(fin_app::close::ensure_open(*app, day("2026-05-31"))),
            "May 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(error_of(fin_app::close::ensure_open(*app, day("2026-06-01"))), "ok");
  // Here the month comes from the line's own date, looked up by its id.
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, id)),
            "May 2026 is closed. Reopen it on the Close page to change it.");
  // An unknown id gets an error of its own and does not pass as open.
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, 9999)), "No such transaction.");
  EXPECT_EQ(*fin_app::close::is_month_closed(*app, day("2026-05-01")), true);
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2026-05"));
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, id)), "ok");
}

TEST_F(MonthClose, AnUnreadableListIsRewrittenByReopening) {
  const auto a = account("Main");
  const auto id = add({a, "2026-05-10", -1000, "Cafe", std::nullopt});
  // A single number among the texts makes the whole list unreadable, though both months in it are
  // well formed.
  ASSERT_TRUE(db().set_setting("closed_months", R"(["2026-04", 7, "2026-05"])"));
  // Every edit is refused while the list does not read.
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, id, true)),
            "invalid type: expected a sequence of strings");
  // Closing needs the list too and fails the same way, so it cannot write over the entries already
  // there.
  EXPECT_EQ(error_of(fin_app::close::close_month(*app, "2026-03")),
            "invalid type: expected a sequence of strings");
  // Reopening rewrites it, keeping the months that still read.
  auto reopened = fin_app::close::reopen_month(*app, "2026-05");
  ASSERT_TRUE(reopened) << reopened.error().text();
  EXPECT_FALSE(reopened->closed);
  // Both the 7 and the reopened May are gone, and April stays closed.
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-04"])");
  // The same edit that was refused above goes through, now that the list reads again and May is
  // not in it.
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, id, true)), "ok");

  // Text that is not JSON holds no month worth keeping, so reopening leaves an empty list.
  ASSERT_TRUE(db().set_setting("closed_months", "not json"));
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2026-05"));
  EXPECT_EQ(db().get_setting("closed_months").value(), "[]");
}

}  // namespace
