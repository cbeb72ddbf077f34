// Refund marking: the cases of a ledger that matter, and the indexed run against the rule itself
// (every money-in line against every line) on random small ledgers.
#include "fin_ledger/refunds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "fin_core/text.hpp"
#include "fin_ledger/dupes.hpp"

namespace {

using namespace fin_ledger::refunds;
using fin_core::day::make_day;

// Dereferences make_day's result unchecked, so only dates that exist may be passed.
Day day(int y, unsigned m, unsigned d) {
  return *make_day(y, m, d);
}

// A small ledger with the store's facts about it.
struct Ledger {
  // Owns its texts; the lines handed to the code under test refer to them.
  struct Row {
    std::int64_t id;
    std::int64_t account;
    Day day;
    std::int64_t cents;
    std::string payee;
    std::optional<std::string> category;
  };
  std::vector<Row> rows;
  // Ids known before the run: lines already paired as reversals, lines already flagged as refunds,
  // and lines whose side was set by a mark rather than by hand.
  IdSet netted, refunds, marked;
  // A line without an entry has no side, which is different from having "personal".
  std::unordered_map<std::int64_t, std::string> sides;
  // Closed months, each given by its first day.
  std::set<Day> closed;
  std::vector<std::string> rule_income;

  // Ids count up from 1, so the row of an id sits at index id - 1 until the rows are shuffled.
  std::int64_t add(std::int64_t account, Day d, std::int64_t cents, std::string payee,
                   std::optional<std::string> category = std::nullopt) {
    const auto id = static_cast<std::int64_t>(rows.size()) + 1;
    rows.push_back({id, account, d, cents, std::move(payee), std::move(category)});
    return id;
  }

