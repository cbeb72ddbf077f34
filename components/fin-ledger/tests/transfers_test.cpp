/*
 * Pins down which ledger lines are filed as trades and which are paired as transfers. A table
 * fixes single rules of match_transfers, and a seeded random test holds it to a plain scan of all
 * legs. The remaining tests cover is_trade and then plan, where trades, pairs, excluded lines and
 * closed months meet. Those plan tests collect their lines in a Books value, which hands the payee
 * texts over just before the call.
 */
#include "fin_ledger/transfers.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using fin_ledger::LineView;
using fin_ledger::transfers::Leg;
using fin_ledger::transfers::match_transfers;
using fin_ledger::transfers::Pair;
using namespace fin_ledger::transfers;

// The result is dereferenced unchecked, so d must be a real day of March, 1 to 31. Later dates are
// reached by adding days to march(1).
fin_core::day::Day march(unsigned d) {
  return *fin_core::day::make_day(2026, 3, d);
}

struct Case {
  const char* name;
  std::vector<Leg> legs;  // {id, account, cents, day}
  // Largest gap in days, inclusive: 0 still pairs legs of the same day, while -1 pairs nothing.
  std::int64_t window;
  // Each pair is {out-leg id, in-leg id}, the negative leg first whatever the order of the input.
  std::vector<Pair> pairs;
};

TEST(MatchTransfers, Cases) {
  // The greedy row has a fuller answer that must not be found: 1 with 4 (3 days) and 2 with 3 (4
  // days) would use all four legs, but leg 1 takes leg 3 at gap 0. In the INT64_MIN row the
  // negated amount does not fit in 64 bits, and INT64_MAX is one cent short of it.
  const Case cases[] = {
      {"within the window", {{1, 1, -5000, march(1)}, {2, 2, 5000, march(4)}}, 4, {{1, 2}}},
      {"outside the window", {{1, 1, -5000, march(1)}, {2, 2, 5000, march(6)}}, 4, {}},
      {"in-leg before the out-leg", {{2, 2, 5000, march(1)}, {1, 1, -5000, march(3)}}, 4, {{1, 2}}},
      {"same account never pairs", {{1, 1, -5000, march(1)}, {2, 1, 5000, march(1)}}, 4, {}},
      {"amounts must cancel exactly", {{1, 1, -5000, march(1)}, {2, 2, 5001, march(1)}}, 4, {}},
      {"nearest candidate wins",
       {{1, 1, -5000, march(10)}, {2, 2, 5000, march(13)}, {3, 3, 5000, march(9)}},
       4,
       {{1, 3}}},
      {"equally near: earlier in the list",
       {{1, 1, -5000, march(10)}, {2, 2, 5000, march(12)}, {3, 3, 5000, march(8)}},
       4,
       {{1, 2}}},
      {"first out-leg takes the only partner",
       {{1, 1, -5000, march(1)}, {2, 3, -5000, march(2)}, {3, 2, 5000, march(2)}},
       4,
       {{1, 3}}},
      {"greedy in input order",
       {{1, 1, -5000, march(5)},
        {2, 3, -5000, march(1)},
        {3, 2, 5000, march(5)},
        {4, 2, 5000, march(8)}},
       4,
       {{1, 3}}},  // leg 2 would have needed leg 3; leg 4 is 7 days from it
      {"zero never pairs", {{1, 1, 0, march(1)}, {2, 2, 0, march(1)}}, 4, {}},
      {"negative window", {{1, 1, -5000, march(1)}, {2, 2, 5000, march(1)}}, -1, {}},
      {"smallest amount has no partner",
       {{1, 1, INT64_MIN, march(1)}, {2, 2, INT64_MAX, march(1)}},
       4,
       {}},
      {"pairs in out-leg order",
       {{1, 1, 200, march(1)},
        {2, 2, -100, march(1)},
        {3, 2, -200, march(1)},
        {4, 1, 100, march(1)}},
       0,
       {{2, 4}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(match_transfers(c.legs, c.window), c.pairs);
  }
}

// The window search must pick what a scan of every leg of the amount would pick.
TEST(MatchTransfers, SameAsScanningEveryLeg) {
  // Reference answer: out-legs are served in input order, and each takes the nearest free leg of
  // the opposite amount in another account.
  const auto scan = [](const std::vector<Leg>& legs, std::int64_t window) {
    std::vector<bool> taken(legs.size());
    std::vector<Pair> pairs;
    for (std::size_t o = 0; o < legs.size(); ++o) {
      if (taken[o] || legs[o].cents >= 0) continue;
      std::optional<std::size_t> best;
      for (std::size_t i = 0; i < legs.size(); ++i) {
        // Negating is fine for the amounts drawn below, which lie between -300 and 300.
        if (taken[i] || legs[i].account == legs[o].account || legs[i].cents != -legs[o].cents)
          continue;
        const auto gap = std::abs((legs[i].day - legs[o].day).count());
        if (gap > window) continue;
        // The strict comparison keeps the earlier leg on a tie: for an out-leg on day 10, a leg on
        // day 12 listed before one on day 8 stays the best.
        if (!best || gap < std::abs((legs[*best].day - legs[o].day).count())) best = i;
      }
      if (!best) continue;
      taken[o] = taken[*best] = true;
      pairs.push_back({legs[o].id, legs[*best].id});
    }
    return pairs;
  };
  // The fixed seed gives the same rounds on each run, so a failing round number can be reproduced.
  std::mt19937 random(11);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int round = 0; round < 300; ++round) {
    std::vector<Leg> legs;
    // Three accounts, three amounts and 28 days for 40 legs make ties and contested partners
    // frequent, which is where a window search could differ from the scan.
    for (int i = 0; i < 40; ++i)
      legs.push_back(
          {i + 1, pick(3), (pick(2) ? 1 : -1) * 100 * (1 + pick(3)), march(1 + pick(28))});
    ASSERT_EQ(match_transfers(legs, 4), scan(legs, 4)) << round;
  }
}

TEST(IsTrade, Words) {
  // Whole words count, in either case: "SELLING" is no match for a shorter word inside it, and
  // "re-invest" falls apart at the hyphen into two words that are not trades.
  const std::pair<const char*, bool> cases[] = {
      {"BUY INDEX FUND 500", true},
      {"Reinvestment dividend", true},
      {"BUY-BACK", true},
      {"sold 10 @ 12.50", true},
      {"BUYER'S CLUB", false},
      {"SELLING", false},
      {"", false},
      {"BÜY", false},  // a letter outside ASCII separates
      {"re-invest", false},
      {"BOUGHT", true},
  };
  for (const auto& [payee, want] : cases) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(is_trade(payee), want);
  }
}

