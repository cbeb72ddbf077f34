// Categories: the list, adding, renaming, merging, hiding, grouping and totals.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace fin_app::testing {
namespace {

// Gives the JSON of the row with exactly this name, case included, or "(none)" when the list has
// no such row. A failed list gives the error's text, so the two can't be confused.
std::string row_of(const App& app, std::string_view name) {
  const auto rows = fin_app::categories::category_list(app);
  if (!rows) return rows.error().text();
  for (const auto& r : *rows)
    if (r.name == name) return fin_core::json::write(to_json(r));
  return "(none)";
}

TEST_F(AppTest, NewStoreListsRuleCategoriesAndTransfer) {
  const auto rows = fin_app::categories::category_list(*app);
  ASSERT_TRUE(rows);
  std::vector<std::string> names;
  // Nothing has been stored yet, so these names come from the rules and the built-in Transfer.
  // Their kind follows from the name: two are income, one is transfer and the rest are expense.
  for (const auto& r : *rows) {
    names.push_back(r.name);
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(r.kind, r.name == "Interest" || r.name == "Salary" ? "income"
                      : r.name == "Transfer"                     ? "transfer"
                                                                 : "expense")
        << r.name;
  }
  // Plain string order, in which upper-case letters come before lower-case ones.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(
      row_of(*app, "Transfer"),
      R"({"name":"Transfer","kind":"transfer","lines":0,"hidden":false,"group":null,"locked":true})");
}

TEST_F(AppTest, StoredCategoriesKeepKindAndCounts) {
  const auto a = account("Checking");
  // The trailing blank is trimmed before the check, so it can't be used to get round the reserved
  // name.
  ASSERT_EQ(outcome(fin_app::categories::add_category(*app, "Transfer ", "expense", std::nullopt)),
            "Transfer is Marlow's own category.");
  // Written straight to the store, past the refusal above, to get a reserved name in other letters
  // and with an ordinary kind.
  ASSERT_TRUE(fin_db::accounts::add_category(db(), "TRANSFER", "expense"));
  line(a, "2026-03-01", -100, "MOVE", "TRANSFER");
  line(a, "2026-03-02", -200, "MOVE AGAIN", "TRANSFER");
  line(a, "2026-03-03", -300, "BAKERY", "Bread");
  ASSERT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Bread", true)), "ok");
  ASSERT_EQ(outcome(fin_app::categories::set_category_group(*app, "Bread", " Food ")), "ok");
  // The stored kind is kept, but the row is locked because that test ignores case.
  EXPECT_EQ(
      row_of(*app, "TRANSFER"),
      R"({"name":"TRANSFER","kind":"expense","lines":2,"hidden":false,"group":null,"locked":true})");
  EXPECT_EQ(
      row_of(*app, "Bread"),
      R"({"name":"Bread","kind":"expense","lines":1,"hidden":true,"group":"Food","locked":false})");
  // The built-in row is listed beside the stored "TRANSFER" and doesn't take over its two lines:
  // rows are told apart by exact name.
  EXPECT_EQ(
      row_of(*app, "Transfer"),
      R"({"name":"Transfer","kind":"transfer","lines":0,"hidden":false,"group":null,"locked":true})");
}

TEST_F(AppTest, AddCategory) {
  // The cases run in order on one store. The kind must be in lower case. The last case adds "Pets"
  // again, which is not an error: it changes the kind to income.
  const std::tuple<const char*, const char*, std::optional<std::string_view>, const char*> cases[] =
      {
          {"  ", "expense", std::nullopt, "Enter a name for the category."},
          {" tRaNsFeR", "transfer", std::nullopt, "Transfer is Marlow's own category."},
          {"Pets", "Expense", std::nullopt, "invalid: unknown kind Expense"},
          {" Pets ", "expense", " Home ", "ok"},
          {"Pets", "income", "  ", "ok"},  // a blank group takes it out of its group
      };
  for (const auto& [name, kind, grp, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(fin_app::categories::add_category(*app, name, kind, grp)), want);
  }
  EXPECT_EQ(
      row_of(*app, "Pets"),
      R"({"name":"Pets","kind":"income","lines":0,"hidden":false,"group":null,"locked":false})");
  // The group given in the fourth case was removed by the fifth, leaving an empty object rather
  // than no setting.
  EXPECT_EQ(setting("categories.groups"), "{}");
}

