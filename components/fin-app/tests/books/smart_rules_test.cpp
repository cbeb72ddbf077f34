// Smart rules on the books: eligibility, the changes an outcome makes, keeping the list,
// previewing, and applying rules to the ledger and to new lines.
#include "fin_app/books/smart_rules.hpp"

#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace {

using namespace books_test;
using fin_app::smart_rules::LineState;
using fin_app::smart_rules::Outcome;
using fin_ledger::smart_rules::SmartRule;
using ::testing::ElementsAre;

// Builds the smallest useful rule: one "contains" condition on the merchant and one action, the
// category. Passing std::nullopt leaves the rule without an action, so a test that saves it must
// first set another one. The id keeps its default, which makes save_smart_rule add a new rule
// instead of replacing one.
SmartRule rule_for(std::string merchant, std::optional<std::string> category = "Coffee") {
  SmartRule rule;
  rule.when.merchant = fin_ledger::smart_rules::MerchantCondition{
      fin_ledger::smart_rules::TextMatch::Contains, std::move(merchant)};
  rule.then.category = std::move(category);
  return rule;
}

// eligible looks at the line, the netted ids and the conditions of the rules at hand. It does not
// ask whether a rule would match: the line here never gets a merchant, yet passes several times.
TEST(SmartRuleLines, Eligibility) {
  LineState line;
  line.id = 5;
  const fin_app::transactions::IdSet netted = {5};
  const fin_app::transactions::IdSet none;
  SmartRule plain = rule_for("cafe");
  SmartRule transfers = rule_for("cafe");
  // Naming the transfer category in a condition is what opens transfer lines to the rules. The
  // upper case shows that the condition is compared with the line's "Transfer" without regard to
  // case.
  transfers.when.categories = {"TRANSFER"};
  const SmartRule both[] = {plain, transfers};
  // A netted line is out whatever the rules say, even with a rule in the list that asks for
  // transfers.
  EXPECT_FALSE(fin_app::smart_rules::eligible(line, netted, both));
  line.category = "Transfer";
  EXPECT_TRUE(fin_app::smart_rules::eligible(line, none, both));
  // The same transfer line with the plain rule alone is out, because no rule in the span names the
  // transfer category.
  EXPECT_FALSE(fin_app::smart_rules::eligible(line, none, std::span<const SmartRule>(&plain, 1)));
  // Only the exact spelling "Transfer" keeps a line out. In lower case it is an ordinary category,
  // and the plain rule is enough.
  line.category = "transfer";
  EXPECT_TRUE(fin_app::smart_rules::eligible(line, none, std::span<const SmartRule>(&plain, 1)));
  line.category.reset();
  // An empty rule list does not make an ordinary line ineligible.
  EXPECT_TRUE(fin_app::smart_rules::eligible(line, none, {}));
}

// changes compares an outcome with the line as it stands and words only what would differ. An
// empty result therefore means that the outcome has nothing to do on this line.
TEST(SmartRuleLines, ChangesInWords) {
  LineState line;
  line.cents = -1000;
  line.merchant = "Blue Cafe";
  line.category = "Coffee";
  line.tags = {"work"};
  Outcome same;
  same.rename = "Blue Cafe";
  same.category = "Coffee";
  // Tags are compared without regard to case, so "WORK" adds nothing to a line tagged "work".
  same.tags = {"WORK"};
  EXPECT_TRUE(fin_app::smart_rules::changes(line, same).empty());

  Outcome all;
  all.rename = "Cafe Blue";
  all.category = "Dining";
  // "Work" is already on the line and drops out of the text. The two new tags keep the spelling
  // and order of the outcome.
  all.tags = {"Work", "Trip", "Team"};
  all.side = "business";
  all.hide = true;
  EXPECT_THAT(fin_app::smart_rules::changes(line, all),
              ElementsAre("Name: Cafe Blue", "Category: Coffee \u2192 Dining", "Tags: +Trip, +Team",
                          "Side: business", "Hidden from totals"));

  LineState bare;
  bare.cents = -1000;
  Outcome split;
  // Shares are basis points and add up to 10000. The wording drops needless decimals: 6000 becomes
  // 60%, 3333 becomes 33.33% and 667 becomes 6.67%.
  split.split = {
      {"Food", 6000, std::nullopt}, {"Fun", 3333, std::nullopt}, {"Gifts", 667, std::nullopt}};
  split.side = "personal";
  EXPECT_THAT(fin_app::smart_rules::changes(bare, split),
              ElementsAre("Split: 60% Food / 33.33% Fun / 6.67% Gifts", "Side: personal"));
  Outcome filed;
  // The line has no category, and the text says "Uncategorized" for the old value instead of
  // leaving it blank.
  filed.category = "Groceries";
  EXPECT_THAT(fin_app::smart_rules::changes(bare, filed),
              ElementsAre("Category: Uncategorized \u2192 Groceries"));

  // A split line takes neither a category nor a split; a 1-cent line no 50/50 split.
  bare.split = true;
  EXPECT_TRUE(fin_app::smart_rules::changes(bare, filed).empty());
  LineState cent;
  // Half of one cent rounds up to 1 for the first part and leaves 0 for the second. A part of 0 is
  // not allowed, so the whole split is dropped and no text appears.
  cent.cents = 1;
  Outcome halves;
  halves.split = {{"A", 5000, std::nullopt}, {"B", 5000, std::nullopt}};
  EXPECT_TRUE(fin_app::smart_rules::changes(cent, halves).empty());
}

