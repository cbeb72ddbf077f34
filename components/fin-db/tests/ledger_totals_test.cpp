// Totals: one table of small ledgers per counting rule, each rendered through all three totals
// (per period, per category both ways, per day) for October 2026.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/splits.hpp"
#include "ledger_fixture.hpp"

namespace fin_db::testing {
namespace {

using fin_core::grain::Grain;
using fin_core::grain::PeriodKey;
using sides::Side;

// Feeds small ledgers through the period, category and daily totals and compares the outcome as
// one line of text. A Case holds Lines, which may hold Parts; run() has load() replace the stored
// ledger with them, then render() queries the totals and formats them for comparison with the
// wanted text. Since load() clears lines and accounts first, cases do not add up. The later tests
// call load() or add() directly where they need balances, settings or other ranges. Amounts are
// cents, with money out negative, while spending is printed as positive.
struct Part {
  std::string_view category;
  std::int64_t cents;
  std::optional<Side> side = {};
};

// Fields are filled in order, so a case writes them up to the last one it changes and leaves the
// rest at their defaults. {-100, "Food", {}, "", "2026-09-30"} passes empty parts and empty SQL
// only to reach the day.
struct Line {
  std::int64_t cents;
  std::string_view category = "Food";
  std::vector<Part> parts = {};
  std::string_view set = "";  // test SQL for the line's other columns, e.g. "refund=1"
  std::string_view day = "2026-10-05";
  std::string_view account = "personal";  // "personal", "business" or "closed"
};

// The wanted text must match what render() returns for this side, character for character; with a
// side given it has no days section.
struct Case {
  std::string_view name;
  std::vector<Line> lines;
  std::string_view want;
  std::optional<Side> side = {};
};

class TotalsTest : public LedgerTest {
 protected:
  // Parts are deleted before lines and lines before accounts, so no remaining row refers to one
  // already gone. Categories stay from case to case, so a total must not list a category merely
  // because it exists.
  void load(const std::vector<Line>& lines) {
    sql("DELETE FROM split; DELETE FROM txn; DELETE FROM account;");
    const std::int64_t personal = account("Personal");
    const std::int64_t business = account("Business");
    const std::int64_t closed = account("Closed");
    sql("UPDATE account SET side='business' WHERE name='Business'; UPDATE account SET closed=1 "
        "WHERE name='Closed';");
    for (const Line& l : lines) {
      const std::int64_t acct = l.account == "business" ? business
                                : l.account == "closed" ? closed
                                                        : personal;
      // The line has to exist before its other columns and its parts can be written, as both are
      // addressed by the id returned here.
      const std::int64_t id = add(acct, l.day, l.cents, l.category);
      if (!l.set.empty()) set(id, l.set);
      if (!l.parts.empty()) {
        std::vector<ledger::SidedSplit> parts;
        for (const Part& p : l.parts)
          parts.push_back({std::string(p.category), ledger::Money(p.cents), p.side});
        auto r = fin_db::splits::set_sided_splits(*db, id, parts);
        ASSERT_TRUE(r) << r.error().text();
      }
    }
  }

