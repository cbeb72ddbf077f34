// Refund and transfer marking over the whole ledger of a real store.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "books_fixture.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/sides.hpp"

namespace {

// Runs the refund and transfer passes over small ledgers and checks which lines end up flagged or
// filed. A test adds its lines, keeps their ids in the order given, runs a pass through refund_run
// or transfer_run and reads the flags and categories back. The accounts are opened in SetUp
// because the lines refer to their ids. The number a pass returns is compared as well, and a
// repeated run has to return 0, so a pass must leave its own earlier marks alone.
class Marking : public books_test::Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    checking_ = account("Checking");
    savings_ = account("Savings", "savings");
    broker_ = account("Broker", "investment");
  }

  // Sets make the comparison independent of the order in which the ids are read.
  static std::set<std::int64_t> set_of(const std::vector<std::int64_t>& ids) {
    return {ids.begin(), ids.end()};
  }
  std::set<std::int64_t> netted() { return set_of(*fin_db::flags::netted_ids(db())); }
  std::set<std::int64_t> refunds() { return set_of(*fin_db::flags::refund_ids(db())); }

  // A gtest ASSERT needs a void function, so a helper that returns the count uses EXPECT. After an
  // error it returns 0, but the test has already failed by then.
  std::uint64_t refund_run() {
    auto marked = fin_app::marking::mark_refunds(*app);
    EXPECT_TRUE(marked) << marked.error().text();
    return marked.value_or(0);
  }
  std::uint64_t transfer_run() {
    auto filed = fin_app::marking::mark_transfers(*app);
    EXPECT_TRUE(filed) << filed.error().text();
    return filed.value_or(0);
  }

  std::int64_t checking_ = 0;
  std::int64_t savings_ = 0;
  std::int64_t broker_ = 0;
};

TEST_F(Marking, ReversalsNetAndRefundsTakeThePurchasesCategory) {
  const auto ids = add({{checking_, "2026-04-01", -2500, "Cafe Luna", "Dining"},
                        {checking_, "2026-04-02", -2500, "Cafe Luna", "Dining"},
                        {checking_, "2026-04-20", 2500, "Cafe Luna", std::nullopt},
                        {checking_, "2026-05-01", -5000, "Shoe Hut", "Shopping"},
                        {checking_, "2026-05-09", 2000, "Shoe Hut", std::nullopt},
                        {checking_, "2026-05-10", 4000, "Shoe Hut", std::nullopt},
                        {checking_, "2026-05-11", 90000, "Shoe Hut", "salary"}});
  // Two netted lines and one refund make 3.
  EXPECT_EQ(refund_run(), 3u);
  // The later of two equal payments is the one reversed.
  EXPECT_EQ(netted(), (std::set<std::int64_t>{ids[1], ids[2]}));
  // 30.00 is left of the purchase, too little for the 40.00; a salary is never a refund.
  EXPECT_EQ(refunds(), (std::set<std::int64_t>{ids[4]}));
  EXPECT_EQ(category_of(ids[4]), "Shopping");
  EXPECT_EQ(category_of(ids[5]), std::nullopt);
  // The changes are the rule's, and the actor before the run comes back.
  EXPECT_EQ(*fin_db::history::history_actor(db()), std::nullopt);
  const auto history = fin_app::txn_history::transaction_history(*app, ids[4]);
  ASSERT_TRUE(history);
  ASSERT_FALSE(history->empty());
  EXPECT_EQ(history->front().who, "A rule");
  // What the first run marked is not counted or marked again.
  EXPECT_EQ(refund_run(), 0u);
}