// Each test starts with fresh books and one account. The helpers save a rule and read back the
// order of the list, which is the order that the moves change.
class SmartRules : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }
  // Returns the id the rule was stored under. A refused save is reported by the EXPECT and gives
  // 0, which no test expects as an id, so the caller's own check fails as well. The error text is
  // only read when the save failed.
  std::int64_t save(SmartRule rule) {
    auto row = fin_app::smart_rules::save_smart_rule(*app, std::move(rule));
    EXPECT_TRUE(row) << row.error().text();
    return row ? row->rule.id : 0;
  }
  // The ids come in list order and are not sorted, so that a check against them also checks the
  // position of each rule.
  std::vector<std::int64_t> ids() {
    std::vector<std::int64_t> out;
    const auto rows = fin_app::smart_rules::list(*app);
    for (const auto& r : rows.value()) out.push_back(r.rule.id);
    return out;
  }
  std::int64_t main_ = 0;
};

// The steps build on one another: each id and order expected below depends on the list the earlier
// saves, moves and deletes left behind.
TEST_F(SmartRules, KeepingTheList) {
  SmartRule first = rule_for("cafe");
  // A negative id is not looked up. The rule counts as new and gets the first id, 1, while the
  // unknown positive id 9 further down is refused.
  first.id = -4;
  first.name = "  Coffee shops ";
  auto row = fin_app::smart_rules::save_smart_rule(*app, first);
  ASSERT_TRUE(row) << row.error().text();
  EXPECT_EQ(row->rule.id, 1);
  EXPECT_EQ(row->rule.name, "Coffee shops");
  const std::string json = fin_core::json::write(fin_app::smart_rules::to_json(*row));
  // rfind with start position 0 can only match at the very beginning, so this checks a prefix. It
  // pins the order of the first keys as well as the trimmed name.
  EXPECT_EQ(json.rfind(R"({"id":1,"name":"Coffee shops","enabled":true,"when":)", 0), 0u);
  // The ordered type keeps the keys as they were written. That is what makes back() the last key
  // of the text, here the summary.
  const auto parsed = fin_core::json::OrderedJson::parse(json);
  EXPECT_EQ(parsed.back(), row->summary);  // the last key
  EXPECT_FALSE(row->summary.empty());
  EXPECT_EQ(save(rule_for("bakery")), 2);
  EXPECT_EQ(save(rule_for("deli")), 3);

  SmartRule gone = rule_for("x");
  // A positive id that is not in the list means the rule was deleted. It is refused, not added
  // under that id.
  gone.id = 9;
  EXPECT_EQ(error_of(fin_app::smart_rules::save_smart_rule(*app, gone)),
            "That rule no longer exists.");
  SmartRule replaced = rule_for("tea");
  // Saving under an id that exists replaces that rule where it stands: the id and the order stay,
  // and only the content changes from "bakery" to "tea".
  replaced.id = 2;
  EXPECT_EQ(save(replaced), 2);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(fin_app::smart_rules::list(*app)->at(1).rule.when.merchant->text, "tea");

  // The flag true moves a rule one place up, so 3 changes places with 2.
  ASSERT_EQ(error_of(fin_app::smart_rules::move_smart_rule(*app, 3, true)), "ok");
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3, 2}));
  // Rule 1 is already first and rule 2 is now last. A move past either end succeeds and leaves the
  // order alone.
  ASSERT_EQ(error_of(fin_app::smart_rules::move_smart_rule(*app, 1, true)), "ok");
  ASSERT_EQ(error_of(fin_app::smart_rules::move_smart_rule(*app, 2, false)), "ok");
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3, 2}));
  EXPECT_EQ(error_of(fin_app::smart_rules::move_smart_rule(*app, 8, false)),
            "That rule no longer exists.");
  ASSERT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 3)), "ok");
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2}));
  // Deleting twice is an error, not a silent success.
  EXPECT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 3)),
            "That rule no longer exists.");

  SmartRule no_action = rule_for("cafe", std::nullopt);
  EXPECT_EQ(error_of(fin_app::smart_rules::save_smart_rule(*app, no_action)),
            "Add at least one action.");
  SmartRule bad_side = rule_for("cafe", std::nullopt);
  // The shares add up to 10000, so the unknown side is what gets the rule refused. Sides inside
  // split parts are checked when saving, not when the rule runs.
  bad_side.then.split = {{"A", 5000, "home"}, {"B", 5000, std::nullopt}};
  EXPECT_EQ(error_of(fin_app::smart_rules::save_smart_rule(*app, bad_side)),
            "Unknown side \"home\".");

  // The setting is valid JSON but its elements are not full rules. The list then fails as a whole,
  // and so does the run over new lines; it does not carry on as if there were no rules.
  ASSERT_TRUE(db().set_setting("smart_rules", "[{\"id\":1}, 3]"));
  EXPECT_THAT(error_of(fin_app::smart_rules::list(*app)), ::testing::StartsWith("saved rules: "));
  EXPECT_THAT(error_of(fin_app::smart_rules::apply_smart_rules_to_new(*app)),
              ::testing::StartsWith("saved rules: "));
}

