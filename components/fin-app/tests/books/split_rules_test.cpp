// Remembered splits: shares and parts, the choice of a merchant's rule, and splitting the books.
#include "fin_app/books/split_rules.hpp"

#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/splits.hpp"

namespace {

using namespace books_test;
using fin_app::split_rules::SplitShare;
using fin_app::transactions::SplitPart;

// The parts' cents joined by " ", or "none".
std::string parts(std::int64_t cents, std::vector<std::int64_t> points) {
  std::vector<SplitShare> shares;
  // The categories are made up from the position, since only the amounts matter here.
  for (std::size_t i = 0; i < points.size(); ++i)
    shares.push_back({"C" + std::to_string(i), points[i], std::nullopt});
  const auto got = fin_app::split_rules::parts_for(cents, shares);
  if (!got) return "none";
  std::string out;
  // parts_for answers in the same type it was given, and basis_points then holds cents instead of
  // a share.
  for (const auto& p : *got) out += (out.empty() ? "" : " ") + std::to_string(p.basis_points);
  return out;
}

// Every part but the last is rounded, halves away from zero, and the last takes the rest. For 1001
// that is 333.63, rounded to 334, twice, and 1001 - 668 = 333. Fewer than two shares, a sum other
// than 10000, a part of 0 or an amount beyond 64 bits gives no parts at all.
TEST(SplitShares, PartsForShares) {
  const std::tuple<std::int64_t, std::vector<std::int64_t>, std::string_view> cases[] = {
      {1001, {3333, 3333, 3334}, "334 334 333"},
      {-1001, {5000, 5000}, "-501 -500"},
      {3, {3333, 3333, 3334}, "1 1 1"},
      {1, {5000, 5000}, "none"},  // the last part would be 0
      {1000, {10000}, "none"},
      {1000, {5000, 4999}, "none"},
      {1000, {5000, 5001}, "none"},
      {-2500, {3333, 3333, 3334}, "-833 -833 -834"},
      {std::numeric_limits<std::int64_t>::max(), {20000, -10000}, "none"},  // would not fit
  };
  for (const auto& [cents, points, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(parts(cents, points), want);
  }
}

TEST(SplitShares, SharesOfParts) {
  // Brings the three possible results into one string: an error for an unknown side, "none" when
  // no shares can be worked out, or each share as category, basis points and side.
  const auto shares = [](std::int64_t cents, std::vector<SplitPart> parts) -> std::string {
    auto got = fin_app::split_rules::shares_of(cents, parts);
    if (!got) return got.error().text();
    if (!*got) return "none";
    std::string out;
    for (const auto& s : **got)
      out += (out.empty() ? "" : " ") + s.category + ":" + std::to_string(s.basis_points) + ":" +
             s.side.value_or("-");
    return out;
  };
  // 2000 of 3000 is 6666.67 basis points, rounded to 6667. The last share is 10000 less the
  // others, so the sum is exact.
  EXPECT_EQ(shares(3000, {{"A", 2000, std::nullopt}, {"B", 1000, std::nullopt}}),
            "A:6667:- B:3333:-");
  // Categories and sides are trimmed, sides also lowered. "all" means no side of its own, as does
  // the empty text in the next case.
  EXPECT_EQ(shares(3, {{" A ", 1, "all"}, {"B", 2, " Business"}}), "A:3333:- B:6667:business");
  EXPECT_EQ(
      shares(-10000, {{"A", -3333, ""}, {"B", -3333, "PERSONAL"}, {"C", -3334, std::nullopt}}),
      "A:3333:- B:3333:personal C:3334:-");
  EXPECT_EQ(shares(20000, {{"A", 1, std::nullopt}, {"B", 19999, std::nullopt}}),
            "A:1:- B:9999:-");  // a half
  // A line of 0 has no shares to work out, since its amount is what the parts are divided by.
  EXPECT_EQ(shares(0, {{"A", 1, std::nullopt}}), "none");
  EXPECT_EQ(shares(100, {}), "none");
  EXPECT_EQ(shares(100, {{"A", 50, "work"}, {"B", 50, std::nullopt}}), "Unknown side \"work\".");
}

TEST(SplitShares, LongestWholeWordStemWins) {
  // Each rule has a category of its own, which tells the checks below which rule was chosen.
  const fin_app::split_rules::RuleMap rules = {
      {"trader", {{"A", 10000, std::nullopt}}},
      {"trader joes", {{"B", 10000, std::nullopt}}},
      {"", {{"C", 10000, std::nullopt}}},
  };
  const auto chosen = [&](std::string_view key) -> std::string {
    // choose returns a pointer to the shares, or null when no stem fits. The test reads it while
    // the map is still there.
    const auto* got = fin_app::split_rules::choose(rules, key);
    return got == nullptr ? "none" : got->front().category;
  };
  // Both "trader" and "trader joes" start this key, and the longer stem wins.
  EXPECT_EQ(chosen("trader joes market"), "B");
  EXPECT_EQ(chosen("trader joes"), "B");
  EXPECT_EQ(chosen("trader bobs"), "A");
  // "traders" begins with "trader", but the stem ends inside a word and so does not count.
  EXPECT_EQ(chosen("traders"), "none");
  // The rule with the empty stem is never chosen, not even for an empty key.
  EXPECT_EQ(chosen(""), "none");
}

TEST(SplitShares, JsonForm) {
  // Shares may be read as objects or as arrays, even mixed in one list. They are written as
  // objects only, and a missing side is left out.
  const auto rules = fin_app::split_rules::read_rules(
      R"({"coffee":[{"category":"Food","basisPoints":6000},["Fun",4000,"business"]]})");
  ASSERT_TRUE(rules);
  EXPECT_EQ(
      fin_app::split_rules::write_rules(*rules),
      R"({"coffee":[{"category":"Food","basisPoints":6000},{"category":"Fun","basisPoints":4000,"side":"business"}]})");
  // One share without its basis points makes the whole text unreadable; the faulty entry is not
  // skipped.
  EXPECT_FALSE(fin_app::split_rules::read_rules(R"({"coffee":[{"category":"Food"}]})"));
  EXPECT_EQ(fin_app::split_rules::split_share_from_json(fin_core::json::Json(1)).error(),
            "invalid type: expected struct SplitShare");
}

class SplitRules : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }
  // Gives the cents of a line's parts in their order, or an empty list when the line is not split.
  std::vector<std::int64_t> cents_of(std::int64_t id) {
    std::vector<std::int64_t> out;
    auto all = fin_db::splits::all_splits(db());
    if (auto it = all->find(id); it != all->end())
      for (const auto& p : it->second) out.push_back(p.cents.cents());
    return out;
  }
  std::int64_t main_ = 0;
};