  // "in I out O net N nC | out Cat amount, ... | in Cat amount, ... | days DD:amount ..."; days
  // only when no side is given, as the daily figures take none.
  std::string render(std::optional<Side> side) {
    auto t = fin_db::lines::side_totals(*db, d("2026-10-01"), d("2026-10-31"), Grain::Month, side);
    if (!t) return t.error().text();
    // October alone must come back as exactly one period, also when nothing in it counts; front()
    // below relies on that.
    if (t->size() != 1) return fmt::format("{} periods", t->size());
    const auto& p = t->front();
    // A long range finds the parts its own way: its October is the same.
    auto year =
        fin_db::lines::side_totals(*db, d("2025-11-01"), d("2026-10-31"), Grain::Month, side);
    // November 2025 to October 2026 is twelve months, so October is the last entry. The whole
    // entry is compared, not just the sums printed below.
    if (!year) return year.error().text();
    if (year->size() != 12 || !(year->back() == p)) return "the year's October differs";
    std::string out = fmt::format("in {} out {} net {} n{}", p.income.cents(), p.spending.cents(),
                                  p.net.cents(), p.count);
    const auto october = PeriodKey::containing(Grain::Month, d("2026-10-01"));
    // False comes first, so money out is printed before money in, as the wanted texts have it.
    for (const bool money_in : {false, true}) {
      auto cats = fin_db::lines::side_category_totals(*db, october, money_in, side);
      if (!cats) return cats.error().text();
      out += money_in ? " | in " : " | out ";
      if (cats->empty()) out += "-";
      for (std::size_t i = 0; i < cats->size(); ++i) {
        out += fmt::format("{}{} {}", i ? ", " : "", (*cats)[i].first, (*cats)[i].second.cents());
      }
    }
    if (!side) {
      auto days = fin_db::lines::daily_spending(*db, d("2026-10-01"), d("2026-10-31"));
      if (!days) return days.error().text();
      out += " | days";
      if (days->empty()) out += " -";
      // substr(8) keeps the DD of a YYYY-MM-DD day: "2026-10-05" gives "05".
      for (const auto& [day, cents] : *days)
        out += fmt::format(" {}:{}", day.substr(8), cents.cents());
    }
    return out;
  }

  // A mismatch is recorded under the case's name and the loop goes on, so one run reports all the
  // cases that differ.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      load(c.lines);
      EXPECT_EQ(render(c.side), c.want);
    }
  }
};

constexpr std::string_view kNothing = "in 0 out 0 net 0 n0 | out - | in - | days -";

// A day is listed once a counted line falls on it, even with no spending: income alone gives
// "05:0", while a Transfer line gives no day. A zero line raises n but appears in neither category
// list. Equal amounts sort by byte, so "B" comes before "b".
TEST_F(TotalsTest, WholeLines) {
  run({
      {"an expense counts",
       {{-10000}},
       "in 0 out 10000 net -10000 n1 | out Food 10000 | in - | days 05:10000"},
      {"income counts",
       {{500000, "Salary"}},
       "in 500000 out 0 net 500000 n1 | out - | in Salary 500000 | days 05:0"},
      {"a Transfer line counts nowhere", {{-10000, "Transfer"}}, kNothing},
      {"only the exact name Transfer is left out",
       {{-100, "transfer"}},
       "in 0 out 100 net -100 n1 | out transfer 100 | in - | days 05:100"},
      {"a netted line counts nowhere", {{-10000, "Food", {}, "netted=1"}}, kNothing},
      {"a hidden line counts nowhere", {{-10000, "Food", {}, "hidden=1"}}, kNothing},
      {"an uncategorised line counts under Uncategorized",
       {{-2500, ""}},
       "in 0 out 2500 net -2500 n1 | out Uncategorized 2500 | in - | days 05:2500"},
      {"two equal lines are two",
       {{-500}, {-500}},
       "in 0 out 1000 net -1000 n2 | out Food 1000 | in - | days 05:1000"},
      {"a zero line is counted but neither in nor out",
       {{0}},
       "in 0 out 0 net 0 n1 | out - | in - | days 05:0"},
      {"categories by amount, ties in byte order",
       {{-300, "b"}, {-300, "B"}, {-500, "a"}},
       "in 0 out 1100 net -1100 n3 | out a 500, B 300, b 300 | in - | days 05:1100"},
      {"days outside the month do not count",
       {{-100, "Food", {}, "", "2026-09-30"}, {-200, "Food", {}, "", "2026-11-01"}},
       kNothing},
  });
}