// A page still showing a deleted rule must not change a newer one under its id.
TEST_F(SmartRules, IdsOfDeletedRulesAreNotGivenAgain) {
  EXPECT_EQ(save(rule_for("cafe")), 1);
  EXPECT_EQ(save(rule_for("bakery")), 2);
  // Rule 2 had the highest id. Taking the highest id left plus one would give 2 again; the 3
  // expected next shows that ids already given are remembered apart from the list.
  ASSERT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 2)), "ok");
  EXPECT_EQ(save(rule_for("deli")), 3);
  ASSERT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 1)), "ok");
  // The list is now empty, and still the count does not start over: the next new rule gets 4.
  ASSERT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 3)), "ok");
  SmartRule stale = rule_for("bakery");
  stale.id = 2;
  EXPECT_EQ(error_of(fin_app::smart_rules::save_smart_rule(*app, stale)),
            "That rule no longer exists.");
  EXPECT_EQ(save(rule_for("tea")), 4);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{4}));

  // A rule that came in with an id of its own (a restored list) keeps it from being given again.
  const auto listed = fin_app::smart_rules::list(*app);
  SmartRule kept = listed->at(0).rule;
  kept.id = 9;
  // store_smart_rules writes a whole list with the ids it carries, here 9, far above the 4 given
  // so far.
  ASSERT_TRUE(fin_app::smart_rules::store_smart_rules(*app, std::vector<SmartRule>{kept}));
  // The rule must be gone before the next save, so that 10 can only come from a remembered id and
  // not from the list itself.
  ASSERT_EQ(error_of(fin_app::smart_rules::delete_smart_rule(*app, 9)), "ok");
  EXPECT_EQ(save(rule_for("juice")), 10);
}

