// Hand-entered lines: their keys, finding one for an arriving payment, and taking it over.
#include <gtest/gtest.h>

#include <regex>

#include "fin_db/manual.hpp"
#include "lines_fixture.hpp"
#include "manual_lines.hpp"

namespace fin_db::testing {
namespace {

// Adds nothing to LinesTest but a suite name of its own. The tests build rows with row(), write
// lines with put() and read single columns back with cell().
class ManualTest : public LinesTest {};

TEST_F(ManualTest, EachLineGetsAFreshKey) {
  const auto a = account();
  // The day is chosen for its keys: 2027-01-01 is a Friday in the last ISO week of 2026, so the
  // week key says 2026-W53 while month, quarter and year say 2027.
  auto r = row(a, "2027-01-01", -4200, "LUNCH", "with Sam");
  r.category = "Meals";
  r.stream = "side job";
  const auto first = fin_db::manual::add_manual_txn(*db, r);
  // The same row once more. It is stored as a second line instead of being taken for a duplicate,
  // because it gets a different key.
  const auto second = fin_db::manual::add_manual_txn(*db, r);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(q("SELECT day, week_key, month_key, quarter_key, year_key, cents, payee, memo, stream "
              "FROM txn WHERE id = " +
              std::to_string(*first)),
            "2027-01-01|2026-W53|2027-01|2027-Q1|2027|-4200|LUNCH|with Sam|side job");
  EXPECT_EQ(q("SELECT kind FROM category WHERE name = 'Meals'"), "expense");
  const std::string k1 = cell(*first, "dedupe_key");
  const std::string k2 = cell(*second, "dedupe_key");
  EXPECT_NE(k1, k2);
  EXPECT_TRUE(std::regex_match(k1, std::regex("manual\\|[0-9]+\\|[0-9]+"))) << k1;

  EXPECT_EQ(fin_db::manual::manual_ids(*db).value(), (std::vector<std::int64_t>{*first, *second}));
  // The key alone marks a line as hand-entered: with the key replaced the line leaves the list,
  // though nothing else about it changed.
  sql(("UPDATE txn SET dedupe_key = 'taken' WHERE id = " + std::to_string(*first)).c_str());
  EXPECT_EQ(fin_db::manual::manual_ids(*db).value(), (std::vector<std::int64_t>{*second}));
}

TEST(ManualKey, SameInstantStillDiffersAndTheEpochFloors) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const std::string k1 = manual::new_key(at);
  const std::string k2 = manual::new_key(at);
  EXPECT_NE(k1, k2);
  // The middle part is the instant in nanoseconds: 1,700,000,000 seconds become 19 digits, and
  // with "manual|" and the closing bar that makes 27 characters. What differs between the two keys
  // comes after them.
  EXPECT_EQ(k1.substr(0, 27), "manual|1700000000000000000|");
  // An instant before 1970 would give a negative count; it is held at 0, so the key keeps to
  // digits between its bars.
  const auto before = std::chrono::system_clock::time_point(-std::chrono::hours(1));
  EXPECT_EQ(manual::new_key(before).substr(0, 9), "manual|0|");
}

// Each case on an account of its own: the hand-entered lines (day, cents) in insertion order, and
// which of them find_manual answers for -4200 on 2026-03-10 (-1 for none).
TEST_F(ManualTest, FindsTheNearestThenTheLowestId) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string_view, std::int64_t>> lines;
    // An index into lines, not an id; the loop translates it once the ids are known.
    int want;
  };
  // Distances are counted from 2026-03-10: the 7th and the 13th are both three days away, the 8th
  // is two, the 15th five, and the 4th and 16th six.
  const Case cases[] = {
      {"equal distance: lower id, not earlier day",
       {{"2026-03-13", -4200}, {"2026-03-07", -4200}},
       0},
      {"equal distance, other order", {{"2026-03-07", -4200}, {"2026-03-13", -4200}}, 0},
      {"nearer beats lower id",
       {{"2026-03-13", -4200}, {"2026-03-07", -4200}, {"2026-03-08", -4200}},
       2},
      {"five days is near enough", {{"2026-03-15", -4200}}, 0},
      {"six days is not", {{"2026-03-16", -4200}, {"2026-03-04", -4200}}, -1},
      {"exact cents only", {{"2026-03-10", -4201}}, -1},
  };
  for (const auto& c : cases) {
    const auto a = account(c.name);
    std::vector<std::int64_t> ids;
    for (const auto& [day, cents] : c.lines) {
      // The key joins the line's index with the account id, because dedupe_key is unique across
      // the table and the cases share one store.
      ids.push_back(put(Line(a).day(day).cents(cents).key("manual|" + std::to_string(ids.size()) +
                                                          "|" + std::to_string(a))));
    }
    auto found = manual::find_manual(raw(), ledger::AccountId{a}, -4200, d("2026-03-10"));
    ASSERT_TRUE(found) << found.error().text();
    const std::optional<std::int64_t> want =
        c.want < 0 ? std::nullopt
                   : std::optional<std::int64_t>(ids[static_cast<std::size_t>(c.want)]);
    EXPECT_EQ(*found, want) << c.name;
  }
  // Lines that are not hand-entered, or of another account, are never found.
  const auto a = account("statement only");
  // Day and cents match exactly, so the key, which does not begin with "manual|", is what keeps
  // this line from being found.
  put(Line(a).day("2026-03-10").cents(-4200).key("7|2026-03-10|-4200|X|#0"));
  EXPECT_EQ(manual::find_manual(raw(), ledger::AccountId{a}, -4200, d("2026-03-10")).value(),
            std::nullopt);
  EXPECT_EQ(manual::find_manual(raw(), ledger::AccountId{a + 100}, -4200, d("2026-03-10")).value(),
            std::nullopt);
  // At the ends of the calendar the window is cut, not refused.
  EXPECT_TRUE(manual::find_manual(raw(), ledger::AccountId{a}, 1, d("0000-01-02")));
  // Five days after 9999-12-30 would fall in the year 10000, which a four-digit year cannot hold.
  EXPECT_TRUE(manual::find_manual(raw(), ledger::AccountId{a}, 1, d("9999-12-30")));
}