TEST_F(AppTest, RenameRefusals) {
  ASSERT_TRUE(fin_db::accounts::add_category(db(), "Food", "expense"));
  // "Groceries" has no stored row here, yet it is taken because the rules use it; renaming onto it
  // would quietly join two categories.
  const std::pair<const char*, const char*> cases[] = {
      {" ", "Enter the new name."},
      {"Transfer", "Transfer is Marlow's own category and can't be renamed."},
      {"Groceries", "Groceries is already a category. Merge the two instead."},  // rules only
      {" Food ", "ok"},  // the same name: nothing written
  };
  for (const auto& [to, want] : cases) {
    SCOPED_TRACE(to);
    EXPECT_EQ(outcome(fin_app::categories::rename_category(*app, "Food", to)), want);
  }
  // The source name is guarded too, in any case.
  EXPECT_EQ(outcome(fin_app::categories::rename_category(*app, "transfer", "Moves")),
            "Transfer is Marlow's own category and can't be renamed.");
  // Neither the refusals nor the rename to the same name left an alias behind.
  EXPECT_EQ(setting("categories.aliases"), "(absent)");
}

TEST_F(AppTest, RenameCarriesTheNameThroughSettingsAndRules) {
  const auto a = account("Checking");
  // Filed under the old name, so the rename has a stored line to move as well as the settings that
  // mention it.
  const auto id = line(a, "2026-03-01", -900, "CORNER SHOP", "Groceries");
  set("budgets",
      R"({"monthly":{"Groceries":50000,"Meals":20000,"*":90000},"rollover":["Groceries"]})");
  set("budget.kinds", R"({"Groceries":"fixed"})");
  set("spending.needs", "not json");
  set("split_rules", R"({"groceries":[{"category":"Groceries","basisPoints":10000}]})");
  set("smart_rules",
      R"([{"id":1,"name":"Groceries","enabled":true,"when":{"categories":["Groceries"]},"then":{"category":"Groceries","addTags":["groceries"]}}])");
  set("categories.hidden", R"(["Groceries","Meals"])");
  set(kUserRulesSetting,
      R"([{"contains":"corner shop","category":"Groceries","direction":null,"user":true}])");
  // The rules were written directly to the setting, so the app is opened again to work with them.
  reopen();

  // Both names are trimmed before use.
  ASSERT_EQ(outcome(fin_app::categories::rename_category(*app, " Groceries ", " Meals ")), "ok");
  EXPECT_EQ(fin_db::lines::get_txn(db(), id)->category, "Meals");
  // Meals had a budget of its own, so the two are added: 50000 + 20000 = 70000. Overwriting would
  // lose one of them. The "*" entry is not a category and stays.
  EXPECT_EQ(setting("budgets"), R"({"monthly":{"*":90000,"Meals":70000},"rollover":["Meals"]})");
  EXPECT_EQ(setting("budget.kinds"), R"({"Meals":"fixed"})");
  // A setting that can't be parsed is left exactly as it was and doesn't stop the rename.
  EXPECT_EQ(setting("spending.needs"), "not json");
  // Just the category inside the split changes; the outer key "groceries" is not a category and
  // stays.
  EXPECT_EQ(setting("split_rules"), R"({"groceries":[{"category":"Meals","basisPoints":10000}]})");
  // The rule's own name and its tag read like the category but are the user's text, so they must
  // survive.
  EXPECT_EQ(
      setting("smart_rules"),
      R"([{"id":1,"name":"Groceries","enabled":true,"when":{"categories":["Meals"]},"then":{"category":"Meals","addTags":["groceries"]}}])");
  // Both the old and the new name were hidden; after the rename they are one entry, not two.
  EXPECT_EQ(setting("categories.hidden"), R"(["Meals"])");
  // A setting that didn't exist is not created by the rename.
  EXPECT_EQ(setting("categories.groups"), "(absent)");
  // The pair is what lets built-in rules, which can't be rewritten in the store, give the new
  // name.
  EXPECT_EQ(setting("categories.aliases"), R"([["Groceries","Meals"]])");
  EXPECT_EQ(setting(kUserRulesSetting),
            R"([{"contains":"corner shop","category":"Meals","direction":null,"user":true}])");
  // No user rule covers this payee. The built-in rule files it as "Groceries", and the alias turns
  // that into "Meals".
  EXPECT_EQ(app->rules().categorize("TRADER JOE'S", -100), "Meals");

  // A case change is a rename too; each rename adds its pair.
  ASSERT_EQ(outcome(fin_app::categories::rename_category(*app, "Meals", "meals")), "ok");
  ASSERT_EQ(outcome(fin_app::categories::rename_category(*app, "meals", "Meals")), "ok");
  // Pairs are kept in the order they were made. The way back is a third pair and doesn't cancel
  // the second, so followed in order "Groceries" becomes "Meals", "meals" and "Meals" again.
  EXPECT_EQ(setting("categories.aliases"),
            R"([["Groceries","Meals"],["Meals","meals"],["meals","Meals"]])");
}