// Five lines cover the cases: one that takes every action, one already split, a transfer, one in a
// closed month and one that does not match.
TEST_F(SmartRules, ApplyingARuleCarriesEveryActionOut) {
  const auto plain = add({main_, "2026-05-01", -1000, "BLUE CAFE 1", std::nullopt});
  const auto split = add({main_, "2026-05-02", -1200, "BLUE CAFE 2", std::nullopt});
  const auto transfer = add({main_, "2026-05-03", -1300, "BLUE CAFE 3", "Transfer"});
  const auto closed = add({main_, "2026-04-03", -1400, "BLUE CAFE 4", std::nullopt});
  const auto other = add({main_, "2026-05-04", -1500, "Deli", std::nullopt});
  // The two parts add up to the line's amount, -1200.
  const std::vector<fin_db::ledger::SidedSplit> parts = {
      {"A", fin_core::money::Money(-600), std::nullopt},
      {"B", fin_core::money::Money(-600), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), split, parts));
  // The note has to survive the run, and the tag "Work" tests that the rule does not add "work" a
  // second time.
  ASSERT_TRUE(fin_db::flags::set_txn_note_tags(db(), plain, "keep", "Work"));
  // April is closed after its line was added. From here on the line of 2026-04-03 matches the rule
  // but may not be changed.
  close("2026-04");

  SmartRule rule = rule_for("blue cafe");
  rule.enabled = false;  // still runs when applied by hand
  rule.then.rename = "Blue Cafe";
  // One tag is on the line already and one is new. The stored result is lower case, "work,coffee".
  rule.then.add_tags = {"work", "Coffee"};
  rule.then.side = "business";
  rule.then.hide = true;
  const auto id = save(rule);
  auto changed = fin_app::smart_rules::apply_smart_rule(*app, id);
  ASSERT_TRUE(changed) << changed.error().text();
  // The plain line and the split line count. The transfer is not eligible for this rule, the April
  // line is locked and "Deli" does not match.
  EXPECT_EQ(*changed, 2u);

  EXPECT_EQ(category_of(plain), "Coffee");
  EXPECT_EQ(fin_db::lines::txn_merchants(db())->at(plain), "Blue Cafe");
  EXPECT_EQ(fin_db::lines::txn_extras(db())->at(plain),
            (fin_db::ledger::NoteTags{"keep", "work,coffee"}));
  EXPECT_EQ(fin_db::sides::txn_sides(db())->at(plain), fin_db::sides::Side::Business);
  EXPECT_TRUE(fin_db::flags::hidden_ids(db())->contains(plain));
  // The side is stored without an entry of who set it.
  EXPECT_FALSE(fin_db::sides::txn_side_by(db())->contains(plain));
  // The split line keeps its own category, but takes the rest.
  EXPECT_EQ(category_of(split), std::nullopt);
  EXPECT_EQ(fin_db::lines::txn_merchants(db())->at(split), "Blue Cafe");
  EXPECT_EQ(category_of(transfer), "Transfer");
  EXPECT_EQ(category_of(closed), std::nullopt);
  EXPECT_EQ(category_of(other), std::nullopt);
  // The rule is the author of what it changed.
  EXPECT_EQ(fin_db::history::txn_history(db(), plain)->front().who, "rule");
  // The actor is set only while the rule writes. If it stayed, later changes made by the person
  // would be recorded as the rule's.
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);
  // Nothing left to change: a second run changes no line.
  EXPECT_EQ(*fin_app::smart_rules::apply_smart_rule(*app, id), 0u);
}

