#include "fin_ledger/transfers.hpp"

#include <gtest/gtest.h>

namespace {

using fin_ledger::transfers::Leg;
using fin_ledger::transfers::match_transfers;
using fin_ledger::transfers::Pair;

fin_core::day::Day march(unsigned d) {
  return *fin_core::day::make_day(2026, 3, d);
}

struct Case {
  const char* name;
  std::vector<Leg> legs;  // {id, account, cents, day}
  std::int64_t window;
  std::vector<Pair> pairs;
};

TEST(MatchTransfers, Cases) {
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

}  // namespace
