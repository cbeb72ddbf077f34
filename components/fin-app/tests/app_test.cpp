// The application object: what it brings in from the store when it is built.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_db/history.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_app::testing {
namespace {

// "(none)" stands for a payee that no rule matches.
std::string category_of(const App& app, std::string_view payee, std::int64_t cents) {
  return app.rules().categorize(payee, cents).value_or("(none)");
}

// The app asks the shared clock each time, so moving it changes today() without a rebuild.
TEST_F(AppTest, NewStoreHasTheStarterRulesOnly) {
  EXPECT_EQ(app->rules().rules(), fin_ledger::rules::RuleSet::starter().rules());
  EXPECT_EQ(app->today(), day("2026-03-15"));
  clock->set(day("2026-04-01"));
  EXPECT_EQ(app->today(), day("2026-04-01"));
}

// Learned rules are read when the app is built, so each changed setting needs a reopen() to take
// effect.
TEST_F(AppTest, LoadsLearnedRulesAndSkipsUnreadableOnes) {
  set(kUserRulesSetting,
      R"([{"contains":"blue bottle","category":"Coffee","direction":null,"user":true}])");
  reopen();
  EXPECT_EQ(category_of(*app, "BLUE BOTTLE #12", -500), "Coffee");

  // Text that is not JSON, an object in place of the list, and an entry with fields missing each
  // leave just the starter rules, and the app still opens.
  for (const char* bad : {"not json", R"({"contains":"x"})", R"([{"contains":"x"}])"}) {
    SCOPED_TRACE(bad);
    set(kUserRulesSetting, bad);
    reopen();
    EXPECT_EQ(app->rules().rules(), fin_ledger::rules::RuleSet::starter().rules());
  }
}

TEST_F(AppTest, ReplaysCategoryRenamesOnBuiltInRules) {
  // The renames are applied in their stored order, so Groceries becomes Food and then Meals.
  EXPECT_EQ(category_of(*app, "TRADER JOE'S", -100), "Groceries");
  set(categories::kAliasesSetting, R"([["Groceries","Food"],["Food","Meals"]])");
  set(kUserRulesSetting,
      R"([{"contains":"corner shop","category":"Groceries","direction":null,"user":true}])");
  reopen();
  EXPECT_EQ(category_of(*app, "TRADER JOE'S", -100), "Meals");
  // Learned rules were rewritten when the rename happened; replaying leaves them.
  EXPECT_EQ(category_of(*app, "CORNER SHOP", -100), "Groceries");

  // A list of renames that cannot be read is skipped whole, and the built-in names stay.
  for (const char* bad : {"[[1,2]]", R"({"Groceries":"Food"})", "[["}) {
    SCOPED_TRACE(bad);
    set(categories::kAliasesSetting, bad);
    reopen();
    EXPECT_EQ(category_of(*app, "TRADER JOE'S", -100), "Groceries");
  }
}

TEST_F(AppTest, ClearsALeftOverHistoryActor) {
  // Stands for an actor still set when the app was last closed. Building the new App clears it.
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "rule"));
  reopen();
  const auto actor = fin_db::history::history_actor(db());
  ASSERT_TRUE(actor);
  EXPECT_EQ(*actor, std::nullopt);
}

// The setting is read from the store at each call, so no reopen is needed. A missing value, a
// repeated name in the object and a list where an object is due all give an empty result, not an
// error.
TEST_F(AppTest, JsonSettingFallsBackToEmpty) {
  using Aliases = categories::Aliases;
  EXPECT_TRUE(app->json_setting<Aliases>("categories.aliases").empty());
  set("categories.aliases", R"([["A","B"]])");
  EXPECT_EQ(app->json_setting<Aliases>("categories.aliases"), (Aliases{{"A", "B"}}));
  set("categories.groups", R"({"Food":"Home","Food":"Away"})");
  EXPECT_TRUE(app->json_setting<categories::GroupMap>("categories.groups").empty());
  set("categories.groups", R"([["Food","Home"]])");
  EXPECT_TRUE(app->json_setting<categories::GroupMap>("categories.groups").empty());
  set("categories.groups", R"({"Food":"Home"})");
  EXPECT_EQ(app->json_setting<categories::GroupMap>("categories.groups"),
            (categories::GroupMap{{"Food", "Home"}}));
}

}  // namespace
}  // namespace fin_app::testing