// Categories called like the fields of the records that mention categories.
TEST_F(AppTest, RenameKeepsSmartRulesReadable) {
  // The text "id" is a field name, a merchant text, a category and a tag at once, so just its
  // place in the record tells what a rename may change.
  const std::string rules =
      R"([{"id":1,"name":"Pay","enabled":true,"when":{"merchant":{"how":"contains","text":"id"},"categories":["id"]},"then":{"category":"name","addTags":["id"]}}])";
  // Each of these is also a key in the stored rule. Replacing strings without regard to their
  // place would rename the key and make the rule unreadable.
  for (const char* name : {"id", "name", "enabled", "when", "then", "category"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fin_db::accounts::add_category(db(), name, "expense"));
    set("smart_rules", rules);
    ASSERT_EQ(
        outcome(fin_app::categories::rename_category(*app, name, std::string(name) + " renamed")),
        "ok");
    // Read back with the ledger's own reader, which proves that the keys are intact and not merely
    // that the text is valid JSON.
    const auto read = fin_ledger::smart_rules::read_rules(setting("smart_rules"));
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front().id, 1);
    // The merchant text and the tag keep "id" even in the pass that renames the category "id".
    EXPECT_EQ(read->front().when.merchant->text, "id");
    EXPECT_EQ(read->front().then.add_tags, std::vector<std::string>{"id"});
  }
}

TEST_F(AppTest, MergeCategory) {
  const auto a = account("Checking");
  line(a, "2026-03-01", -100, "DINER", "Dining");
  line(a, "2026-03-02", -200, "BISTRO", "Dining");
  set(kUserRulesSetting,
      R"([{"contains":"diner","category":"Dining","direction":null,"user":true}])");
  // Opened again so that the app holds the user rule written straight to the setting.
  reopen();
  // Names are trimmed before they are compared, so " Dining" and "Dining " are the same category.
  // Transfer is refused as a target in any case.
  const std::tuple<const char*, const char*, const char*> refusals[] = {
      {"Dining", " ", "Choose a different category to merge into."},
      {" Dining", "Dining ", "Choose a different category to merge into."},
      {"Dining", "TRANSFER", "Transfer is Marlow's own category and can't be merged."},
  };
  for (const auto& [from, into, want] : refusals) {
    SCOPED_TRACE(want);
    EXPECT_EQ(fin_app::categories::merge_category(*app, from, into, true).error().text(), want);
  }
  // With false the lines move but the user's rules keep the old name, so zero rules are counted.
  const auto merged = fin_app::categories::merge_category(*app, "Dining", "Restaurants", false);
  ASSERT_TRUE(merged) << merged.error().text();
  EXPECT_EQ(fin_core::json::write(to_json(*merged)), R"({"moved":2,"rulesRewritten":0})");
  EXPECT_EQ(setting(kUserRulesSetting),
            R"([{"contains":"diner","category":"Dining","direction":null,"user":true}])");

  // A source without a row, named only in rules: nothing moves, the name still follows.
  const auto again = fin_app::categories::merge_category(*app, "Dining", "Restaurants", true);
  ASSERT_TRUE(again);
  EXPECT_EQ(fin_core::json::write(to_json(*again)), R"({"moved":0,"rulesRewritten":1})");
  // With true the same rule is rewritten, although no lines were left to move.
  EXPECT_EQ(setting(kUserRulesSetting),
            R"([{"contains":"diner","category":"Restaurants","direction":null,"user":true}])");
  // Each merge adds its pair, including the first, which left the rules alone. A repeated pair is
  // not removed.
  EXPECT_EQ(setting("categories.aliases"),
            R"([["Dining","Restaurants"],["Dining","Restaurants"]])");
}