// Each line is a unit of work: when a write fails, the run stops there with the error, lines
// already finished stay changed, and the failing line keeps none of its changes.
TEST_F(SmartRules, AFailedWriteStopsTheRunAndKeepsTheLinesBefore) {
  const auto ids = add({{main_, "2026-05-01", -1000, "Blue Cafe 1", std::nullopt},
                        {main_, "2026-05-02", -1100, "Blue Cafe 2", std::nullopt},
                        {main_, "2026-05-03", -1200, "Blue Cafe 3", std::nullopt}});
  SmartRule rule = rule_for("blue cafe", std::nullopt);
  rule.then.rename = "Blue Cafe";
  // Two actions are needed. The trigger refuses the hiding, and the rename shows whether the rest
  // of the line's changes is held back with it.
  rule.then.hide = true;
  const auto id = save(rule);
  // The trigger tests the payee, which a rename leaves as it is, so it fires on the second line
  // only. In SQLite, RAISE(ABORT) undoes just the failing statement; anything the run wrote
  // earlier for that line has to be undone by the run.
  ASSERT_EQ(
      sql("CREATE TRIGGER hide_fails BEFORE UPDATE OF hidden ON txn WHEN NEW.payee = 'Blue Cafe 2' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
      "");
  EXPECT_EQ(error_of(fin_app::smart_rules::apply_smart_rule(*app, id)),
            "database error: disk full");
  const auto merchants = fin_db::lines::txn_merchants(db()).value();
  EXPECT_TRUE(merchants.contains(ids[0]));   // written before the failure
  EXPECT_FALSE(merchants.contains(ids[1]));  // nothing of the failing line
  EXPECT_FALSE(merchants.contains(ids[2]));  // not reached
  EXPECT_EQ(fin_db::flags::hidden_ids(db()).value(), (std::set<std::int64_t>{ids[0]}));
  // The actor is cleared on the failure path too, not only after a complete run.
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);
}

// Half of -1001 is -500.5, which rounds away from zero to -501. The last part is not rounded but
// takes what is left, -500, so the parts always add up to the line.
TEST_F(SmartRules, SplitsByShares) {
  const auto id = add({main_, "2026-05-01", -1001, "Costco", std::nullopt});
  SmartRule rule = rule_for("costco", std::nullopt);
  rule.then.split = {{"Food", 5000, std::nullopt}, {"Home", 5000, "business"}};
  const auto rule_id = save(rule);
  EXPECT_EQ(*fin_app::smart_rules::apply_smart_rule(*app, rule_id), 1u);
  const auto parts = fin_db::splits::all_sided_splits(db())->at(id);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].cents.cents(), -501);
  EXPECT_EQ(parts[1].cents.cents(), -500);
  EXPECT_EQ(parts[1].side, fin_db::sides::Side::Business);
}

// Lines are new when their id is above the stored mark "smart_rules_last_id". Storing the first
// list sets the mark to the newest line there is, so old lines are not changed behind the person's
// back.
TEST_F(SmartRules, NewLinesOnlyAfterTheListWasStored) {
  const auto before = add({main_, "2026-05-01", -1000, "Blue Cafe", std::nullopt});
  save(rule_for("blue cafe"));
  EXPECT_EQ(db().get_setting("smart_rules_last_id").value(), std::to_string(before));
  const auto after = add({main_, "2026-05-02", -1100, "Blue Cafe", std::nullopt});
  // Only the second line lies above the mark. The first one matches just as well but stays without
  // a category.
  auto changed = fin_app::smart_rules::apply_smart_rules_to_new(*app);
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_EQ(*changed, 1u);
  EXPECT_EQ(category_of(before), std::nullopt);
  EXPECT_EQ(category_of(after), "Coffee");
  EXPECT_EQ(db().get_setting("smart_rules_last_id").value(), std::to_string(after));
  EXPECT_EQ(fin_db::history::txn_history(db(), after)->front().who, "rule");
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);

  // A switched-off list changes nothing, but the lines count as seen.
  SmartRule off = fin_app::smart_rules::list(*app)->front().rule;
  off.enabled = false;
  // The rule still carries its id, so this replaces the enabled rule instead of adding a second
  // one.
  save(off);
  const auto third = add({main_, "2026-05-03", -1200, "Blue Cafe", std::nullopt});
  EXPECT_EQ(*fin_app::smart_rules::apply_smart_rules_to_new(*app), 0u);
  EXPECT_EQ(category_of(third), std::nullopt);
  EXPECT_EQ(db().get_setting("smart_rules_last_id").value(), std::to_string(third));
  // An unreadable mark counts as 0: everything is new again.
  ASSERT_TRUE(db().set_setting("smart_rules_last_id", "12x"));
  off.enabled = true;
  // The rule goes straight into the setting, so that the unreadable mark set above is still in
  // place when the run starts.
  ASSERT_TRUE(db().set_setting(
      "smart_rules", "[" + fin_core::json::write(fin_ledger::smart_rules::to_json(off)) + "]"));
  // All three lines count as new, but the second already has "Coffee". Only the first and the
  // third change.
  EXPECT_EQ(*fin_app::smart_rules::apply_smart_rules_to_new(*app), 2u);
}