// One line is split by hand and remembered. Of the other lines of that merchant only one may
// follow; each of the rest has its own reason to be left alone.
TEST_F(SplitRules, RememberedSplitSplitsTheMerchantsOtherLines) {
  const auto first = add({main_, "2026-05-01", -10000, "Costco Wholesale 123", "Shopping"});
  // Case and the trailing number differ from the first line, but both come down to the stem
  // "costco wholesale", under which the rule is stored.
  const auto later = add({main_, "2026-05-08", -2500, "COSTCO WHOLESALE #99", std::nullopt});
  // A share of 3333 of one cent rounds to 0, so no parts can be made for this line.
  const auto tiny = add({main_, "2026-05-09", -1, "Costco Wholesale", std::nullopt});
  const auto transfer = add({main_, "2026-05-10", -4000, "Costco Wholesale", "Transfer"});
  const auto netted = add({main_, "2026-05-11", -4100, "Costco Wholesale", std::nullopt});
  const auto closed = add({main_, "2026-04-11", -4200, "Costco Wholesale", std::nullopt});
  const std::int64_t netted_ids[] = {netted};
  ASSERT_TRUE(fin_db::flags::set_netted(db(), netted_ids, true));
  close("2026-04");

  // On a line of -10000 each cent is one basis point, so the amounts turn up unchanged as shares
  // in the setting.
  const std::vector<SplitPart> split = {
      {"Food", -3333, std::nullopt}, {"Home", -3333, std::nullopt}, {"Gifts", -3334, "business"}};
  auto count = fin_app::split_rules::save_split(*app, first, split, true);
  ASSERT_TRUE(count) << count.error().text();
  // The count covers the lines the rule split, not the one the person split.
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(
      db().get_setting("split_rules").value(),
      R"({"costco wholesale":[{"category":"Food","basisPoints":3333},{"category":"Home","basisPoints":3333},)"
      R"({"category":"Gifts","basisPoints":3334,"side":"business"}]})");
  // A third of -2500 is -833.25, rounded to -833 twice, and the last part takes the remaining
  // -834. Its side comes along from the rule.
  EXPECT_EQ(cents_of(later), (std::vector<std::int64_t>{-833, -833, -834}));
  EXPECT_EQ(fin_db::splits::all_sided_splits(db())->at(later)[2].side,
            fin_db::sides::Side::Business);
  EXPECT_TRUE(cents_of(tiny).empty());
  EXPECT_TRUE(cents_of(transfer).empty());
  EXPECT_TRUE(cents_of(netted).empty());
  EXPECT_TRUE(cents_of(closed).empty());
  // Rule-made splits leave no history entry; the person's split does.
  EXPECT_EQ(fin_db::history::txn_history(db(), later)->front().field, "added");
  EXPECT_EQ(fin_db::history::txn_history(db(), first)->front().field, "split");
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);

  // Removing the split with the flag forgets the rule; lines split by it stay split.
  auto removed = fin_app::split_rules::save_split(*app, first, {}, true);
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(*removed, 0u);
  // The setting stays as an empty object; the stem is taken out, not the whole setting.
  EXPECT_EQ(db().get_setting("split_rules").value(), "{}");
  EXPECT_EQ(cents_of(later).size(), 3u);
}

