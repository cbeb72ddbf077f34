// Bank feed pairing: which feed lines duplicate an account's statement or hand-entered lines.
#include "fin_ledger/bank_pairing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using fin_ledger::bank_pairing::Line;
using fin_ledger::bank_pairing::pair_lines;

// Fields are filled by position, so a change to Line's order must be followed here and in own. The
// day is in March 2026 and must exist, as make_day's result is dereferenced untested.
Line feed(std::int64_t id, unsigned d, std::int64_t cents, std::string payee,
          bool pending = false) {
  return {id,
          *fin_core::day::make_day(2026, 3, d),
          cents,
          true,
          "ext" + std::to_string(id),
          pending,
          std::move(payee),
          false};
}

// The opposite of feed: the feed flag is false, the external id empty and pending false. Setting
// absorbed marks a line that already took over a feed line, which must not be offered again.
Line own(std::int64_t id, unsigned d, std::int64_t cents, std::string payee,
         bool absorbed = false) {
  return {id,      *fin_core::day::make_day(2026, 3, d), cents, false, "", false, std::move(payee),
          absorbed};
}

// The pairs as (feed line id, paired line id), in the order found.
std::vector<std::pair<std::int64_t, std::int64_t>> paired_ids(std::vector<Line> lines) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  // pair_lines answers positions in the list it was given, so they are looked up in the same
  // vector to get ids that stay readable in the cases.
  for (const auto& p : pair_lines(lines)) out.emplace_back(lines[p.bank].id, lines[p.candidate].id);
  return out;
}

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each case runs alone on its own lines, with ids unique within the case.
TEST(BankPairing, Cases) {
  struct Case {
    const char* name;
    // The lists are written in this order by hand; nothing here sorts them before pairing.
    std::vector<Line> lines;  // day, then id order
    Pairs want;
  };
  const std::vector<Case> cases = {
      {"same amount and payee, two days apart",
       {own(1, 10, -500, "Cafe"), feed(2, 12, -500, "Cafe")},
       {{2, 1}}},
      {"three days is the reach", {own(1, 10, -500, "Cafe"), feed(2, 13, -500, "Cafe")}, {{2, 1}}},
      {"four days apart never pair", {own(1, 10, -500, "Cafe"), feed(2, 14, -500, "Cafe")}, {}},
      {"another amount never pairs", {own(1, 10, -501, "Cafe"), feed(2, 10, -500, "Cafe")}, {}},
      {"the same payee wins over a nearer line of the amount",
       {own(1, 10, -500, "Hardware"), feed(2, 10, -500, "Cafe"), own(3, 12, -500, "Cafe")},
       {{2, 3}}},
      {"the amount alone pairs when no payee matches",
       {own(1, 10, -500, "Hardware"), feed(2, 11, -500, "Cafe")},
       {{2, 1}}},
      {"the nearest day among lines of the amount",
       {own(1, 8, -500, "Cafe"), own(3, 10, -500, "Cafe"), feed(2, 11, -500, "Cafe")},
       {{2, 3}}},
      {"a line pairs once",
       {own(1, 10, -500, "Cafe"), feed(2, 10, -500, "Cafe"), feed(3, 11, -500, "Cafe")},
       {{2, 1}}},
      {"a line that took a feed line over is no candidate",
       {own(1, 10, -500, "Cafe", true), feed(2, 10, -500, "Cafe")},
       {}},
      {"feed lines never pair with each other",
       {feed(1, 10, -500, "Cafe"), feed(2, 10, -500, "Cafe")},
       {}},
      {"a pending charge posted with a tip",
       {feed(1, 10, -2000, "Cafe", true), own(2, 11, -2400, "Cafe")},
       {{1, 2}}},
      {"a tip of exactly 35%",
       {feed(1, 10, -2000, "Cafe", true), own(2, 11, -2700, "Cafe")},
       {{1, 2}}},
      {"more than 35% is another payment",
       {feed(1, 10, -2000, "Cafe", true), own(2, 11, -2701, "Cafe")},
       {}},
      {"a tip needs the pending flag", {feed(1, 10, -2000, "Cafe"), own(2, 11, -2400, "Cafe")}, {}},
      {"a tip needs the same payee",
       {feed(1, 10, -2000, "Cafe", true), own(2, 11, -2400, "Hardware")},
       {}},
      {"less money out is no tip",
       {feed(1, 10, -2000, "Cafe", true), own(2, 11, -1500, "Cafe")},
       {}},
      {"money in has no tip", {feed(1, 10, 2000, "Cafe", true), own(2, 11, 2400, "Cafe")}, {}},
      {"the first line in reach takes the tip, not the nearest",
       {own(1, 8, -2300, "Cafe"), feed(2, 10, -2000, "Cafe", true), own(3, 10, -2200, "Cafe")},
       {{2, 1}}},
      {"the exact passes go first",
       {feed(1, 10, -2000, "Cafe", true), own(2, 10, -2400, "Cafe"), feed(3, 11, -2400, "Cafe")},
       {{3, 2}}},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(paired_ids(c.lines), c.want) << c.name;
}

}  // namespace