// Amounts no statement could hold (stored before imports were limited) never make a total fail:
// sums are held at 2^63 - 1 either way.
TEST_F(TotalsTest, HugeAmountsAreHeldNotFailed) {
  // Two of these make 10^19, above 2^63 - 1, yet one alone fits. Net is taken from the sums
  // already held: 9223372036854775807 - 100 gives the 9223372036854775707 below. In the case with
  // parts only the overall sum is held; Rent is still exact at 2.5 + 5 = 7.5 times 10^18.
  constexpr std::int64_t kHuge = 5'000'000'000'000'000'000;
  run({
      {"two huge lines in",
       {{kHuge}, {kHuge}, {-100}},
       "in 9223372036854775807 out 100 net 9223372036854775707 n3 | out Food 100 | in Food "
       "9223372036854775807 | days 05:100"},
      {"two huge lines out",
       {{-kHuge}, {-kHuge}, {100}},
       "in 100 out 9223372036854775807 net -9223372036854775707 n3 | out Food 9223372036854775807 "
       "| in Food 100 | "
       "days 05:9223372036854775807"},
      {"huge parts",
       {{-kHuge, "Food", {{"Rent", -kHuge / 2}, {"Fun", -kHuge / 2}}}, {-kHuge, "Rent"}},
       "in 0 out 9223372036854775807 net -9223372036854775807 n2 | out Rent 7500000000000000000, "
       "Fun "
       "2500000000000000000 | in - | days 05:9223372036854775807"},
  });
  // Balances are held in the same way when an opening amount at the limit meets more money in. The
  // update reaches all three accounts, but the closed one is missing from the expected list
  // because accounts() leaves it out.
  load({{kHuge}, {kHuge}, {kHuge, "Food", {}, "", "2026-10-05", "business"}});
  sql("UPDATE account SET opening_cents = 9223372036854775807");
  auto accounts = fin_db::accounts::accounts(*db);
  ASSERT_TRUE(accounts) << accounts.error().text();
  std::string balances;
  for (const auto& a : *accounts)
    balances += a.name + " " + std::to_string(a.balance.cents()) + "; ";
  EXPECT_EQ(balances, "Personal 9223372036854775807; Business 9223372036854775807; ");
}

// The flag matters only for money in, which then lowers spending and does not raise income. In the
// second case 1000 - 3000 + 500 gives out -1500, and net is 0 - (-1500) = 1500. Each day keeps its
// own share, so a refund on a later day makes that day negative.
TEST_F(TotalsTest, Refunds) {
  run({
      {"a refund lowers spending",
       {{-10000}, {3000, "Food", {}, "refund=1"}},
       "in 0 out 7000 net -7000 n2 | out Food 7000 | in - | days 05:7000"},
      {"refunds above spending make a negative category, listed last",
       {{-1000}, {3000, "Food", {}, "refund=1"}, {-500, "Fun"}},
       "in 0 out -1500 net 1500 n3 | out Fun 500, Food -2000 | in - | days 05:-1500"},
      {"money out marked as refund stays money out",
       {{-2000, "Food", {}, "refund=1"}},
       "in 0 out 2000 net -2000 n1 | out Food 2000 | in - | days 05:2000"},
      {"a refund lowers the spending of its own day",
       {{-10000}, {3000, "Food", {}, "refund=1", "2026-10-06"}},
       "in 0 out 7000 net -7000 n2 | out Food 7000 | in - | days 05:10000 06:-3000"},
      {"money in without the flag is income, even in a spending category",
       {{-10000}, {3000}},
       "in 3000 out 10000 net -7000 n2 | out Food 10000 | in Food 3000 | days 05:10000"},
  });
}