TEST_F(SplitRules, WithoutTheFlagOrAStemNothingIsRemembered) {
  const auto id = add({main_, "2026-05-01", -1000, "Cafe", std::nullopt});
  // A payee of digits only leaves no stem to remember a rule under.
  const auto numbers = add({main_, "2026-05-02", -1000, "12345", std::nullopt});
  const std::vector<SplitPart> split = {{"Food", -600, std::nullopt}, {"Fun", -400, std::nullopt}};
  EXPECT_EQ(*fin_app::split_rules::save_split(*app, id, split, false), 0u);
  // The split itself is still saved, as the parts checked below show; only the remembering is left
  // out.
  EXPECT_EQ(*fin_app::split_rules::save_split(*app, numbers, split, true), 0u);
  // The setting was never written at all, which is different from the "{}" left after a rule is
  // forgotten.
  EXPECT_EQ(db().get_setting("split_rules").value(), std::nullopt);
  EXPECT_EQ(cents_of(numbers), (std::vector<std::int64_t>{-600, -400}));
  // A bad side is refused before anything is written.
  EXPECT_EQ(error_of(fin_app::split_rules::save_split(
                *app, id, std::vector<SplitPart>{{"Food", -600, "x"}, {"Fun", -400, std::nullopt}},
                true)),
            "Unknown side \"x\".");
  EXPECT_EQ(fin_db::history::txn_history(db(), id)->front().field, "split");
  // The two entries are the adding of the line and the first split. The refused call left none.
  EXPECT_EQ(fin_db::history::txn_history(db(), id)->size(), 2u);
  // A broken setting counts as no rules, and the next remembered split replaces it.
  ASSERT_TRUE(db().set_setting("split_rules", "{oops"));
  // A broken setting gives an empty map here and no error, unlike the smart rules, whose list
  // reports it.
  EXPECT_TRUE(fin_app::split_rules::list(*app).empty());
  ASSERT_TRUE(fin_app::split_rules::save_split(*app, id, split, true));
  EXPECT_EQ(fin_app::split_rules::list(*app).size(), 1u);
}

}  // namespace
