// Merchant look-alikes: brands, the groups of names, dismissing a group and merging its names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/merchant_lookalikes.hpp"
#include "fin_app/books/merchants.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace fin_app::testing {
namespace {

using merchants::LookalikeGroup;

// Checks how a payee name is reduced to a brand, how names of one brand are grouped, and what
// dismissing or merging a group stores. Groups are worked out from the names the lines show, so
// the tests add lines first and compare the groups as one rendered text. A dismissal is kept in a
// setting as the group's key, while a merge saves rename rules in the smart_rules setting and
// renames the lines already there. Both therefore affect what later calls return from the same
// store.
TEST(MerchantBrand, FromTheFirstWordOfTheKey) {
  // Known short forms lead to one brand, so AMZN gives amazon and SBUX gives starbucks; another
  // first word stands for itself, as with ève. Two-letter words count only when they are known: wm
  // gives walmart, but AB gives nothing. Digits alone and an empty name have no brand either.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"AMZN Mktp US", "amazon"},
      {"AMAZON MKTPL", "amazon"},
      {"Amazon.com", "amazon"},
      {"AMAZONCOM*123", "amazon"},
      {"McDonald's #123", "mcdonalds"},
      {"Trader Joe's", "traderjoes"},
      {"TJ MAXX", "traderjoes"},
      {"wm", "walmart"},
      {"Wal-Mart #12", "walmart"},
      {"SBUX 1234", "starbucks"},
      {"Joe's.com.com", "joe"},
      {"Ève Café", "ève"},
      {"AB Foods", "none"},
      {"12345", "none"},
      {"A.B.", "none"},
      {"", "none"},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(merchants::brand(name).value_or("none"), want);
  }
}

// Writes a group as its key, its names with line counts in brackets, and the suggested name, so
// one string comparison also checks the order of groups and names.
std::string groups(const std::vector<LookalikeGroup>& list) {
  std::string out;
  for (const auto& g : list) {
    out += g.key + " [";
    for (const auto& n : g.names) out += n.name + ":" + std::to_string(n.lines) + ",";
    out += "] " + g.suggested + "\n";
  }
  return out;
}

class LookalikesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    checking_ = account("Checking");
  }
  void lines(std::string_view payee, int n) {
    // The amounts differ, -100, -101, -102 and so on, so lines of one payee on the same day are
    // not identical.
    for (int i = 0; i < n; ++i) line(checking_, "2026-03-01", -100 - i, payee);
  }
  std::string shown_names() {
    const auto shown = fin_app::merchants::names_shown(*app);
    EXPECT_TRUE(shown) << shown.error().text();
    // The map sorts by name, so the text does not depend on the order of the lines.
    std::map<std::string, int> counts;
    for (const auto& s : shown.value_or(std::vector<merchants::ShownName>{})) ++counts[s.shown];
    std::string out;
    for (const auto& [name, n] : counts) out += name + ":" + std::to_string(n) + ",";
    return out;
  }
  std::int64_t checking_ = 0;
};

TEST_F(LookalikesTest, GroupsNamesOfOneBrand) {
  lines("AMAZON MKTPL", 3);
  lines("AMZN Mktp", 5);
  lines("Amazon Prime", 5);
  lines("Starbucks", 1);
  lines("SBUX 1234", 2);
  lines("Costco", 1);
  lines("  Costco ", 1);  // the same name once trimmed: one name, no group
  // The payee starts with another word, but the merchant set on the line is the name it shows, and
  // grouping goes by that name.
  const auto uber = line(checking_, "2026-03-02", -900, "CHECKCARD UBER TRIP");
  ASSERT_TRUE(fin_db::flags::set_txn_merchant(db(), uber, "Uber"));
  lines("Uber Eats", 1);
  // Within a group the names with more lines come first and equal counts go by name, so AMZN Mktp
  // precedes Amazon Prime at 5 lines each. The first name is the suggested one. The key instead
  // lists the names in byte order, where capitals come before small letters, whatever their
  // counts.
  EXPECT_EQ(outcome(fin_app::merchants::merchant_lookalikes(*app), groups),
            "amazon|AMAZON MKTPL|AMZN Mktp|Amazon Prime [AMZN Mktp:5,Amazon Prime:5,AMAZON "
            "MKTPL:3,] AMZN Mktp\n"
            "starbucks|SBUX 1234|Starbucks [SBUX 1234:2,Starbucks:1,] SBUX 1234\n"
            "uber|Uber|Uber Eats [Uber:1,Uber Eats:1,] Uber\n");
  const auto list = fin_app::merchants::merchant_lookalikes(*app);
  ASSERT_TRUE(list);
  // Groups come in the order of their keys, so the last is uber.
  EXPECT_EQ(fin_core::json::write(merchants::to_json(list->back())),
            R"({"key":"uber|Uber|Uber Eats","names":[{"name":"Uber","lines":1},)"
            R"({"name":"Uber Eats","lines":1}],"suggested":"Uber"})");
}