// Parts take the place of their line in the sums, but n still counts the line once. In the first
// case the period shows in 2000 and out 12000, while the categories put both parts under money
// out, where 12000 - 2000 gives the line's 10000. In the refund case Fun -1000 precedes Food -2000
// because the larger amount comes first.
TEST_F(TotalsTest, Splits) {
  run({
      {"parts of mixed sign: per period and per day by their own sign, per category by the line's",
       {{-10000, "Food", {{"Food", -12000}, {"Fun", 2000}}}},
       "in 2000 out 12000 net -10000 n1 | out Food 12000, Fun -2000 | in - | days 05:12000"},
      {"a Transfer part is left out, the other parts count",
       {{-10000, "Food", {{"Food", -6000}, {"Transfer", -4000}}}},
       "in 0 out 6000 net -6000 n1 | out Food 6000 | in - | days 05:6000"},
      {"parts count although their line is filed under Transfer",
       {{-10000, "Transfer", {{"Food", -6000}, {"Fun", -4000}}}},
       "in 0 out 10000 net -10000 n1 | out Food 6000, Fun 4000 | in - | days 05:10000"},
      {"two equal parts are both counted",
       {{-10000, "Food", {{"Food", -5000}, {"Food", -5000}}}},
       "in 0 out 10000 net -10000 n1 | out Food 10000 | in - | days 05:10000"},
      {"parts of netted and hidden lines count nowhere",
       {{-10000, "Food", {{"Food", -10000}}, "netted=1"},
        {-10000, "Food", {{"Food", -10000}}, "hidden=1"}},
       kNothing},
      {"parts of a refund are money out",
       {{3000, "Food", {{"Food", 2000}, {"Fun", 1000}}, "refund=1"}},
       "in 0 out -3000 net 3000 n1 | out Fun -1000, Food -2000 | in - | days 05:-3000"},
      {"income split in two",
       {{10000, "Salary", {{"Salary", 8000}, {"Bonus", 2000}}}},
       "in 10000 out 0 net 10000 n1 | out - | in Salary 8000, Bonus 2000 | days 05:0"},
  });
}

// A part's own side wins over the account's, and so does a line's own side; without either, the
// account decides. Personal is 1000 + 8000 + 10000 + 12000 = 31000, business 2000 + 4000 + 6000 +
// 20000 = 32000. Both show n4 though there are six lines, because the two split lines have a part
// on each side and count once in both.
TEST_F(TotalsTest, Sides) {
  // Personal and business lines of both kinds of account, with sides of their own or not.
  const std::vector<Line> ledger = {
      {-1000, "Food"},
      {-2000, "Office", {}, "", "2026-10-05", "business"},
      {-4000, "Supplies", {}, "side='business'"},
      {-8000, "Food", {}, "side='personal'", "2026-10-05", "business"},
      {-16000, "Food", {{"Food", -10000}, {"Office", -6000, Side::Business}}},
      {-32000,
       "Food",
       {{"Food", -12000, Side::Personal}, {"Office", -20000}},
       "",
       "2026-10-05",
       "business"},
  };
  const std::string_view both =
      "in 0 out 63000 net -63000 n6 | out Food 31000, Office 28000, Supplies 4000 | in - | days "
      "05:63000";
  struct SideCase {
    std::string_view business_enabled;
    std::optional<Side> side;
    std::string_view want;
  };
  // The caller passes a side only while the business side is on; the store reads no setting.
  const SideCase cases[] = {
      {"0", std::nullopt, both},
      {"1", std::nullopt, both},
      {"0", Side::Personal, "in 0 out 31000 net -31000 n4 | out Food 31000 | in -"},
      {"1", Side::Personal, "in 0 out 31000 net -31000 n4 | out Food 31000 | in -"},
      {"1", Side::Business,
       "in 0 out 32000 net -32000 n4 | out Office 28000, Supplies 4000 | in -"},
  };
  // Loaded once for all cases, as the loop changes only the setting and otherwise reads.
  load(ledger);
  for (const SideCase& c : cases) {
    SCOPED_TRACE(fmt::format("business_enabled {} side {}", c.business_enabled,
                             c.side ? c.side->text() : "none"));
    ASSERT_TRUE(db->set_setting("business_enabled", c.business_enabled));
    EXPECT_EQ(render(c.side), c.want);
  }
}

// Guards against a filter too many: each of these columns may mark a line, but its 700 must still
// count in full. That includes a closed account, which the account list leaves out.
TEST_F(TotalsTest, NothingElseIsLeftOut) {
  const std::string_view counted = "in 0 out 700 net -700 n1 | out Food 700 | in - | days 05:700";
  run({
      {"pending", {{-700, "Food", {}, "pending=1"}}, counted},
      {"private", {{-700, "Food", {}, "private=1"}}, counted},
      {"entered by hand", {{-700, "Food", {}, "dedupe_key='manual|1|0'"}}, counted},
      {"from the bank feed", {{-700, "Food", {}, "external_id='ext-1'"}}, counted},
      {"on a closed account", {{-700, "Food", {}, "", "2026-10-05", "closed"}}, counted},
  });
}