struct Books {
  std::vector<std::string> payees;
  std::vector<LineView> lines;
  void add(std::int64_t id, std::int64_t account, unsigned d, std::int64_t cents, std::string payee,
           std::optional<std::string_view> category = std::nullopt) {
    payees.push_back(std::move(payee));
    // d counts from March 1 and may run past the month: 32 is April 1.
    lines.push_back({id, account, march(1) + std::chrono::days(d - 1), cents, {}, category});
  }
  TransferMarks plan(const IdSet& excluded, const std::set<fin_core::day::Day>& closed = {}) {
    // Payees are attached only now, when the vector has stopped growing; an earlier push_back
    // could have moved the strings and left a view of them dangling.
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].payee = payees[i];
    return fin_ledger::transfers::plan(lines, excluded, /*investment accounts=*/{9}, closed);
  }
};

TEST(MarkTransfers, TradesAndPairs) {
  Books b;
  b.add(1, 9, 1, -100'000, "BUY INDEX FUND 500");
  b.add(2, 1, 1, -100'000, "BUY INDEX FUND 500");  // not an investment account: a leg
  b.add(3, 9, 2, 5'000, "SELL", "Income");         // categorised: untouched
  b.add(4, 1, 3, -50'000, "To savings");
  b.add(5, 2, 7, 50'000, "From checking");
  b.add(6, 3, 4, 100'000, "Deposit");
  b.add(7, 9, 9, -7'000, "REINVEST");  // excluded below
  b.add(8, 2, 9, 7'000, "x");
  EXPECT_EQ(b.plan({7}), (TransferMarks{{1}, {{2, 6}, {4, 5}}}));
}

TEST(MarkTransfers, ClosedMonthsAreLeftAlone) {
  Books b;
  b.add(1, 9, 1, -100'000, "BUY FUND");    // a trade in the closed month
  b.add(2, 1, 30, -50'000, "To savings");  // March 30, pairs with an April leg
  b.add(3, 2, 32, 50'000, "From checking");
  b.add(4, 2, 34, 50'000, "From checking");
  // A closed month is given by its first day.
  const std::set<fin_core::day::Day> closed = {march(1)};
  // Line 2 still pairs with line 3, the nearer; the pair stays unfiled and line 4 is not filed
  // in its place.
  EXPECT_EQ(b.plan({}, closed), TransferMarks{});
  EXPECT_EQ(b.plan({}), (TransferMarks{{1}, {{2, 3}}}));
  const std::set<fin_core::day::Day> april = {march(1) + std::chrono::days(31)};
  // One leg in a closed month is enough to drop the pair, while the March trade is still filed.
  EXPECT_EQ(b.plan({}, april), (TransferMarks{{1}, {}}));
}

}  // namespace
