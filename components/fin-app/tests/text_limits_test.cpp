// Texts a person gives the books have limits no one meets by hand: past them the operation
// answers a plain sentence and writes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/merchant_lookalikes.hpp"
#include "fin_app/books/saved_views.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/watchlists.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::testing {
namespace {

using fin_ledger::smart_rules::MerchantCondition;
using fin_ledger::smart_rules::SmartRule;

// Result<void> takes this overload because a plain function wins over a template that matches
// equally well. It hands over to the fixture's `outcome`.
std::string outcome_of(const Result<void>& r) {
  return outcome(r);
}
// For operations that answer a value: the value is dropped and success becomes "ok", so operations
// with different result types can share one table of expected strings.
template <class T>
std::string outcome_of(const Result<T>& r) {
  return r ? "ok" : r.error().text();
}

// Adds a write counter to the app fixture. SQLite's total counts rows inserted, updated or deleted
// through this connection since it was opened, and a rollback does not lower it, so a write that
// was made and then undone would still show.
class TextLimits : public AppTest {
 protected:
  // Rows the store's connection has changed so far.
  std::int64_t changes() { return sqlite3_total_changes64(fin_db::detail::DbAccess::conn(db())); }
};

// Each case goes one past a limit and keeps its other inputs short, so that the sentence it gets
// can be tied to the one text or list that is too long.
TEST_F(TextLimits, LongTextsAreRefusedAndNothingIsWritten) {
  const std::int64_t checking = account("Checking");
  const std::int64_t id = line(checking, "2026-03-02", -500, "ZZQ CAFE");
  // Asserted, not just expected: the rename, merge, group and split cases below name "Food", and
  // their answers would mean little without it.
  ASSERT_TRUE(fin_app::categories::add_category(*app, "Food", "expense", std::nullopt));
  // One character over the 1,000 limit, and the note below is one over 10,000. Both are plain
  // ASCII, so bytes and characters agree here; the last test tells them apart.
  const std::string name(1001, 'n');
  const std::string note(10001, 'x');
  SmartRule rule;
  rule.name = "Coffee";
  // The long text is the merchant to match, while the rule's own name stays short. The refusal
  // therefore shows that the limit reaches into a rule's conditions.
  rule.when.merchant = MerchantCondition{fin_ledger::smart_rules::TextMatch::Contains, name};
  rule.then.category = "Food";
  const saved_views::SavedView view{name, "", false, "", 30, std::nullopt, std::nullopt};
  // One part more than partners and the portable backup take whole: 2,001 parts of a line's
  // -100.00, and a rule's 2,001 shares of the whole.
  const std::int64_t large = line(checking, "2026-03-02", -10'000, "ZZQ MARKET");
  std::vector<transactions::SplitPart> many(2'001, {"Food", -1, std::nullopt});
  // Makes the parts add up to the line, so that a wrong sum cannot be the reason for the refusal:
  // the first becomes -1 - 7,999 = -8,000, and the other 2,000 parts of -1 bring the total to
  // -10,000.
  many[0].cents -= 10'000 - 2'001;
  SmartRule splitting;
  splitting.name = "Spread";
  splitting.when.merchant = MerchantCondition{fin_ledger::smart_rules::TextMatch::Contains, "ZZQ"};
  splitting.then.split.assign(2'001, {"Food", 4, std::nullopt});
  // The same balance in basis points: 2,000 shares of 4 make 8,000, and the first takes the
  // remaining 2,000, for 10,000 in all.
  splitting.then.split[0].basis_points = 10'000 - 4 * 2'000;
  const saved_views::SavedView searching{"v", note, false, "", 30, std::nullopt, std::nullopt};

  // `run` is held back as a function so that the loop can read the change counter before the
  // operation starts.
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string want;
  };
  // `what` labels the case in a failure, while `field` is the wording the user sees. They can
  // differ: the "tags" case uses one word for both, "merchant name" expects "name".
  const auto name_case = [&](const char* what, std::function<std::string()> run,
                             std::string_view field) {
    return Case{what, std::move(run),
                "Keep the " + std::string(field) + " to 1,000 characters or fewer."};
  };
  // The lambdas capture the locals above by reference and run against one store in this order.
  // Since a refused operation leaves the store as it was, "Food" is still there for the cases
  // after the rename and the merge.
  const Case cases[] = {
      name_case(
          "payee",
          [&] {
            return outcome_of(fin_app::transactions::add_transaction(
                *app, checking, day("2026-03-03"), name, -100, std::nullopt, ""));
          },
          "payee"),
      {"note of a new line",
       [&] {
         return outcome_of(fin_app::transactions::add_transaction(
             *app, checking, day("2026-03-03"), "Shop", -100, std::nullopt, note));
       },
       "Keep the note to 10,000 characters or fewer."},
      name_case(
          "category of a new line",
          [&] {
            return outcome_of(fin_app::transactions::add_transaction(
                *app, checking, day("2026-03-03"), "Shop", -100, name, ""));
          },
          "category name"),
      {"note", [&] { return outcome_of(fin_app::transactions::set_note_tags(*app, id, note, "")); },
       "Keep the note to 10,000 characters or fewer."},
      name_case(
          "tags",
          [&] { return outcome_of(fin_app::transactions::set_note_tags(*app, id, "", name)); },
          "tags"),
      name_case(
          "category",
          [&] { return outcome_of(fin_app::transactions::set_category(*app, id, name, true)); },
          "category name"),
      name_case(
          "merchant name",
          [&] { return outcome_of(fin_app::transactions::set_merchant_name(*app, id, name)); },
          "name"),
      name_case(
          "split part",
          [&] {
            // -200 and -300 add up to the line's -500, which leaves the second part's category
            // name as the thing to refuse.
            const transactions::SplitPart parts[] = {{"Food", -200, std::nullopt},
                                                     {name, -300, std::nullopt}};
            return outcome_of(fin_app::transactions::set_splits(*app, id, parts));
          },
          "category name"),
      {"split of many parts",
       [&] { return outcome_of(fin_app::transactions::set_splits(*app, large, many)); },
       "Keep a split to 2,000 parts or fewer."},
      {"smart rule splitting into many parts",
       [&] { return outcome_of(fin_app::smart_rules::save_smart_rule(*app, splitting)); },
       "Keep a split to 2,000 parts or fewer."},
      name_case(
          "account group",
          [&] {
            return outcome_of(fin_app::account_groups::set_account_group(*app, checking, name));
          },
          "group name"),
      name_case(
          "new category",
          [&] { return outcome_of(fin_app::categories::add_category(*app, name, "expense", {})); },
          "category name"),
      name_case(
          "new category's group",
          [&] {
            return outcome_of(fin_app::categories::add_category(*app, "Books", "expense", name));
          },
          "group name"),
      name_case(
          "renamed category",
          [&] { return outcome_of(fin_app::categories::rename_category(*app, "Food", name)); },
          "category name"),
      name_case(
          "merged category",
          [&] { return outcome_of(fin_app::categories::merge_category(*app, "Food", name, true)); },
          "category name"),
      name_case(
          "category group",
          [&] { return outcome_of(fin_app::categories::set_category_group(*app, "Food", name)); },
          "group name"),
      name_case(
          "view", [&] { return outcome_of(fin_app::saved_views::save_view(*app, view)); },
          "view name"),
      {"view's search",
       [&] { return outcome_of(fin_app::saved_views::save_view(*app, searching)); },
       "Keep the search to 10,000 characters or fewer."},
      name_case(
          "watch list",
          [&] {
            return outcome_of(fin_app::watchlists::save_watch_lists(*app, {{name, "cafe"}}));
          },
          "watch list name"),
      name_case(
          "smart rule",
          [&] { return outcome_of(fin_app::smart_rules::save_smart_rule(*app, rule)); },
          "rule's text"),
      name_case(
          "merchant kept",
          [&] { return outcome_of(fin_app::merchants::merge_merchants(*app, name, {"ZZQ CAFE"})); },
          "name"),
      name_case(
          "holding",
          [&] { return outcome_of(fin_app::investments::add_holding(*app, name, "Vehicle", 100)); },
          "name"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read again for every case, so a write by one case is not also counted against the next.
    const std::int64_t before = changes();
    // EXPECT lets the loop go on after a mismatch, and the trace above names the case that failed.
    EXPECT_EQ(c.run(), c.want);
    EXPECT_EQ(changes(), before);
  }
}

// As many parts as the limit allows make a split: partners and the portable backup take it
// whole.
TEST_F(TextLimits, ASplitOfTheMostPartsIsMade) {
  const std::int64_t checking = account("Checking");
  const std::int64_t id = line(checking, "2026-03-02", -100'000, "ZZQ MARKET");
  std::vector<transactions::SplitPart> parts(text_limits::kSplitParts, {"Food", -1, std::nullopt});
  // With a limit of 2,000 the first part becomes -1 - 98,000 = -98,001, and the other 1,999 parts
  // of -1 complete the line's -100,000. The cast keeps the subtraction in signed 64-bit numbers.
  parts[0].cents -= 100'000 - static_cast<std::int64_t>(text_limits::kSplitParts);
  EXPECT_EQ(outcome_of(fin_app::transactions::set_splits(*app, id, parts)), "ok");
  // Reads the split back from the store, since "ok" alone would not show that every part was kept.
  EXPECT_EQ(fin_db::splits::splits_of(db(), id)->size(), text_limits::kSplitParts);
}

TEST_F(TextLimits, CharactersAreCountedNotBytes) {
  const std::int64_t checking = account("Checking");
  // 1,000 two-byte letters are within the limit; one more is not.
  std::string payee;
  // These two bytes are one letter in UTF-8, so the payee is 1,000 characters but 2,000 bytes, and
  // a limit counted in bytes would refuse it.
  for (int i = 0; i < 1000; ++i) payee += "\xc3\xa9";
  // The note is exactly 10,000 characters, so this one call checks that both limits include their
  // last value.
  EXPECT_EQ(
      outcome_of(fin_app::transactions::add_transaction(
          *app, checking, day("2026-03-03"), payee, -100, std::nullopt, std::string(10000, 'x'))),
      "ok");
  // One more letter makes 1,001 characters. The note is empty this time, which leaves the payee as
  // the text over its limit.
  EXPECT_EQ(outcome_of(fin_app::transactions::add_transaction(
                *app, checking, day("2026-03-03"), payee + "\xc3\xa9", -100, std::nullopt, "")),
            "Keep the payee to 1,000 characters or fewer.");
}

}  // namespace
}  // namespace fin_app::testing
