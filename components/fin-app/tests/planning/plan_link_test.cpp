// The books in the plan: the window of whole months, yearly spending and business profit beside
// the plan's, writing them into the base plan, and the interview's figures from the accounts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/interview.hpp"
#include "fin_app/planning/plan_link.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/sides.hpp"

namespace {

using fin_app::testing::AppTest;
using fin_app::testing::day;
namespace hh = fin_app::household;
namespace link = fin_app::plan_link;
namespace iv = fin_app::interview;
using fin_db::sides::Side;

// Helpers that turn results into text, so that a figure, a JSON answer and an error are all
// compared in the same way.
class PlanLinkTest : public AppTest {
 protected:
  std::int64_t funded(std::string_view name, std::string_view kind, std::int64_t cents) {
    const auto id = account(name, kind);
    EXPECT_EQ(fin_app::testing::outcome(fin_app::accounts::set_opening_balance(*app, id, cents)),
              "ok");
    return id;
  }
  // The whole answer as JSON, with "! " before an error so that the two can't be confused.
  std::string books() {
    const auto b = link::plan_from_books(*app);
    return b ? fin_core::json::write(link::to_json(*b)) : "! " + b.error().text();
  }
  // The number written, or the message when it was refused. It fits results whose value
  // std::to_string accepts.
  template <class T>
  std::string said(const fin_app::Result<T>& r) {
    return r ? std::to_string(*r) : r.error().text();
  }
};

// The window ends on the last day of the month before today and starts twelve months before the
// current month began. The running month is left out, as it would count as a whole month with part
// of its spending.
TEST(PlanLinkWindow, TwelveWholeMonthsBeforeToday) {
  struct Case {
    const char* today;
    const char* from;
    const char* to;
  };
  // The cases cover an ordinary day, a window that is exactly one calendar year, and the 31st of a
  // month after a leap-year February, where the end must be the 29th.
  for (const Case c : {Case{"2026-03-15", "2025-03-01", "2026-02-28"},
                       Case{"2026-01-02", "2025-01-01", "2025-12-31"},
                       Case{"2024-03-31", "2023-03-01", "2024-02-29"}}) {
    const auto [from, to] = link::window(day(c.today));
    EXPECT_EQ(fin_core::day::format_day(from), c.from) << c.today;
    EXPECT_EQ(fin_core::day::format_day(to), c.to) << c.today;
  }
}

TEST_F(PlanLinkTest, SpendingFromTheBooks) {
  // Without books the figures are null and not zero, so "nothing known" differs from "nothing
  // spent". The plan's own spending is still given.
  EXPECT_EQ(books(),
            R"({"from":"2025-03-01","to":"2026-02-28","monthsWithData":0,"spendingCents":null,)"
            R"("planSpendingCents":9000000,"businessProfitCents":null,"planBusinessCents":null,)"
            R"("business":false})");
  EXPECT_EQ(said(link::use_books_spending(*app)),
            "Import a statement first, so there is spending to use.");
  const auto card = account("Card", "credit");
  // One day before the window and one day after it. The amounts are large, so that counting either
  // would be plain in the total.
  line(card, "2025-02-28", -999'999, "Before the window");
  line(card, "2026-03-01", -999'999, "After it");
  line(card, "2025-03-01", -100'000, "Grocer");
  line(card, "2025-09-30", -150'000, "Grocer");
  line(card, "2026-02-28", -50'000, "Grocer");
  const auto b = link::plan_from_books(*app);
  ASSERT_TRUE(b) << b.error().text();
  // Only months with lines count. Three months hold 300,000 in all, so a year is 300,000 × 12 ÷ 3
  // = 1,200,000. Dividing by twelve months would give a quarter of that.
  EXPECT_EQ(b->months_with_data, 3);
  EXPECT_EQ(b->spending_cents, 1'200'000);
  EXPECT_EQ(said(link::use_books_spending(*app)), "1200000");
  // The figure returned is also the one stored in the base plan.
  EXPECT_EQ(hh::stored(*app)->spendingCents, 1'200'000);
}

TEST_F(PlanLinkTest, NegativeSpendingTruncatesAndIsWrittenAsZero) {
  // A refund of 7 cents and four months of pay only: −7 × 12 ÷ 5 is −16.
  const auto checking = account("Checking", "checking");
  const auto refund = line(checking, "2025-04-02", 7, "Shop");
  // The flag makes the incoming 7 cents count against spending. Without it they would be income
  // like the pay below.
  ASSERT_TRUE(fin_db::flags::set_refund(db(), std::vector<std::int64_t>{refund}, true));
  // Pay is no spending, but it makes these months count as having data, which raises the divisor
  // to 5.
  for (const char* on : {"2025-05-01", "2025-06-01", "2025-07-01", "2025-08-01"})
    line(checking, on, 100, "Employer");
  const auto b = link::plan_from_books(*app);
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_EQ(b->months_with_data, 5);
  // −84 ÷ 5 is −16.8, cut towards zero and not rounded down to −17.
  EXPECT_EQ(b->spending_cents, -16);
  // The comparison shows the negative figure, but a plan can't hold negative spending, so zero is
  // written.
  EXPECT_EQ(said(link::use_books_spending(*app)), "0");
}

TEST_F(PlanLinkTest, BusinessProfitIntoThePlan) {
  // The setting is looked at before the books: with both missing, this is the message given.
  EXPECT_EQ(said(link::use_books_business(*app)),
            "Turn on \"I have a business\" in Settings first.");
  ASSERT_TRUE(fin_app::side_books::set_business_enabled(*app, true));
  EXPECT_EQ(said(link::use_books_business(*app)),
            "Import a statement first, so there is business profit to use.");
  const auto shop = account("Shop", "checking");
  ASSERT_TRUE(
      fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{shop}, Side::Business));
  const auto home = account("Home", "checking");
  // Twelve months with data, on either side; the business side alone in two of them.
  line(shop, "2025-03-05", 500'000, "Client");
  line(shop, "2025-04-05", -150'000, "Supplies", "Office");
  // Estimated tax is not a business expense here: the profit below is 500,000 − 150,000, without
  // these 50,000.
  line(shop, "2025-04-06", -50'000, "IRS", "Estimated tax");
  // Runs from May 2025 to February 2026. From 13 on the month wraps into the next year, so 14
  // becomes 2026-02. With March and April above, all twelve months of the window have data.
  for (int m = 5; m <= 14; ++m) {
    const int year = m > 12 ? 2026 : 2025;
    const int month = m > 12 ? m - 12 : m;
    line(home, fmt::format("{}-{:02}-10", year, month), -12'000, "Grocer");
  }
  auto b = link::plan_from_books(*app);
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_EQ(b->months_with_data, 12);
  EXPECT_EQ(b->spending_cents, 120'000);  // the personal side's 10 × 12,000 over 12 months
  // Divided by the months with data on either side, here twelve, so the profit stays 350,000.
  // Counting only the two business months would make it six times as large.
  EXPECT_EQ(b->business_profit_cents, 350'000);
  // Null because the plan has no business income to compare with yet, which is not the same as one
  // of zero.
  EXPECT_EQ(b->plan_business_cents, std::nullopt);

  // No business income yet: one is added for the first person.
  EXPECT_EQ(said(link::use_books_business(*app)), "350000");
  // A copy, changed below and saved back to set up the later cases.
  hh::Household h = *hh::stored(*app);
  ASSERT_EQ(h.streams.back().label, "Business");
  EXPECT_TRUE(h.streams.back().selfEmployed);
  EXPECT_EQ(h.streams.back().annualCents, 350'000);
  // The income just added is now what the comparison finds in the plan.
  EXPECT_EQ(link::plan_from_books(*app)->plan_business_cents, 350'000);

  // A second one, neither named "Business": which one is meant is not guessed.
  h.streams.back().label = "Shop";
  hh::StreamRow other = h.streams.back();
  // The copied income must not carry the id of the one it was copied from.
  other.id.clear();
  other.label = "Consulting";
  h.streams.push_back(other);
  ASSERT_TRUE(hh::save(*app, h));
  EXPECT_EQ(said(link::use_books_business(*app)),
            "Your plan has more than one business income. Change the one this is in the plan.");
  // With several business incomes the one labelled "Business" is chosen, so the same call now
  // succeeds.
  h.streams.back().label = "Business";
  // One cent is far from the books' figure, so the 350,000 read back shows that this income was
  // written.
  h.streams.back().annualCents = 1;
  ASSERT_TRUE(hh::save(*app, h));
  EXPECT_EQ(said(link::use_books_business(*app)), "350000");
  EXPECT_EQ(hh::stored(*app)->streams.back().annualCents, 350'000);
  EXPECT_EQ(hh::stored(*app)->streams[h.streams.size() - 2].annualCents, 350'000);  // untouched
}

TEST_F(PlanLinkTest, TheInterviewsFigures) {
  // With no accounts the balances are zero, but the spending is null, since no month has data.
  auto p = iv::interview_prefill(*app);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(fin_core::json::write(iv::to_json(*p)),
            R"({"cashCents":0,"taxableCents":0,"traditionalCents":0,"rothCents":0,"accounts":[],)"
            R"("spendingCents":null,"spendingMonths":0,"debtsCents":0})");
  // An overdrawn checking account counts as zero cash. Its 5,000 appear neither in the debts nor
  // as a deduction from the other cash.
  funded("Everyday", "checking", -5'000);
  funded("Visa", "credit", -120'000);
  // Given with a positive balance, unlike the card, yet counted as owed all the same: 120,000 +
  // 300,000 makes 420,000 of debts.
  funded("Car loan", "loan", 300'000);
  funded("Roth 401k", "retirement", 1'000'000);
  funded("Rollover", "retirement", 2'000'000);
  funded("Joint", "investment", 400'000);
  funded("Rainy day", "savings", 70'000);
  // Neither property nor the "other" kind belongs to a bucket, so these two appear in no total and
  // not in the list.
  funded("House", "property", 50'000'000);
  funded("Jar", "other", 9'000);
  p = iv::interview_prefill(*app);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->debts_cents, 420'000);
  EXPECT_EQ(p->cash_cents, 70'000);
  EXPECT_EQ(p->taxable_cents, 400'000);
  // Retirement money is traditional unless the account's name says Roth, which splits these two
  // accounts.
  EXPECT_EQ(p->traditional_cents, 2'000'000);
  EXPECT_EQ(p->roth_cents, 1'000'000);
  std::string listed;
  for (const auto& a : p->accounts)
    listed += a.name + ":" + a.bucket + ":" + std::to_string(a.cents) + " ";
  // The list follows the order in which the accounts were added and leaves out debts. The
  // overdrawn account is still listed, with the zero that went into the total.
  EXPECT_EQ(listed,
            "Everyday:cash:0 Roth 401k:roth:1000000 Rollover:traditional:2000000 "
            "Joint:taxable:400000 Rainy day:cash:70000 ");
}

// The kind decides first whether an account counts at all, and the name can then only move it to
// Roth. So a credit account called "Roth card" has no bucket, while a brokerage account called
// "Roth IRA" is roth and not taxable.
TEST(InterviewBuckets, KindAndName) {
  struct Case {
    const char* kind;
    const char* name;
    const char* bucket;
  };
  const Case cases[] = {
      {"Brokerage", "Roth IRA", "roth"},
      {"Investment", "Joint", "taxable"},
      {"Cash", "Wallet", ""},
      {"401(k)", "Roth 401k", "roth"},
      {"IRA", "Rollover", "traditional"},
      {"TSP", "Thrift", "traditional"},
      {"Money Market", "Sweep", "cash"},
      {"credit", "Roth card", ""},
      {"other", "IRA in a drawer", ""},
  };
  // An account without a bucket gives no value, shown here as empty text to match the table.
  for (const Case& c : cases)
    EXPECT_EQ(iv::bucket_of(c.kind, c.name).value_or(""), c.bucket) << c.kind << " " << c.name;
}

}  // namespace