TEST_F(Marking, ARefundInAClosedMonthKeepsItsCategoryAndSide) {
  set("business_enabled", "1");
  const auto ids = add({{checking_, "2026-02-25", -5000, "Shoe Hut", "Shopping"},
                        {checking_, "2026-03-02", 2000, "Shoe Hut", std::nullopt}});
  // The purchase is on the business side before the run, so there is a side as well as a category
  // that the refund could take over.
  ASSERT_TRUE(fin_db::sides::set_txn_side(db(), ids[0], fin_db::sides::Side::Business));
  set("closed_months", "[\"2026-03\"]");
  // The closed month does not stop the refund flag itself: the line counts as marked, and only its
  // category and side stay as they were.
  EXPECT_EQ(refund_run(), 1u);
  EXPECT_EQ(refunds(), (std::set<std::int64_t>{ids[1]}));
  EXPECT_EQ(category_of(ids[1]), std::nullopt);
  EXPECT_FALSE(fin_db::sides::txn_sides(db())->contains(ids[1]));
}

TEST_F(Marking, TransfersPairAcrossAccountsAndTradesFileInInvestmentAccounts) {
  const auto ids = add({{checking_, "2026-05-03", -50000, "To savings", std::nullopt},
                        {savings_, "2026-05-07", 50000, "From checking", std::nullopt},
                        {checking_, "2026-05-10", -7000, "Move", std::nullopt},
                        {checking_, "2026-05-10", 7000, "Move", std::nullopt},
                        {broker_, "2026-05-12", -10000, "BUY INDEX FUND 500", std::nullopt},
                        {checking_, "2026-05-12", -10000, "BUY INDEX FUND 500", std::nullopt},
                        {broker_, "2026-05-13", -300, "BUYER'S CLUB", "Fees"}});
  // The two legs, four days apart, and the broker's purchase make 3.
  EXPECT_EQ(transfer_run(), 3u);
  EXPECT_EQ(category_of(ids[0]), "Transfer");
  EXPECT_EQ(category_of(ids[1]), "Transfer");
  EXPECT_EQ(category_of(ids[2]), std::nullopt);  // one account is no transfer
  EXPECT_EQ(category_of(ids[4]), "Transfer");
  // The same text as the broker's line, but a trade is filed by its words only in an investment
  // account.
  EXPECT_EQ(category_of(ids[5]), std::nullopt);
  // This line is in the broker account too, but BUY is only the start of a longer word and the
  // line already has a category.
  EXPECT_EQ(category_of(ids[6]), "Fees");
  EXPECT_EQ(transfer_run(), 0u);
}

// Filing lines of a closed month is a bulk change the month lock forbids.
TEST_F(Marking, ClosedMonthsKeepTheirLinesUnfiled) {
  const auto ids = add({{checking_, "2026-03-30", -50000, "To savings", std::nullopt},
                        {savings_, "2026-04-01", 50000, "From checking", std::nullopt},
                        {broker_, "2026-03-12", -10000, "SELL ACME", std::nullopt},
                        {checking_, "2026-04-10", -800, "Out", std::nullopt},
                        {savings_, "2026-04-11", 800, "In", std::nullopt}});
  set("closed_months", "[\"2026-03\"]");
  // Only the April pair of 8.00 is filed.
  EXPECT_EQ(transfer_run(), 2u);
  EXPECT_EQ(category_of(ids[0]), std::nullopt);
  // This leg lies in open April, yet it stays unfiled because its other leg is in closed March: a
  // pair is filed whole or not at all.
  EXPECT_EQ(category_of(ids[1]), std::nullopt);
  EXPECT_EQ(category_of(ids[2]), std::nullopt);
  EXPECT_EQ(category_of(ids[3]), "Transfer");
  EXPECT_EQ(category_of(ids[4]), "Transfer");
}

TEST_F(Marking, RefundsAndNettedLinesNeverPair) {
  // Opposite amounts, two accounts and one day apart: without the flag set below these two would
  // qualify as a transfer.
  const auto ids = add({{checking_, "2026-05-01", -2500, "Cafe Luna", std::nullopt},
                        {savings_, "2026-05-02", 2500, "Cafe Luna", std::nullopt}});
  const std::vector<std::int64_t> flagged = {ids[1]};
  ASSERT_TRUE(fin_db::flags::set_refund(db(), flagged, true));
  EXPECT_EQ(transfer_run(), 0u);
  EXPECT_EQ(category_of(ids[0]), std::nullopt);
}

}  // namespace