TEST_F(LookalikesTest, DismissedGroupsStayHiddenUntilTheirNamesChange) {
  lines("Starbucks", 1);
  lines("SBUX 1234", 1);
  set(merchants::kDismissedSetting, "{");  // unreadable: nothing dismissed
  EXPECT_EQ(outcome(fin_app::merchants::merchant_lookalikes(*app), groups),
            "starbucks|SBUX 1234|Starbucks [SBUX 1234:1,Starbucks:1,] SBUX 1234\n");
  ASSERT_EQ(outcome(fin_app::merchants::dismiss_lookalike(*app, "starbucks|SBUX 1234|Starbucks")),
            "ok");
  // The key is neither trimmed nor checked against the existing groups.
  ASSERT_EQ(outcome(fin_app::merchants::dismiss_lookalike(*app, " kept as given ")), "ok");
  // The unreadable text has been replaced by a proper list, in which the second key stands ahead
  // of the first.
  EXPECT_EQ(setting(merchants::kDismissedSetting),
            R"([" kept as given ","starbucks|SBUX 1234|Starbucks"])");
  EXPECT_EQ(outcome(fin_app::merchants::merchant_lookalikes(*app), groups), "");
  // The group's key contains its names, so a further name makes a new key that the stored
  // dismissal no longer matches.
  lines("Starbucks Reserve", 1);
  EXPECT_EQ(outcome(fin_app::merchants::merchant_lookalikes(*app), groups),
            "starbucks|SBUX 1234|Starbucks|Starbucks Reserve [SBUX 1234:1,Starbucks:1,Starbucks "
            "Reserve:1,] SBUX 1234\n");
}

TEST_F(LookalikesTest, MergeRefusesWithoutNames) {
  const auto count = [](std::uint64_t n) { return std::to_string(n); };
  EXPECT_EQ(outcome(fin_app::merchants::merge_merchants(*app, "  ", {"A"}), count),
            "Choose the name to keep.");
  // Both names equal the kept one once trimmed, which leaves nothing to merge.
  EXPECT_EQ(
      outcome(fin_app::merchants::merge_merchants(*app, "Amazon", {" Amazon ", "Amazon"}), count),
      "Choose at least one other name to merge.");
  lines("Amazon", 1);
  // A name that no line shows is not an error: nothing changes and no rule is saved.
  EXPECT_EQ(
      outcome(fin_app::merchants::merge_merchants(*app, "Amazon", {"Nobody shows this"}), count),
      "0");
  EXPECT_EQ(setting("smart_rules"), "(absent)");
}

TEST_F(LookalikesTest, MergeSavesOneRenameRulePerMerchantKey) {
  lines("AMZN Mktp", 2);
  lines("AMZN*Mktp", 1);
  lines("AMAZON MKTPL", 1);
  lines("Amazon Prime", 1);
  // The names are trimmed before use, the kept one as well as those to merge.
  const auto changed = fin_app::merchants::merge_merchants(
      *app, " Amazon ", {"AMZN Mktp ", "AMZN*Mktp", "AMAZON MKTPL"});
  ASSERT_TRUE(changed) << changed.error().text();
  // Two lines of AMZN Mktp and one each of the other two names make 4. Amazon Prime was not named,
  // so it keeps its name although it is of the same brand.
  EXPECT_EQ(*changed, 4u);
  EXPECT_EQ(shown_names(), "Amazon:4,Amazon Prime:1,");
  const auto rules = fin_ledger::smart_rules::read_rules(setting("smart_rules"));
  ASSERT_TRUE(rules);
  // AMZN Mktp and AMZN*Mktp share the merchant key "amzn mktp", so three names need only two
  // rules.
  ASSERT_EQ(rules->size(), 2u);
  for (const auto& r : *rules) {
    EXPECT_EQ(r.name, "Merge into Amazon");
    ASSERT_TRUE(r.when.merchant);
    // The rule matches the whole key, so it does not spread to longer names that merely contain
    // it.
    EXPECT_EQ(r.when.merchant->how, fin_ledger::smart_rules::TextMatch::Exact);
    EXPECT_EQ(r.then, (fin_ledger::smart_rules::Actions{
                          std::nullopt, "Amazon", {}, false, std::nullopt, {}}));
  }
  EXPECT_EQ((*rules)[0].when.merchant->text, "amazon mktpl");
  EXPECT_EQ((*rules)[1].when.merchant->text, "amzn mktp");
  // Lines that arrive later get the kept name too.
  const auto later = line(checking_, "2026-03-03", -5, "AMZN Mktp");
  // The merge renamed only the lines present at the time; a later line gets its name when the
  // saved rules are applied to it.
  ASSERT_TRUE(fin_app::smart_rules::apply_smart_rules_to_new(*app));
  EXPECT_EQ(fin_db::lines::txn_merchants(db()).value()[later], "Amazon");
}

// A payee whose merchant key is empty would make a rule on an empty text, which matches every
// line; such payees are left out.
TEST_F(LookalikesTest, MergeLeavesOutPayeesWithoutAKey) {
  lines("VISA,", 1);
  lines("Corner Cafe", 1);
  const auto changed = fin_app::merchants::merge_merchants(*app, "Card", {"VISA,"});
  ASSERT_TRUE(changed) << changed.error().text();
  // The only name to merge has no usable key, so the merge succeeds with nothing changed instead
  // of failing.
  EXPECT_EQ(*changed, 0u);
  EXPECT_EQ(setting("smart_rules"), "(absent)");
  EXPECT_EQ(shown_names(), "Corner Cafe:1,VISA,:1,");
}

}  // namespace
}  // namespace fin_app::testing