TEST_F(ManualTest, TakeOverKeepsAMemoOfItsOwn) {
  const auto a = account();
  auto lunch = row(a, "2026-03-01", -4200, "lunch", "lunch");
  lunch.category = "Meals";
  const auto own = fin_db::manual::add_manual_txn(*db, lunch).value();
  // This line has an empty memo, unlike the one above, so it is the one that takes the arriving
  // text REF 99.
  const auto bare = fin_db::manual::add_manual_txn(*db, row(a, "2026-03-01", -900, "bus")).value();
  ASSERT_TRUE(manual::take_over(raw(), own, d("2027-01-01"), "DELI", "REF 99", "k1"));
  ASSERT_TRUE(manual::take_over(raw(), bare, d("2026-03-02"), "METRO", "REF 99", "k2"));
  ASSERT_TRUE(manual::take_over(raw(), 999, d("2026-03-02"), "X", "Y", "k3"));
  // Day, payee and key come from the arriving payment and the period keys follow the new day. The
  // cents stay as entered.
  EXPECT_EQ(q("SELECT day, week_key, month_key, quarter_key, year_key, payee, memo, dedupe_key, "
              "cents FROM txn "
              "ORDER BY id"),
            "2027-01-01|2026-W53|2027-01|2027-Q1|2027|DELI|lunch|k1|-4200\n"
            "2026-03-02|2026-W10|2026-03|2026-Q1|2026|METRO|REF 99|k2|-900");
  // The join gives a single row: the first line kept its category, and the second had none.
  EXPECT_EQ(q("SELECT c.name FROM txn t JOIN category c ON c.id = t.category_id"), "Meals");
  EXPECT_EQ(manual::period_keys(d("2027-01-01")).week, "2026-W53");
}

}  // namespace
}  // namespace fin_db::testing