  // Sorts pointers, leaving the rows as they are. The order by day, then id decides which money-in
  // line claims a purchase first. The category views point into rows, so the ledger must stay
  // unchanged while the lines are in use.
  std::vector<Line> lines() const {
    std::vector<const Row*> order;
    for (const auto& r : rows) order.push_back(&r);
    std::sort(order.begin(), order.end(), [](const Row* a, const Row* b) {
      return a->day != b->day ? a->day < b->day : a->id < b->id;
    });
    std::vector<Line> out;
    for (const Row* r : order) {
      std::optional<std::string_view> category;
      if (r->category) category = *r->category;
      out.push_back({r->id, r->account, r->day, r->cents, r->payee, category});
    }
    return out;
  }
};

struct Outcome {
  // Pairs laid end to end: the id of the money in, then that of the payment it reverses.
  std::vector<std::int64_t> netted;
  RefundMarks marks;
  bool operator==(const Outcome&) const = default;
};

// Reversals run before refunds on the same Run, so a line netted in the first step is no longer
// open to the second. The lines and income names are locals declared before run and so outlive it.
Outcome indexed(const Ledger& l) {
  const auto lines = l.lines();
  const auto income = income_categories(l.rule_income);
  Run run(lines, income, l.netted);
  Outcome out;
  out.netted = run.net_reversals();
  out.marks = run.mark_refunds({l.refunds, l.sides, l.marked, l.closed});
  return out;
}

// The rule as written: each money-in line looks at every line of the ledger.
Outcome literal(const Ledger& l) {
  const auto lines = l.lines();
  const auto income = income_categories(l.rule_income);
  // Keeps money in from counting as a refund. "Transfer" must match exactly, while income names
  // match in any ASCII case, so "sALARY" is caught as well.
  const auto excluded = [&](const Line& x) {
    if (!x.category) return false;
    if (*x.category == "Transfer") return true;
    return std::any_of(income.begin(), income.end(), [&](const std::string& name) {
      return fin_core::text::iequals_ascii(name, *x.category);
    });
  };
  const auto blank = [](std::string_view p) { return fin_core::text::trim_view(p).empty(); };
  // Among candidates the latest day wins, then the highest id. A null best loses to any line,
  // which lets the first candidate in.
  const auto later = [](const Line& a, const Line* b) {
    return !b || a.day > b->day || (a.day == b->day && a.id > b->id);
  };
  // Both ends count: January 10 is exactly 120 days before May 10. Within one day the ids play no
  // part, so a payment listed after its reversal still qualifies.
  const auto within = [](const Line& earlier, const Line& x) {
    return earlier.day <= x.day && earlier.day >= x.day - std::chrono::days(120);
  };
  // A copy, so that the pairs found here are added without touching the ledger.
  IdSet netted = l.netted;
  Outcome out;
  // First pass: exact reversals. Payments are ruled out by the Transfer category alone, not by an
  // income one.
  for (const Line& in : lines) {
    if (in.cents < 1 || netted.contains(in.id) || excluded(in)) continue;
    const Line* best = nullptr;
    for (const Line& p : lines)
      if (p.account == in.account && p.cents == -in.cents && !netted.contains(p.id) &&
          p.category != std::string_view("Transfer") && within(p, in) && !blank(p.payee) &&
          fin_ledger::dupes::same_payee(p.payee, in.payee) && later(p, best))
        best = &p;
    if (!best) continue;
    // Both ids go in at once, so neither line can serve in another pair or in the refund pass.
    netted.insert(in.id);
    netted.insert(best->id);
    out.netted.push_back(in.id);
    out.netted.push_back(best->id);
  }
  // What is left of a purchase after its refunds; a purchase without an entry still has its full
  // amount.
  std::map<std::int64_t, std::int64_t> left;
  const auto left_of = [&](const Line& p) { return left.contains(p.id) ? left[p.id] : -p.cents; };
  const auto side_of = [&](std::int64_t id) -> std::optional<std::string> {
    return l.sides.contains(id) ? std::optional(l.sides.at(id)) : std::nullopt;
  };
  // Second pass, begun only when all reversals are netted. Otherwise a small early refund could
  // use up part of a payment that a later line reverses in full.
  for (const Line& c : lines) {
    if (c.cents <= 0 || netted.contains(c.id) || excluded(c)) continue;
    const Line* best = nullptr;
    for (const Line& p : lines)
      if (p.account == c.account && p.cents < 0 && !netted.contains(p.id) &&
          p.category != std::string_view("Transfer") && within(p, c) && !blank(p.payee) &&
          fin_ledger::dupes::same_payee(p.payee, c.payee) && left_of(p) >= c.cents &&
          later(p, best))
        best = &p;
    if (!best) continue;
    // Taken off even when the line was flagged as a refund before, so that later refunds see the
    // true remainder.
    left[best->id] = left_of(*best) - c.cents;
    const bool closed = l.closed.contains(
        *make_day(fin_core::day::year_of(c.day), fin_core::day::month_of(c.day), 1));
    // A side counts as set by hand when the line has one and no mark is recorded for it.
    const bool by_hand = l.sides.contains(c.id) && !l.marked.contains(c.id);
    Change change{c.id, false, std::nullopt, std::nullopt};
    // A purchase without a side differs from a refund with one, so the change may also clear the
    // side; side_changes tells that from no change.
    if (!closed && !by_hand && side_of(best->id) != side_of(c.id)) {
      change.side_changes = true;
      change.side = side_of(best->id);
    }
    // A line flagged earlier is not reported again and gets no category, but its side may still
    // follow the purchase.
    if (!l.refunds.contains(c.id)) {
      out.marks.refunds.push_back(c.id);
      if (!c.category && !closed && best->category) change.category = std::string(*best->category);
    }
    if (change.side_changes || change.category) out.marks.changes.push_back(change);
  }
  return out;
}

// Each block has its own ledger and tests one edge of the pairing: the last day in reach, the
// first day out of reach, two equal payments, and a payment with a higher id on the same day.
TEST(MarkRefunds, Reversals) {
  {
    Ledger l;  // a payment and its reversal within 120 days
    const auto pay = l.add(1, day(2026, 1, 10), -2'500, "ACME STORE");
    const auto back = l.add(1, day(2026, 5, 10), 2'500, "Acme Store #12");
    EXPECT_EQ(indexed(l), (Outcome{{back, pay}, {}}));
  }
  {
    Ledger l;  // 121 days later: neither netted nor a refund
    l.add(1, day(2026, 1, 10), -2'500, "ACME STORE");
    l.add(1, day(2026, 5, 11), 2'500, "ACME STORE");
    EXPECT_EQ(indexed(l), Outcome{});
  }
  {
    Ledger l;  // two payments: the later one nets
    l.add(1, day(2026, 1, 10), -2'500, "ACME");
    const auto second = l.add(1, day(2026, 1, 12), -2'500, "ACME");
    const auto back = l.add(1, day(2026, 1, 20), 2'500, "ACME");
    EXPECT_EQ(indexed(l).netted, (std::vector<std::int64_t>{back, second}));
  }
  {
    Ledger l;  // a later line of the same day counts as before it
    const auto back = l.add(1, day(2026, 1, 10), 2'500, "ACME");
    const auto pay = l.add(1, day(2026, 1, 10), -2'500, "ACME");
    EXPECT_EQ(indexed(l).netted, (std::vector<std::int64_t>{back, pay}));
  }
}

TEST(MarkRefunds, PartialRefunds) {
  Ledger l;
  l.add(1, day(2026, 3, 1), -5'000, "SHOE SHOP", "Clothes");
  const auto first = l.add(1, day(2026, 3, 5), 2'000, "Shoe Shop");
  l.add(1, day(2026, 3, 9), 4'000, "SHOE SHOP");  // 30.00 left: not covered
  // 5,000 less the first 2,000 leaves 3,000, which can't cover 4,000. Neither line has a side, so
  // the one change carries just the category.
  EXPECT_EQ(indexed(l), (Outcome{{}, {{{first, false, std::nullopt, "Clothes"}}, {first}}}));
}

// The purchase would cover each of these lines by amount, account and payee, so only the category
// can rule them out. "Bonus" comes from the ledger's rules, while the salary and social security
// names count as income without being listed there.
TEST(MarkRefunds, NeverFromIncomeOrTransfers) {
  Ledger l;
  l.rule_income = {"Bonus"};
  l.add(1, day(2026, 3, 1), -5'000, "ACME");
  l.add(1, day(2026, 3, 2), 5'000, "ACME", "sALARY");
  l.add(1, day(2026, 3, 3), 1'000, "ACME", "Transfer");
  l.add(1, day(2026, 3, 4), 1'000, "ACME", "BONUS");
  l.add(1, day(2026, 3, 5), 1'000, "ACME", "social security");
  EXPECT_EQ(indexed(l), Outcome{});
}

// Each payment fails on one point: account, blank payee, or Transfer. The last line shows that two
// blank payees don't match each other.
TEST(MarkRefunds, OtherAccountsTransfersAndBlankPayeesGiveNothing) {
  Ledger l;
  l.add(2, day(2026, 3, 1), -5'000, "ACME");
  l.add(1, day(2026, 3, 1), -5'000, "  ");
  l.add(1, day(2026, 3, 1), -5'000, "ACME", "Transfer");
  l.add(1, day(2026, 3, 2), 1'000, "ACME");
  l.add(1, day(2026, 3, 2), 1'000, " ");
  EXPECT_EQ(indexed(l), Outcome{});
}

// The five refunds add up to 5,000 of the 9,000, so the amount never decides a case here.
TEST(MarkRefunds, SidesAndClosedMonths) {
  Ledger l;
  const auto buy = l.add(1, day(2026, 3, 1), -9'000, "ACME", "Tools");
  const auto follows = l.add(1, day(2026, 3, 2), 1'000, "ACME");
  const auto by_hand = l.add(1, day(2026, 3, 3), 1'000, "ACME");
  const auto cleared = l.add(1, day(2026, 4, 4), 1'000, "ACME");
  const auto closed = l.add(1, day(2026, 5, 5), 1'000, "ACME");
  const auto known = l.add(1, day(2026, 4, 6), 1'000, "ACME");
  l.sides = {{buy, "business"}, {by_hand, "personal"}, {cleared, "personal"}};
  l.marked = {cleared};
  l.refunds = {known};
  l.closed = {day(2026, 5, 1)};
  // "follows" takes the purchase's side; "cleared" had a side a mark set and takes it too;
  // "by_hand" keeps its own; "closed" lies in a closed month and keeps side and category.
  const Outcome got = indexed(l);
  // Changes come in day order. The closed line has none, though it is still among the new refunds
  // below.
  const std::vector<Change> want = {
      {follows, true, "business", "Tools"},
      {by_hand, false, std::nullopt, "Tools"},
      {cleared, true, "business", "Tools"},
      {known, true, "business", std::nullopt},  // flagged before: its side only
  };
  EXPECT_EQ(got.marks.changes, want);
  EXPECT_EQ(got.marks.refunds, (std::vector<std::int64_t>{follows, by_hand, cleared, closed}));

  l.sides.erase(buy);  // a purchase without a side clears the refund's marked side
  // With no side on either line, "follows" still changes its category and "by_hand" its own, which
  // keeps "cleared" at index 2.
  EXPECT_EQ(indexed(l).marks.changes.at(2), (Change{cleared, true, std::nullopt, "Tools"}));
}

TEST(MarkRefunds, SecondRunMarksNothing) {
  Ledger l;
  l.add(1, day(2026, 1, 10), -2'500, "ACME");
  l.add(1, day(2026, 1, 11), 2'500, "ACME");
  l.add(1, day(2026, 2, 1), -9'000, "SHOP", "Tools");
  l.add(1, day(2026, 2, 2), 1'000, "SHOP");
  const Outcome first = indexed(l);
  // Two netted ids and one refund. Without this check the second run could be empty simply because
  // the first found nothing.
  ASSERT_EQ(first.netted.size() + first.marks.refunds.size(), 3u);
  for (auto id : first.netted) l.netted.insert(id);
  for (auto id : first.marks.refunds) l.refunds.insert(id);
  // Stores the categories as a caller would. Finding the row by id - 1 works because this ledger
  // is never shuffled.
  for (const auto& c : first.marks.changes)
    if (c.category) l.rows[static_cast<std::size_t>(c.id - 1)].category = c.category;
  const Outcome second = indexed(l);
  EXPECT_TRUE(second.netted.empty());
  EXPECT_TRUE(second.marks.refunds.empty());
  EXPECT_TRUE(second.marks.changes.empty());
}

TEST(MarkRefunds, SameMarksAsComparingEveryPair) {
  // Near misses on purpose: shared first words, swapped words, numbers that differ, short
  // prefixes, blanks and non-ASCII text. These are the payees where an index could lose a pair
  // that a full comparison finds.
  const std::vector<std::string> payees = {"ACME",
                                           "Acme Store",
                                           "ACME STORE 0042",
                                           "ZELLE TO JOHN",
                                           "ZELLE FROM JOHN",
                                           "zelle john",
                                           "",
                                           "  ",
                                           "CHECK 12",
                                           "CHECK 13",
                                           "ab shop",
                                           "abc",
                                           "abstract art",
                                           "ACH",
                                           "POS PURCHASE",
                                           "Shell Oil",
                                           "OIL SHELL",
                                           "日本 store",
                                           "日 market",
                                           "Walmart"};
  // The repeated empty entry leaves three lines in eight uncategorized, so refunds often have a
  // category to take over.
  const std::vector<std::optional<std::string>> categories = {
      std::nullopt, std::nullopt, std::nullopt, "Food", "Transfer", "salary", "Bonus", "Income"};
  // With only four amounts, exact reversals and purchases refunded in several parts both come up
  // often.
  const std::int64_t amounts[] = {500, 1'000, 2'500, 4'000};
  // A fixed seed repeats the same ledgers on one toolchain; the distribution and the shuffle may
  // draw differently under another standard library.
  std::mt19937 random(7);
  // Returns 0 to n - 1. n must be at least 1, since n - 1 wraps around at zero.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // `ins` lines of every `of` bring money in, over `span` days: sparse money in leaves most
  // money out beyond the reach of any of it.
  const auto check = [&](int rounds, std::size_t ins, std::size_t of, std::size_t span) {
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(round);
      Ledger l;
      l.rule_income = {"Bonus"};
      const std::size_t count = 20 + pick(60);
      for (std::size_t i = 0; i < count; ++i) {
        // With 2 of every 5, draws 0 to 2 spend money and draws 3 and 4 bring it in.
        const std::int64_t sign = pick(of) < of - ins ? -1 : 1;
        l.add(static_cast<std::int64_t>(1 + pick(2)),
              day(2026, 1, 1) + std::chrono::days(pick(span)), sign * amounts[pick(4)],
              payees[pick(payees.size())], categories[pick(categories.size())]);
      }
      // Ids stay with their rows, so from here on the index no longer follows from the id.
      std::shuffle(l.rows.begin(), l.rows.end(), random);  // ids out of day order
      for (const auto& r : l.rows) {
        if (pick(10) == 0) l.netted.insert(r.id);
        if (pick(8) == 0) l.refunds.insert(r.id);
        if (pick(3) == 0) l.sides[r.id] = pick(2) ? "personal" : "business";
        if (pick(2) == 0) l.marked.insert(r.id);
      }
      for (unsigned m = 1; m <= 10; ++m)
        if (pick(4) == 0) l.closed.insert(day(2026, m, 1));
      // A mismatch leaves only this lambda, so the next check call still runs; the traced round
      // tells which ledger failed.
      ASSERT_EQ(indexed(l), literal(l));
    }
  };
  // The dense run packs lines into 300 days, where many compete for the same purchase. The sparse
  // one spreads them over 1,200 days, ten times the 120-day reach.
  check(400, 2, 5, 300);
  check(200, 1, 20, 1200);
}

}  // namespace