TEST_F(AppTest, HidingCategories) {
  EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Travel", true)), "ok");
  EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Books", true)), "ok");
  EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Travel", true)), "ok");
  // The list is stored in sorted order, and hiding a category twice adds it once.
  EXPECT_EQ(setting("categories.hidden"), R"(["Books","Travel"])");
  set("categories.hidden", R"(["Travel","Books","Travel"])");
  // "Pets" isn't in the list, so nothing is written: the order and the repeated entry stay as they
  // were.
  EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Pets", false)), "ok");
  EXPECT_EQ(setting("categories.hidden"), R"(["Travel","Books","Travel"])");
  // Showing a category again removes both of its entries; leaving one would keep it hidden.
  EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Travel", false)), "ok");
  EXPECT_EQ(setting("categories.hidden"), R"(["Books"])");
  // Hiding and showing Transfer are refused alike, whatever the case of the name.
  for (bool hide : {true, false})
    EXPECT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "transfer", hide)),
              "Transfer is Marlow's own category and stays visible.");
  set("categories.hidden", "[1,2]");
  // An unreadable list counts as nothing hidden. The function returns a plain list, so a caller
  // can't tell this from an empty setting.
  EXPECT_TRUE(fin_app::categories::hidden_categories(*app).empty());
}

TEST_F(AppTest, CategoryChoicesLeaveOutHiddenOnes) {
  ASSERT_TRUE(fin_db::accounts::add_category(db(), "Zoo", "expense"));
  // Stored here and also named by the rules, to show that a name from both sources is offered
  // once.
  ASSERT_TRUE(fin_db::accounts::add_category(db(), "Groceries", "expense"));
  ASSERT_EQ(outcome(fin_app::categories::set_category_hidden(*app, "Shopping", true)), "ok");
  const auto choices = fin_app::categories::category_choices(*app);
  ASSERT_TRUE(choices);
  EXPECT_TRUE(std::is_sorted(choices->begin(), choices->end()));
  EXPECT_EQ(std::count(choices->begin(), choices->end(), "Groceries"), 1);
  EXPECT_EQ(std::count(choices->begin(), choices->end(), "Zoo"), 1);
  EXPECT_EQ(std::count(choices->begin(), choices->end(), "Shopping"), 0);
  // Transfer can't be changed, but it must stay available for filing lines.
  EXPECT_EQ(std::count(choices->begin(), choices->end(), "Transfer"), 1);
}

// A category made by filing a line under a name has that name's own kind.
TEST_F(AppTest, CategoriesMadeByFilingKeepTheirOwnKind) {
  // None of these categories is added first. Each comes into being when a line is filed, and the
  // kind must come from the name; an income category made as an expense would skew the totals.
  const auto a = account("Checking");
  line(a, "2026-03-01", 250000, "ACME PAYROLL", "Salary");
  line(a, "2026-03-02", 12, "SAVINGS INTEREST", "Interest");
  line(a, "2026-03-03", -900, "CORNER SHOP", "Groceries");
  const auto moved = line(a, "2026-03-04", -5000, "TO SAVINGS");
  // Transfer is made here through the app's own call, while the others are made as their lines are
  // stored.
  ASSERT_TRUE(fin_app::transactions::set_category(*app, moved, "Transfer", false));
  const std::pair<const char*, const char*> cases[] = {
      {"Salary", "income"},
      {"Interest", "income"},
      {"Groceries", "expense"},
      {"Transfer", "transfer"},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    // The doubled braces are literal braces for fmt. Transfer alone is locked.
    EXPECT_EQ(row_of(*app, name),
              fmt::format(R"({{"name":"{}","kind":"{}","lines":1,"hidden":false,"group":null,)"
                          R"("locked":{}}})",
                          name, kind, std::string_view(name) == "Transfer"));
  }
  // A renamed income category is still made as one.
  ASSERT_EQ(outcome(fin_app::categories::rename_category(*app, "Salary", "Wages")), "ok");
  reopen();
  const auto b = account("Other");
  // "Wages" is not a name the rules start with, so its kind has to survive the rename and the
  // reopening. The row counts two lines, the renamed salary and this one.
  line(b, "2026-03-05", 1000, "SIDE JOB", "Wages");
  EXPECT_EQ(
      row_of(*app, "Wages"),
      R"({"name":"Wages","kind":"income","lines":2,"hidden":false,"group":null,"locked":false})");
}

