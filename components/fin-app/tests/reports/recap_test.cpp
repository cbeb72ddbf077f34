// The weekly recap, its saving moves and the Monday notice's state.
#include <gtest/gtest.h>

#include "../../src/reports/recap_moves.hpp"
#include "app_fixture.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/reports/recap.hpp"

namespace fin_app {
namespace {

using testing::AppTest;
using testing::day;

// Checks the small helpers that the recap's dates and sentences are built from.
TEST(RecapPieces, WeeksMonthsDollarsAndRates) {
  // The recapped week is the last Monday-to-Sunday week that has ended. On Sunday 15 March the
  // week from the 9th is still running, so the answer goes back to the 2nd.
  EXPECT_EQ(recap::recap_week(day("2026-03-16")), day("2026-03-09"));  // a Monday: seven days back
  EXPECT_EQ(recap::recap_week(day("2026-03-15")), day("2026-03-02"));  // a Sunday: thirteen
  // February is checked in a common and a leap year, December for the step past the year's end.
  EXPECT_EQ(recap::days_in_month(day("2026-02-15")), 28u);
  EXPECT_EQ(recap::days_in_month(day("2024-02-01")), 29u);
  EXPECT_EQ(recap::days_in_month(day("2026-12-31")), 31u);
  // Cents are shown when they are not zero. The sign is dropped: -5000 reads "$50".
  const std::pair<std::int64_t, const char*> money[] = {
      {123456, "$1,234.56"}, {-5000, "$50"}, {100000, "$1,000"}, {0, "$0"}, {1650, "$16.50"}};
  for (const auto& [cents, text] : money) EXPECT_EQ(recap::dollars(cents), text);
  // Rates are in hundredths of a percent. Trailing zeros go, so 1050 reads "10.5", but the inner
  // zero of 1001 stays.
  const std::pair<std::int64_t, const char*> rates[] = {
      {2499, "24.99"}, {2000, "20"}, {1050, "10.5"}, {1001, "10.01"}};
  for (const auto& [bp, text] : rates) EXPECT_EQ(recap::moves::rate_text(bp), text);
}

TEST(RecapMoves, CostlyDebtBesideIdleCash) {
  using recap::moves::Debt;
  // Each entry holds the name, the balance in cents, the rate in hundredths of a percent, and
  // whether terms are saved. The store card has the highest rate but no terms, and the loan's
  // 9.99% is too low, which leaves Visa.
  const std::vector<Debt> debts = {{"Visa", 50000, 2499, true},
                                   {"Store card", 90000, 2999, false},  // no saved terms
                                   {"Loan", 90000, 999, true}};
  auto move = recap::moves::debt_against_cash(180000, debts);
  // The outer test says the call worked, the inner one that it found a move. A call can succeed
  // with no move at all.
  ASSERT_TRUE(move && *move);
  // 50000 cents at 24.99% is 12495 a year. The idle $1,800 covers the whole $500, so all of it is
  // counted.
  EXPECT_EQ((*move)->yearly_cents, 12495);
  EXPECT_EQ((*move)->text,
            "Visa charges 24.99% while $1,800 sits in cash beyond a month of spending. Paying $500 "
            "off saves "
            "interest.");
  EXPECT_EQ((*move)->page, "Overview");
  // Exactly 10% qualifies; among equal rates the last listed wins.
  auto tie = recap::moves::debt_against_cash(100, {{"A", 500, 1000, true}, {"B", 500, 1000, true}});
  ASSERT_TRUE(tie && *tie);
  EXPECT_EQ((*tie)->text.substr(0, 1), "B");
  // 999 is one step under the 10% limit: the call succeeds and offers nothing.
  EXPECT_FALSE(*recap::moves::debt_against_cash(100, {{"Loan", 500, 999, true}}));
}

// Adds to the shared fixture a short way to write a run of charges from one payee, which the recap
// reads as a repeating payment.
class RecapTest : public AppTest {
 protected:
  // A monthly payment charged on each of `days`.
  void monthly(std::int64_t account_id, const char* payee,
               std::initializer_list<std::pair<const char*, std::int64_t>> charges) {
    for (const auto& [on, cents] : charges) line(account_id, on, cents, payee);
  }
};

// With the clock at Sunday 15 March, places lines inside and outside the recapped week and three
// repeating payments at the edges of the bill window.
TEST_F(RecapTest, WeekSpendingBillsAndBudget) {
  const auto checking = account("Checking");
  const auto savings = account("Savings", "savings");
  // The recapped week is 2 to 8 March; the one before 23 February to 1 March.
  line(checking, "2026-03-03", -4000, "Grocer");
  const auto back = line(checking, "2026-03-04", 1000, "Grocer");
  // Marks the 1000 as a refund so that it is taken off the week's spending: 4000 - 1000 = 3000.
  ASSERT_EQ(sql(("UPDATE txn SET refund=1 WHERE id=" + std::to_string(back)).c_str()), "");
  // Both sides of the move to savings are entered; neither may count, or the week would show 12000
  // spent.
  line(checking, "2026-03-05", -9000, "To savings", "Transfer");
  line(savings, "2026-03-05", 9000, "From checking", "Transfer");
  line(checking, "2026-02-24", -2500, "Grocer");
  // Due today (30 days after the last charge), due in exactly seven days, and a paycheck.
  monthly(checking, "Gym", {{"2025-12-15", -3000}, {"2026-01-14", -3000}, {"2026-02-13", -3000}});
  // 20 February + 30 days is 22 March, exactly seven days ahead and already outside the window.
  monthly(checking, "Club", {{"2025-12-22", -1000}, {"2026-01-21", -1000}, {"2026-02-20", -1000}});
  // The next paycheck would fall on 16 March, inside the window, but money coming in is no bill.
  monthly(checking, "Employer",
          {{"2025-12-16", 90000}, {"2026-01-15", 90000}, {"2026-02-14", 90000}});

  auto recap = recap::weekly_recap(*app);
  ASSERT_TRUE(recap) << recap.error().text();
  EXPECT_EQ(recap->week_of, "2026-03-02");
  EXPECT_EQ(recap->spent_cents, 3000);  // the refund lowers it, the transfer is no spending
  EXPECT_EQ(recap->prior_week_cents, 2500);
  // 13 February + 30 days is 15 March. Today belongs to the window, so Gym is listed, with its
  // charge as a positive amount.
  EXPECT_EQ(recap->bills, (std::vector<recap::Bill>{{"Gym", 3000, "2026-03-15"}}));
  // No budget has been set yet, so that part is absent rather than zero.
  EXPECT_FALSE(recap->budget);
  EXPECT_FALSE(recap->seen);

  ASSERT_TRUE(budget::set_side_budget(*app, "*", 100000, std::nullopt));
  // Moves the clock to a month whose length gives an uneven share.
  clock->set(day("2026-02-15"));
  auto february = recap::weekly_recap(*app);
  ASSERT_TRUE(february) << february.error().text();
  ASSERT_TRUE(february->budget);
  EXPECT_EQ(february->budget->budget_cents, 100000);
  // 15 of 28 days is 53.57%, cut down to 53.
  EXPECT_EQ(february->budget->month_gone_pct, 53);
}

TEST_F(RecapTest, SeenIsPerWeek) {
  // A text that is no date is refused before anything is stored, which the absent setting on the
  // next line confirms.
  EXPECT_EQ(recap::mark_recap_seen(*app, "last week").error().text(), "not a date: last week");
  EXPECT_EQ(setting("recap.seen"), "(absent)");
  ASSERT_TRUE(recap::mark_recap_seen(*app, "2026-02-23"));  // the week before
  // The stored week must be the recapped one. Having seen an earlier week leaves this one unseen.
  EXPECT_FALSE(recap::weekly_recap(*app)->seen);
  // Takes the week from the recap itself, so the mark fits whatever week the clock gives.
  ASSERT_TRUE(recap::mark_recap_seen(*app, recap::weekly_recap(*app)->week_of));
  EXPECT_TRUE(recap::weekly_recap(*app)->seen);
}

// Sets up one cause for each of three moves, beside near misses that must give none.
TEST_F(RecapTest, SavingMovesFromTheBooks) {
  const auto checking = account("Checking");
  line(checking, "2026-02-01", -3500, "ATM FEE downtown");
  line(checking, "2026-02-02", 500, "atm fee refund");                // money in: no fee
  line(checking, "2026-02-03", -700, "Overdraft cover", "Transfer");  // a transfer: no fee
  // The last charge rises by 150 cents, which is reported. The Phone payment below rises by 99 and
  // is not.
  monthly(checking, "Stream",
          {{"2025-12-10", -1500}, {"2026-01-09", -1500}, {"2026-02-08", -1650}});
  monthly(checking, "Phone",
          {{"2025-12-11", -1500}, {"2026-01-10", -1500}, {"2026-02-09", -1599}});  // rise 99
  auto h = household::stored(*app);
  ASSERT_TRUE(h) << h.error().text();
  ASSERT_FALSE(h->streams.empty());
  h->streams[0].label = "Acme pay";
  // The match is a missed gain because the contribution is zero while the employer offers 420000
  // cents.
  h->streams[0].contributionCents = 0;
  h->streams[0].employerMatchCents = 420000;
  ASSERT_TRUE(household::save(*app, *h));

  auto moves = recap::saving_moves(*app);
  ASSERT_TRUE(moves) << moves.error().text();
  // Three moves and no more: the fee refund, the transfer and the Phone payment add nothing.
  ASSERT_EQ(moves->size(), 3u);
  EXPECT_EQ((*moves)[0].kind, "employer_match");
  EXPECT_EQ((*moves)[0].text,
            "Acme pay offers a $4,200 a year match, but nothing goes into the 401(k). Saving "
            "enough to get the match "
            "is free money.");
  // The 3500 paid in the 90 days is scaled to a year: 3500 * 365 / 90 = 14194, with the fraction
  // dropped.
  EXPECT_EQ((*moves)[1], (recap::SavingMove{
                             "fees",
                             "You paid $35 in bank fees in the last 90 days. A fee-free account or "
                             "overdraft alerts could stop them.",
                             14194, "Transactions"}));
  // The rise of 150 cents a month makes 12 * 150 = 1800 a year.
  EXPECT_EQ(
      (*moves)[2],
      (recap::SavingMove{"price_rise",
                         "Stream went up from $15 to $16.50. Worth checking for a cheaper plan or "
                         "cancelling.",
                         1800, "Transactions"}));
}

// Cash idle beyond a month of spending beside a costly debt with saved terms.
TEST_F(RecapTest, IdleCashBesideACostlyDebt) {
  const auto savings = account("Savings", "savings");
  line(savings, "2026-01-05", 1'000'000, "Bonus");
  // Debts entered this way carry their rate, which the move needs: it leaves out a debt without
  // saved terms.
  ASSERT_TRUE(debts::add_debt(*app, {"Visa", "Credit card", 200'000, 2'400, 5'000, std::nullopt}));
  auto moves = recap::saving_moves(*app);
  ASSERT_TRUE(moves) << moves.error().text();
  ASSERT_EQ(moves->size(), 1u);
  EXPECT_EQ((*moves)[0].kind, "debt_vs_cash");
  // 200'000 cents at 24% a year. The savings are large enough to pay off the whole debt, so the
  // full balance counts.
  EXPECT_EQ((*moves)[0].yearly_cents, 48'000);
}

// Busy books: the moves read every line of their windows, not the newest 500.
TEST_F(RecapTest, FeesCountBeyondTheListLimit) {
  const auto checking = account("Checking");
  // The fee is the oldest line but still within 90 days of 15 March. The 600 later lines push it
  // out of the newest 500.
  line(checking, "2026-01-01", -1000, "Late fee");
  for (int i = 0; i < 600; ++i) line(checking, "2026-03-01", -1, "Cafe");
  auto moves = recap::saving_moves(*app);
  ASSERT_TRUE(moves) << moves.error().text();
  ASSERT_FALSE(moves->empty());
  EXPECT_EQ(moves->front().kind, "fees");
  // Whole-number arithmetic, left to right: 365000 / 90 = 4055. The 600 cafe lines are no fees and
  // add nothing.
  EXPECT_EQ(moves->front().yearly_cents, 1000 * 365 / 90);
}

// Follows the notice setting from its defaults through address changes, sending and damaged stored
// text.
TEST_F(RecapTest, MondayNoticeState) {
  auto none = recap::recap_notice(*app);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, recap::RecapNotice{});
  // 190 letters and the 10 bytes of "@b.example" reach the longest address accepted. One more
  // letter below makes it 201 and is refused.
  const std::string long_ok = std::string(190, 'a') + "@b.example";  // 200 bytes
  for (const std::string& bad :
       {std::string("no-at-sign"), "a" + long_ok, std::string("a b@c.example")})
    EXPECT_EQ(recap::set_recap_notice(*app, true, bad).error().text(),
              "Enter the email address for the Monday notice.");
  EXPECT_TRUE(recap::set_recap_notice(*app, true, long_ok));
  // An empty address is refused when turning the notice on but accepted when turning it off.
  EXPECT_TRUE(recap::set_recap_notice(*app, false, ""));
  EXPECT_EQ(*recap::recap_notice(*app), (recap::RecapNotice{false, "", std::nullopt, false}));

  auto on = recap::set_recap_notice(*app, true, "  Me@Example.com ");
  ASSERT_TRUE(on);
  // Outer spaces are trimmed, while the letters keep the case they were typed in.
  EXPECT_EQ(on->email, "Me@Example.com");
  ASSERT_TRUE(recap::recap_notice_confirmed(*app));
  // Addresses are compared without regard to case, so the confirmation survives. A different
  // address on the next line loses it.
  EXPECT_TRUE(recap::set_recap_notice(*app, true, "me@example.COM")->confirmed);  // same address
  EXPECT_FALSE(recap::set_recap_notice(*app, true, "other@example.com")->confirmed);  // another

  // Due once per notice week, from the Monday on.
  auto due = recap::recap_notice_due(*app);
  ASSERT_TRUE(due && *due);
  // The pair is the address and the Monday of the recapped week; the second value is what
  // recap_notice_sent takes back.
  EXPECT_EQ((**due), (std::pair<std::string, std::string>("other@example.com", "2026-03-02")));
  ASSERT_TRUE(recap::recap_notice_sent(*app, "2026-03-02"));
  EXPECT_TRUE(recap::recap_notice(*app)->confirmed);  // sending confirms
  EXPECT_FALSE(*recap::recap_notice_due(*app));
  // On Monday the 16th the recapped week becomes 9 March, which differs from the week last sent,
  // so a notice is due again.
  clock->set(day("2026-03-16"));
  EXPECT_TRUE(*recap::recap_notice_due(*app));
  // Pins the stored text itself, key names and order included, since saved settings must stay
  // readable.
  EXPECT_EQ(setting("recap.notice"),
            R"({"on":true,"email":"other@example.com","lastSent":"2026-03-02","confirmed":true})");

  // Off, or on without an address, is never due; unreadable state reads as off.
  ASSERT_TRUE(recap::set_recap_notice(*app, false, "other@example.com"));
  // The week of 9 March has not been sent, so it is the switch alone that stops the notice.
  EXPECT_FALSE(*recap::recap_notice_due(*app));
  set("recap.notice", R"({"on":true,"email":"","lastSent":null})");
  EXPECT_FALSE(*recap::recap_notice_due(*app));
  set("recap.notice", R"({"email":"a@b","on":true,"on":false})");
  // The key "on" appears twice, so the whole text counts as unreadable and the defaults are
  // returned, not the address.
  EXPECT_EQ(*recap::recap_notice(*app), recap::RecapNotice{});
  set("recap.notice", R"({"email":"a@b","on":true,"extra":1})");
  // An unknown key does no harm, and the missing lastSent and confirmed read as nothing and false.
  EXPECT_EQ(*recap::recap_notice(*app), (recap::RecapNotice{true, "a@b", std::nullopt, false}));
}

}  // namespace
}  // namespace fin_app
