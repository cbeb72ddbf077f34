// Month close: the check list, closing and reopening, and the edit lock.
#include "fin_app/books/close.hpp"

#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"

namespace {

using namespace books_test;
namespace close = fin_app::close;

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
  EXPECT_EQ(close::dollars(-123456), "$1,234");
  EXPECT_EQ(close::dollars(100000000), "$1,000,000");
  EXPECT_EQ(close::dollars(99), "$0");
  EXPECT_EQ(close::dollars(std::numeric_limits<std::int64_t>::min()), "$92,233,720,368,547,758");
  EXPECT_EQ(fin_core::day::format_day(close::prev_month(day("2026-03-01"))), "2026-02-01");
  EXPECT_EQ(fin_core::day::format_day(close::prev_month(day("2026-01-15"))), "2026-01-01");
  EXPECT_EQ(close::month_name(day("2026-10-05")), "October 2026");
  EXPECT_EQ(close::short_day(day("2026-10-05")), "Oct 5");
}

class MonthClose : public Books {};

TEST_F(MonthClose, ClosingNeedsTheMonthToBeOver) {
  set_today("2026-05-31");
  EXPECT_EQ(error_of(fin_app::close::close_month(*app, "2026-05")), "That month isn't over yet.");
  EXPECT_EQ(db().get_setting("closed_months").value(), std::nullopt);
  set_today("2026-06-01");
  for (int i = 0; i < 2; ++i) {
    auto report = fin_app::close::close_month(*app, "2026-05");
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->closed);
    EXPECT_TRUE(report->finished);
  }
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-05"])");
}

TEST_F(MonthClose, ListsInCalendarOrderAndReopens) {
  close("2026-03");
  close("2025-11");
  close("2026-01");
  EXPECT_THAT(*fin_app::close::closed_list(*app),
              ::testing::ElementsAre("2026-03", "2025-11", "2026-01"));
  EXPECT_THAT(*fin_app::close::closed_months(*app),
              ::testing::ElementsAre("2025-11", "2026-01", "2026-03"));
  auto reopened = fin_app::close::reopen_month(*app, "2026-01");
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->closed);
  // Reopening a month that is not closed rewrites the list as it was.
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2024-01"));
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-03","2025-11"])");
}

TEST_F(MonthClose, CheckListTotalsAndSummary) {
  const auto main = account("Main");
  const auto card = account("Card");
  const auto quiet = account("Old savings");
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
  EXPECT_EQ(
      fin_core::json::write(close::to_json(*report)),
      R"({"month":"2026-04","closed":false,"finished":true,"incomeCents":250000,"spendingCents":31000,)"
      R"("netCents":219000,"count":7,"issues":[)"
      R"({"kind":"uncategorized","text":"2 transactions still need a category."},)"
      R"({"kind":"quiet_account","text":"Old savings had activity last month but none in this one. Is a statement missing?"}],)"
      R"("summary":"April 2026: $2,500 came in, $310 went out, and you kept $2,190."})");
}

// A line stands out only against its own payee's lines in the same account over the year
// before: rent and paychecks are their own usual, a payee seen once or never has none.
TEST_F(MonthClose, UnusualAmountsAgainstThePayeesOwnHistory) {
  const auto a = account("Main");
  const auto b = account("Card");
  add({{a, "2025-03-10", -900000, "City Power", "Utilities"},  // before the year before
       {a, "2025-12-10", -10000, "City Power #12", "Utilities"},
       {a, "2026-01-10", -11000, "City Power #01", "Utilities"},
       {a, "2026-02-10", -12000, "City Power #02", "Utilities"},
       {a, "2026-02-01", -150000, "Landlord", "Rent"},
       {a, "2026-03-01", -150000, "Landlord", "Rent"},
       {a, "2026-03-15", 325000, "Acme Payroll", "Salary"},
       {a, "2026-03-31", 325000, "Acme Payroll", "Salary"},
       {a, "2026-03-03", -1000, "Corner Deli", "Dining out"},
       {a, "2026-03-04", -1000, "Corner Deli", "Dining out"},
       {b, "2026-03-05", -30000, "Tool Barn", "Home"},
       {a, "2026-03-06", -4000, "Tool Barn", "Home"},
       {a, "2026-04-01", -150000, "Landlord", "Rent"},
       {a, "2026-04-15", 325000, "Acme Payroll", "Salary"},
       {a, "2026-04-30", 325000, "Acme Payroll", "Salary"},
       {a, "2026-04-10", -45000, "City Power #04", "Utilities"},
       {a, "2026-04-11", -19000, "Corner Deli", "Dining out"},  // under the $200 floor
       {a, "2026-04-12", -90000, "New Sofa Co", "Home"},        // no history
       {a, "2026-04-13", -20000, "Tool Barn", "Home"}});        // one line here, the rest elsewhere
  auto report = fin_app::close::month_close_check(*app, "2026-04");
  ASSERT_TRUE(report) << report.error().text();
  std::vector<std::string> texts;
  for (const auto& issue : report->issues)
    if (issue.kind == "unusual_amount") texts.push_back(issue.text);
  EXPECT_THAT(texts, ::testing::ElementsAre(
                         "City Power #04 on Apr 10 in Main is much larger than usual ($450)."));
}

TEST_F(MonthClose, EmptyMonth) {
  auto report = fin_app::close::month_close_check(*app, "2026-02");
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->summary, "Nothing was recorded for February 2026.");
  EXPECT_TRUE(report->issues.empty());
  EXPECT_EQ(
      fin_core::json::write(close::to_json(*report)).find(R"("issues":[])") != std::string::npos,
      true);
  EXPECT_EQ(error_of(fin_app::close::month_close_check(*app, "Feb")), "Use a month like 2026-10.");
}

TEST_F(MonthClose, TheLockRefusesEditsOfClosedMonths) {
  const auto a = account("Main");
  const auto id = add({a, "2026-05-10", -1000, "Cafe", std::nullopt});
  close("2026-05");
  EXPECT_EQ(error_of(fin_app::close::ensure_open(*app, day("2026-05-31"))),
            "May 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(error_of(fin_app::close::ensure_open(*app, day("2026-06-01"))), "ok");
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, id)),
            "May 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, 9999)), "No such transaction.");
  EXPECT_EQ(*fin_app::close::is_month_closed(*app, day("2026-05-01")), true);
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2026-05"));
  EXPECT_EQ(error_of(fin_app::close::ensure_line_open(*app, id)), "ok");
}

TEST_F(MonthClose, AnUnreadableListIsRewrittenByReopening) {
  const auto a = account("Main");
  const auto id = add({a, "2026-05-10", -1000, "Cafe", std::nullopt});
  ASSERT_TRUE(db().set_setting("closed_months", R"(["2026-04", 7, "2026-05"])"));
  // Every edit is refused while the list does not read.
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, id, true)),
            "invalid type: expected a sequence of strings");
  EXPECT_EQ(error_of(fin_app::close::close_month(*app, "2026-03")),
            "invalid type: expected a sequence of strings");
  // Reopening rewrites it, keeping the months that still read.
  auto reopened = fin_app::close::reopen_month(*app, "2026-05");
  ASSERT_TRUE(reopened) << reopened.error().text();
  EXPECT_FALSE(reopened->closed);
  EXPECT_EQ(db().get_setting("closed_months").value(), R"(["2026-04"])");
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, id, true)), "ok");

  ASSERT_TRUE(db().set_setting("closed_months", "not json"));
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2026-05"));
  EXPECT_EQ(db().get_setting("closed_months").value(), "[]");
}

}  // namespace