// A preview takes a rule that was never saved and writes nothing. It counts every match, but its
// list of lines is cut off at 200.
TEST_F(SmartRules, PreviewCountsAndListsTheNewestFirst) {
  std::vector<Line> lines;
  // One line a day: the last, with i = 249, falls on 2026-02-05 with an amount of -349, the values
  // the JSON below expects.
  for (int i = 0; i < 250; ++i)
    lines.push_back({main_, fin_core::day::format_day(day("2025-06-01") + std::chrono::days(i)),
                     -100 - i, "Blue Cafe " + std::to_string(i), std::nullopt});
  lines.push_back({main_, "2026-04-02", -900, "Blue Cafe", std::nullopt});  // closed below
  lines.push_back(
      {main_, "2026-05-02", -901, "Blue Cafe", "Coffee"});  // matched, nothing to change
  const auto ids = add(lines);
  close("2026-04");
  auto preview = fin_app::smart_rules::preview_smart_rule(*app, rule_for("blue cafe"));
  ASSERT_TRUE(preview) << preview.error().text();
  // The 250 daily lines, the April line and the one already filed under "Coffee" all match. The
  // last two would not change, which leaves 250, and the April line is counted under closed.
  EXPECT_EQ(preview->matched, 252u);
  EXPECT_EQ(preview->would_change, 250u);
  EXPECT_EQ(preview->closed, 1u);
  ASSERT_EQ(preview->lines.size(), 200u);
  // The April and May lines are newer than this one but do not come first, because neither would
  // change.
  EXPECT_EQ(preview->lines.front().id, ids[249]);
  EXPECT_EQ(
      fin_core::json::write(fin_app::smart_rules::to_json(preview->lines.front())),
      R"({"id":)" + std::to_string(ids[249]) +
          R"(,"day":"2026-02-05","payee":"Blue Cafe 249","amountCents":-349,"account":"Main",)"
          "\"changes\":[\"Category: Uncategorized \u2192 Coffee\"]}");
  EXPECT_EQ(category_of(ids[0]), std::nullopt);  // nothing written
  // An empty rule lacks both a condition and an action; the missing condition is what gets
  // reported.
  EXPECT_EQ(error_of(fin_app::smart_rules::preview_smart_rule(*app, SmartRule{})),
            "Add at least one condition.");
}