// A rename or merge whose last write fails leaves the store, the settings, the aliases and the
// rules as they were.
TEST_F(AppTest, RenameAndMergeChangeEverythingOrNothing) {
  const auto a = account("Checking");
  const auto id = line(a, "2026-03-01", -900, "CORNER SHOP", "Groceries");
  set("budgets", R"({"monthly":{"Groceries":50000}})");
  set(kUserRulesSetting,
      R"([{"contains":"corner shop","category":"Groceries","direction":null,"user":true}])");
  reopen();
  // Fails just the update of the user rules, the last write, so the earlier changes to lines,
  // budgets and aliases have to be undone. An update trigger fires only if the setting already
  // exists, which is why it is stored above.
  ASSERT_EQ(sql("CREATE TRIGGER rules_stuck BEFORE UPDATE ON setting WHEN NEW.key = 'user_rules' "
                "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"),
            "");
  // Both cases run on the same store, so the merge also relies on the rename having left nothing
  // behind.
  const std::pair<const char*, std::function<std::string()>> cases[] = {
      {"rename",
       [&] { return outcome(fin_app::categories::rename_category(*app, "Groceries", "Meals")); }},
      {"merge",
       [&] {
         const auto merged = fin_app::categories::merge_category(*app, "Groceries", "Meals", true);
         return merged ? std::string("ok") : merged.error().text();
       }},
  };
  for (const auto& [what, run] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(run(), "database error: disk on fire");
    // The line, the budgets, the alias list and the category rows must all read as before; a
    // half-done change would split one category into two.
    EXPECT_EQ(fin_db::lines::get_txn(db(), id)->category, "Groceries");
    EXPECT_EQ(setting("budgets"), R"({"monthly":{"Groceries":50000}})");
    EXPECT_EQ(setting("categories.aliases"), "(absent)");
    EXPECT_EQ(row_of(*app, "Meals"), "(none)");
    // The rules held in memory are checked as well: the user rule for this payee, and the built-in
    // one below, which a leftover alias would turn into "Meals".
    EXPECT_EQ(app->rules().categorize("CORNER SHOP", -100), "Groceries");
    EXPECT_EQ(app->rules().categorize("TRADER JOE'S", -100), "Groceries");
  }
}

TEST_F(AppTest, CategoryGroups) {
  // The group is trimmed, but the category is kept exactly as given: " Rent" with its blank is the
  // key that gets stored.
  ASSERT_EQ(outcome(fin_app::categories::set_category_group(*app, " Rent", " Home ")), "ok");
  ASSERT_EQ(outcome(fin_app::categories::set_category_group(*app, "Bills", "Home")), "ok");
  EXPECT_EQ(setting("categories.groups"), R"({" Rent":"Home","Bills":"Home"})");
  // Leaving a group removes the entry for that category and keeps the others.
  ASSERT_EQ(outcome(fin_app::categories::set_category_group(*app, "Bills", std::nullopt)), "ok");
  EXPECT_EQ(setting("categories.groups"), R"({" Rent":"Home"})");
}

TEST_F(AppTest, CategoryTotalsOfAPeriod) {
  const auto a = account("Checking");
  line(a, "2026-03-01", -900, "CAFE", "Coffee");
  line(a, "2026-03-20", -400, "BAKERY");
  line(a, "2026-02-20", -700, "CAFE AGAIN", "Coffee");
  line(a, "2026-03-05", 50'000, "PAYROLL", "Salary");
  // Any day picks the whole period around it, so March 20 counts although the day given is the
  // 15th, and February 20 doesn't.
  const auto out = fin_app::side_books::side_categories(*app, day("2026-03-15"), Grain::Month,
                                                        false, std::nullopt);
  ASSERT_TRUE(out) << out.error().text();
  std::string text;
  for (const auto& r : *out) text += fin_core::json::write(to_json(r)) + "\n";
  // Spending is shown as positive cents, largest first here. The salary is left out, and a line
  // without a category appears as "Uncategorized".
  EXPECT_EQ(
      text,
      "{\"category\":\"Coffee\",\"cents\":900}\n{\"category\":\"Uncategorized\",\"cents\":400}\n");
  // With true the totals are of income rather than spending, taken over the whole year, so Salary
  // comes first.
  EXPECT_EQ(
      fin_app::side_books::side_categories(*app, day("2026-03-15"), Grain::Year, true, std::nullopt)
          ->front(),
      (CategoryRow{"Salary", 50'000}));
  EXPECT_EQ(grain_of("Week").error().text(), "unknown grain: Week");
}

}  // namespace
}  // namespace fin_app::testing
