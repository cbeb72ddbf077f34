// Near duplicates of a statement batch: which rows repeat lines already in the books.
#include "fin_ledger/near_dupes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fin_ledger::near_dupes::Line;
using fin_ledger::near_dupes::near_duplicates;
using fin_ledger::near_dupes::Row;
using fin_ledger::near_dupes::Span;

// make_day's result is dereferenced unchecked, so d has to be a real day of March, 1 to 31. With
// every date in one month, the distance between a row and a line is a plain subtraction of their
// day numbers.
fin_core::day::Day march(unsigned d) {
  return *fin_core::day::make_day(2026, 3, d);
}

// The payee arrives as a view. Hand in a literal, since the case table lives on after any
// temporary string built in its initializer is gone.
Row row(unsigned d, std::int64_t cents, std::string_view payee, std::int64_t account = 1,
        bool settled = false) {
  return {account, march(d), cents, payee, settled};
}

Line line(std::int64_t id, unsigned d, std::int64_t cents, std::string payee,
          std::int64_t account = 1) {
  return {id, account, march(d), cents, std::move(payee)};
}

Span span(unsigned first, unsigned last, std::int64_t account = 1) {
  return {account, march(first), march(last)};
}

using Found = std::vector<std::optional<std::int64_t>>;
// Expected answer for a row that no line answers; any other entry is the id of the line that does.
constexpr std::nullopt_t kNew = std::nullopt;

TEST(NearDupes, Cases) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<Line> lines;  // day, then id order
    std::vector<Span> spans;
    // One answer per row, in the rows' order, even where a later row gets its line first.
    Found want;
  };
  const std::vector<Case> cases = {
      {"same day, cents and payee", {row(10, -500, "Cafe")}, {line(7, 10, -500, "Cafe")}, {}, {7}},
      {"the payee compares as the rules compare it",
       {row(10, -500, "CAFE")},
       {line(7, 10, -500, "cafe")},
       {},
       {7}},
      {"another payee is a new line",
       {row(10, -500, "Cafe")},
       {line(7, 10, -500, "Hardware")},
       {},
       {kNew}},
      {"other cents are a new line",
       {row(10, -500, "Cafe")},
       {line(7, 10, -501, "Cafe")},
       {},
       {kNew}},
      {"another account's line never answers",
       {row(10, -500, "Cafe", 1)},
       {line(7, 10, -500, "Cafe", 2)},
       {span(1, 31, 1), span(1, 31, 2)},
       {kNew}},
      {"a day off without a span or the batch's days is a new line",
       {row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe")},
       {},
       {kNew}},
      {"a span holding both days vouches up to 2 days off",
       {row(10, -500, "Cafe")},
       {line(7, 8, -500, "Cafe")},
       {span(1, 15)},
       {7}},
      {"3 days off never pairs",
       {row(10, -500, "Cafe")},
       {line(7, 7, -500, "Cafe")},
       {span(1, 15)},
       {kNew}},
      {"a span must hold the row's day as well",
       {row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe")},
       {span(1, 9)},
       {kNew}},
      {"another account's span vouches for nothing",
       {row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe")},
       {span(1, 15, 2)},
       {kNew}},
      {"the batch's own days vouch for a line inside them",
       {row(8, -100, "Rent"), row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe")},
       {},
       {kNew, 7}},
      {"settled rows count for the batch's days but take no line",
       {row(8, -500, "Cafe", 1, true), row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe")},
       {},
       {kNew, 7}},
      {"a line answers for one row",
       {row(10, -500, "Cafe"), row(10, -500, "Cafe")},
       {line(7, 10, -500, "Cafe")},
       {},
       {7, kNew}},
      {"the same day goes first, whatever the rows' order",
       {row(11, -500, "Cafe"), row(10, -500, "Cafe")},
       {line(7, 10, -500, "Cafe")},
       {span(1, 15)},
       {kNew, 7}},
      {"the nearest day wins",
       {row(10, -500, "Cafe")},
       {line(7, 8, -500, "Cafe"), line(8, 11, -500, "Cafe")},
       {span(1, 15)},
       {8}},
      {"the earlier line wins among equals",
       {row(10, -500, "Cafe"), row(10, -500, "Cafe")},
       {line(7, 9, -500, "Cafe"), line(8, 11, -500, "Cafe")},
       {span(1, 15)},
       {7, 8}},
      {"no lines", {row(10, -500, "Cafe")}, {}, {span(1, 15)}, {kNew}},
  };
  for (const auto& c : cases) {
    // All cases share this assertion, so the name is what tells which one failed.
    EXPECT_EQ(near_duplicates(c.rows, c.lines, c.spans), c.want) << c.name;
  }
}

}  // namespace