// Each amount is twice the one before, so a sum tells which lines went into it: 300 can only be
// 100 + 200, and 2400 only 800 + 1600.
TEST_F(TotalsTest, PeriodsOfTheRange) {
  const std::int64_t a = account();
  add(a, "2026-10-01", -100);
  add(a, "2026-10-31", -200);
  add(a, "2026-11-01", -400);
  add(a, "2026-12-31", -800);
  add(a, "2027-01-01", -1600);
  const auto periods = [&](std::string_view first, std::string_view last, Grain grain) {
    auto t = fin_db::lines::totals(*db, d(first), d(last), grain);
    if (!t) return t.error().text();
    std::string out;
    for (const auto& p : *t)
      out +=
          fmt::format("{}{}:{}/{}", out.empty() ? "" : " ", p.period, p.spending.cents(), p.count);
    return out;
  };
  // The range widens to whole periods.
  EXPECT_EQ(periods("2026-10-15", "2026-10-20", Grain::Month), "2026-10:300/2");
  EXPECT_EQ(periods("2026-10-15", "2027-01-20", Grain::Month),
            "2026-10:300/2 2026-11:400/1 2026-12:800/1 2027-01:1600/1");
  // Periods without lines come with zeros.
  EXPECT_EQ(periods("2025-01-01", "2025-03-31", Grain::Quarter), "2025-Q1:0/0");
  EXPECT_EQ(periods("2024-06-01", "2025-12-31", Grain::Year), "2024:0/0 2025:0/0");
  // The last days of 2026 and 2027-01-01 share an ISO week of 2026.
  EXPECT_EQ(periods("2026-12-31", "2027-01-01", Grain::Week), "2026-W53:2400/2");
  // The same two days as above, now by calendar year: 2026 widens to all four of its lines, 100 +
  // 200 + 400 + 800 = 1500, and 2027 has the last one.
  EXPECT_EQ(periods("2026-12-31", "2027-01-01", Grain::Year), "2026:1500/4 2027:1600/1");

  // The day only picks the period. No line falls on 9 October, yet its month gives 300; below, the
  // week of 1 January also takes in the 800 of 31 December.
  auto month = fin_db::lines::category_totals(
      *db, PeriodKey::containing(Grain::Month, d("2026-10-09")), false);
  ASSERT_TRUE(month);
  EXPECT_EQ(
      *month,
      (std::vector<std::pair<std::string, ledger::Money>>{{"Uncategorized", ledger::Money(300)}}));
  auto week = fin_db::lines::category_totals(
      *db, PeriodKey::containing(Grain::Week, d("2027-01-01")), false);
  ASSERT_TRUE(week);
  EXPECT_EQ(
      *week,
      (std::vector<std::pair<std::string, ledger::Money>>{{"Uncategorized", ledger::Money(2400)}}));
}

// Needs no store, hence TEST and not TEST_F. An ISO week belongs to the year of its Thursday, so
// the week key can name another year than the other three: 2024-12-30 is a Monday whose Thursday
// is 2025-01-02, giving 2025-W01 beside 2024-12. add() stores these keys with each line, so the
// period totals above build on them.
TEST(PeriodKeys, OfADay) {
  const std::pair<std::string_view, ledger::PeriodKeys> cases[] = {
      {"2026-10-05", {"2026-W41", "2026-10", "2026-Q4", "2026"}},
      {"2027-01-01", {"2026-W53", "2027-01", "2027-Q1", "2027"}},
      {"2024-12-30", {"2025-W01", "2024-12", "2024-Q4", "2024"}},
  };
  for (const auto& [day, keys] : cases) {
    SCOPED_TRACE(day);
    EXPECT_EQ(ledger::PeriodKeys::of(d(day)), keys);
  }
}

}  // namespace
}  // namespace fin_db::testing