// Every line counts as new on each run here ("smart_rules_last_id" back to 0, as in a run over
// the whole books): a run after one that left nothing to change looks only at the lines written
// since, and must still find every change a line went through.
TEST_F(SmartRules, ARunAfterOneThatLeftNothingFindsTheLinesChangedSince) {
  save(rule_for("blue cafe"));
  const auto ids = add({{main_, "2026-05-01", -1000, "Blue Cafe", std::nullopt},
                        {main_, "2026-05-02", -1100, "Blue Cafe", std::nullopt},
                        {main_, "2026-05-03", -1200, "Grocer", "Food"}});
  // A failed run returns 99, a count no check here expects, so that the comparison fails along
  // with the EXPECT.
  const auto run = [&] {
    set("smart_rules_last_id", "0");
    auto changed = fin_app::smart_rules::apply_smart_rules_to_new(*app);
    EXPECT_TRUE(changed) << changed.error().text();
    return changed.value_or(99);
  };
  // The two "Blue Cafe" lines change and "Grocer" does not match. The second run finds both
  // already filed and changes nothing.
  EXPECT_EQ(run(), 2u);
  EXPECT_EQ(run(), 0u);

  // A category set by hand gives no protection from a rule: the next run files the line under
  // "Coffee" again.
  ASSERT_TRUE(fin_db::flags::set_txn_category(db(), ids[0], "Food"));  // an edit
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(category_of(ids[0]), "Coffee");
  EXPECT_EQ(run(), 0u);

  const auto history = fin_app::txn_history::transaction_history(*app, ids[0]).value();
  // The history shows the stored author "rule" as "A rule". The first such entry that can be
  // undone is the step from "Food" to "Coffee", not the older one from no category, so the undo
  // brings back "Food".
  const auto by_rule = std::find_if(history.begin(), history.end(),
                                    [](const auto& e) { return e.can_undo && e.who == "A rule"; });
  ASSERT_NE(by_rule, history.end());
  ASSERT_TRUE(fin_app::txn_history::undo_history(*app, by_rule->id));  // an undo
  EXPECT_EQ(category_of(ids[0]), "Food");
  EXPECT_EQ(run(), 1u);

  const auto added = add({main_, "2026-05-04", -1300, "Blue Cafe", std::nullopt});  // an import
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(category_of(added), "Coffee");

  // A delete, then its undo.
  ASSERT_TRUE(fin_db::flags::set_txn_category(db(), ids[1], "Food"));
  ASSERT_TRUE(fin_app::trash::delete_transactions(*app, std::vector<std::int64_t>{ids[1]}));
  // The deleted line carries "Food" and would change if it were still looked at. Once restored it
  // counts again as a line written since the last run.
  EXPECT_EQ(run(), 0u);
  ASSERT_TRUE(fin_app::txn_history::restore_transaction(*app, ids[1]));
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(category_of(ids[1]), "Coffee");

  // Split parts leave the category alone; taking them off lets the rule file the line again.
  const std::vector<fin_db::ledger::SidedSplit> parts = {
      {"Food", fin_core::money::Money(-600), std::nullopt},
      {"Coffee", fin_core::money::Money(-400), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), ids[0], parts));
  // The category is set to "Food" so that the rule has something to change. The 0 that follows is
  // then due to the split, not to a category that already fits.
  ASSERT_TRUE(fin_db::flags::set_txn_category(db(), ids[0], "Food"));
  EXPECT_EQ(run(), 0u);
  // An empty list of parts takes the split off. The line itself is not edited here, yet the run
  // must notice it.
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), ids[0], {}));
  EXPECT_EQ(run(), 1u);

  // A change through another connection to the store.
  {
    // The second connection closes with the block, before the next run. Its write never passes
    // through the first connection, so the run has to learn of it from the store.
    auto other = fin_db::Db::open_encrypted(dir / "marlow.db", fin_app::testing::kKey);
    ASSERT_TRUE(other) << other.error().text();
    ASSERT_TRUE(fin_db::flags::set_txn_category(*other, added, "Food"));
  }
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(category_of(added), "Coffee");

  // Other rules: every line again.
  auto rule = fin_app::smart_rules::list(*app)->front().rule;
  // No line was touched, only the rule. A run that looked just at changed lines would miss the
  // three "Blue Cafe" lines that still say "Coffee".
  rule.then.category = "Treats";
  save(rule);
  EXPECT_EQ(run(), 3u);
  // After reopening, the answer is the same as before: all three lines already have the new
  // category.
  reopen();
  EXPECT_EQ(run(), 0u);
}

// The preview reads only the lines that can pass the rule's merchant, account and amount
// conditions; it counts what a test of every line would.
TEST_F(SmartRules, PreviewOfRulesOnAccountsAndAmounts) {
  namespace fsr = fin_ledger::smart_rules;
  const auto other = account("Other");
  // Four of the five lines match the merchant; case and the double space in "BLUE  CAFE" make no
  // difference. The amount of -9'000'000'000'000'000'000 lies close to the lower limit of 64 bits,
  // so the amount conditions must work there without overflow.
  add({{main_, "2026-05-01", -1000, "Blue Cafe", std::nullopt},
       {main_, "2026-05-02", 500, "BLUE  CAFE refund", std::nullopt},
       {other, "2026-05-03", -2500, "Blue Cafe", std::nullopt},
       {other, "2026-05-04", -9'000'000'000'000'000'000, "Blue Cafe", std::nullopt},
       {main_, "2026-05-05", -300, "Grocer", "Food"}});
  // Starts from the "blue cafe" rule and lets the caller alter its conditions. With merchant false
  // the condition is removed before change runs, so such a change must not touch w.merchant.
  const auto with = [&](auto change, bool merchant = true) {
    SmartRule rule = rule_for("blue cafe");
    if (!merchant) rule.when.merchant.reset();
    change(rule.when);
    return rule;
  };
  const struct {
    const char* what;
    SmartRule rule;
    std::uint64_t matched;
  } cases[] = {
      {"merchant", with([](auto&) {}), 4},
      {"starts with", with([](auto& w) {
         w.merchant->how = fsr::TextMatch::StartsWith;
         // The space in front of the text is ignored, otherwise no payee would start with it.
         w.merchant->text = " BLUE CAFE";
       }),
       4},
      {"account", with([&](auto& w) { w.accounts = {other}; }), 2},
      {"money in", with([](auto& w) { w.direction = fsr::Direction::In; }), 1},
      {"money out from", with([](auto& w) {
         w.direction = fsr::Direction::Out;
         // Amounts are compared by size, without the sign. Of the money out, -1000 falls one cent
         // short, while -2500 and the huge amount pass.
         w.min_cents = 1001;
       }),
       2},
      {"up to", with([](auto& w) { w.max_cents = 1000; }), 2},
      {"no merchant",
       with(
           [](auto& w) {
             w.direction = fsr::Direction::Out;
             // Without a merchant the "Grocer" line of -300 passes too, together with the -1000
             // one. The 500 is small enough but is money in.
             w.max_cents = 1000;
           },
           false),
       2},
      {"category only", with([](auto& w) { w.categories = {"food"}; }, false), 1},
  };
  for (const auto& c : cases) {
    const auto preview = fin_app::smart_rules::preview_smart_rule(*app, c.rule);
    ASSERT_TRUE(preview) << c.what << ": " << preview.error().text();
    EXPECT_EQ(preview->matched, c.matched) << c.what;
  }
}

// The payees' lines are kept from one preview to the next: a later preview still counts each line
// as it stands after an edit, an import, a delete and its undo, and a change through another
// connection.
TEST_F(SmartRules, APreviewAfterTheLinesChangedCountsThemAsTheyStand) {
  const auto ids = add({{main_, "2026-05-01", -1000, "Blue Cafe", std::nullopt},
                        {main_, "2026-05-02", -1100, "Blue Cafe", std::nullopt},
                        {main_, "2026-05-03", -1200, "Grocer", std::nullopt}});
  // Each call is a fresh preview of the same rule, so a different count can only come from the
  // lines. 99 stands for a failed preview.
  const auto matched = [&] {
    auto preview = fin_app::smart_rules::preview_smart_rule(*app, rule_for("blue cafe"));
    EXPECT_TRUE(preview) << preview.error().text();
    return preview ? preview->matched : 99;
  };
  EXPECT_EQ(matched(), 2u);
  // The payee is changed with plain SQL, past the functions that normally edit a line, and the
  // next preview must still see it.
  EXPECT_EQ(sql("UPDATE txn SET payee = 'BLUE CAFE 2' WHERE payee = 'Grocer'"), "");
  EXPECT_EQ(matched(), 3u);
  EXPECT_EQ(sql("UPDATE txn SET payee = 'Tea House' WHERE payee = 'BLUE CAFE 2'"), "");
  EXPECT_EQ(matched(), 2u);
  add({main_, "2026-05-04", -1300, "Blue Cafe", std::nullopt});
  EXPECT_EQ(matched(), 3u);
  ASSERT_TRUE(fin_app::trash::delete_transactions(*app, std::vector<std::int64_t>{ids[0]}));
  EXPECT_EQ(matched(), 2u);
  ASSERT_TRUE(fin_app::txn_history::restore_transaction(*app, ids[0]));
  EXPECT_EQ(matched(), 3u);
  {
    auto other = fin_db::Db::open_encrypted(dir / "marlow.db", fin_app::testing::kKey);
    ASSERT_TRUE(other) << other.error().text();
    // The third line, "Tea House" by now, becomes a match through the second connection. With the
    // first two lines and the added one that makes four.
    ASSERT_TRUE(
        fin_db::detail::exec(fin_db::detail::DbAccess::conn(*other),
                             "UPDATE txn SET payee = 'Blue Cafe' WHERE payee = 'Tea House'"));
  }
  EXPECT_EQ(matched(), 4u);
}

}  // namespace
