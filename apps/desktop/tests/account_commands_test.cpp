// The commands of accounts, categories, merchant names, saved views and watch lists through the
// dispatcher.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "commands_fixture.hpp"
#include "fin_core/money.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;
using Json = fin_core::json::Json;

using AccountCommands = CommandsTest;

// The tests send commands by name with JSON arguments and compare the answers word for word, so a
// change to a message or to the order of keys fails here. A table of steps runs in order on the
// same books: later rows rely on the ids and names that earlier ones made. An expected text that
// starts with "! " is a refusal, and "null" is a success with nothing to return. `answer` gives
// the text of a reply, `value` the parsed JSON, used where only part of it matters.
TEST_F(AccountCommands, Accounts) {
  // Names and kinds are trimmed and matched without regard to case: " checking " is accepted and
  // "everyday" clashes with "Everyday". The HSA account is listed with kind "investment".
  // 100000000001 cents is 1,000,000,000.01, refused as too large. Account 2 asks for group
  // "Travel" but is listed under "travel", the spelling account 1 used first. Account 9 does not
  // exist, which each setter must report.
  const Step steps[] = {
      {"add_manual_account", R"({"name":" Everyday ","kind":" checking ","balanceCents":12345})",
       "1"},
      {"add_manual_account", R"({"name":"Health","kind":"hsa","balanceCents":0})", "2"},
      {"add_manual_account", R"({"name":"Card","kind":"Credit card","balanceCents":0})",
       "! Choose one of: Checking, Savings, Cash, Brokerage, Retirement, HSA, 529 college "
       "savings."},
      {"add_manual_account", R"({"name":"Owed","kind":"Cash","balanceCents":-1})",
       "! A balance can't be negative here. Money owed goes in as a debt."},
      {"add_manual_account", R"({"name":"everyday","kind":"Cash","balanceCents":0})",
       "! You already have an account or holding called everyday."},
      {"add_manual_account", R"({"name":"Jar","kind":"Cash"})",
       "! invalid args `balanceCents` for command `add_manual_account`: command "
       "add_manual_account missing required key balanceCents"},
      {"set_opening_balance", R"({"accountId":2,"cents":500})", "null"},
      {"set_opening_balance", R"({"accountId":2,"cents":100000000001})",
       "! That amount is too large."},
      {"set_opening_balance", R"({"accountId":9,"cents":5})", "! No such account."},
      {"set_amounts_reversed", R"({"accountId":1,"reversed":true})", "null"},
      {"set_amounts_reversed", R"({"accountId":9,"reversed":true})", "! No such account."},
      {"set_account_group", R"({"accountId":1,"group":" travel "})", "null"},
      {"set_account_group", R"({"accountId":2,"group":"Travel"})", "null"},
      {"set_account_group", R"({"accountId":2,"group":"not in a GROUP"})",
       "! Choose another name for the group."},
      {"set_account_group", R"({"accountId":9,"group":"Travel"})", "! No such account."},
      {"accounts", "{}",
       R"([{"id":1,"name":"Everyday","kind":"checking","balanceCents":12345,"openingCents":12345,"amountsReversed":true,"side":"personal","owner":"joint","group":"travel","visibility":"shared"},)"
       R"({"id":2,"name":"Health","kind":"investment","balanceCents":500,"openingCents":500,"amountsReversed":null,"side":"personal","owner":"joint","group":"travel","visibility":"shared"}])"},
      // Not given: the sign convention is undecided again; a blank group takes the account out.
      {"set_amounts_reversed", R"({"accountId":1})", "null"},
      {"set_account_group", R"({"accountId":1,"group":"   "})", "null"},
      {"set_account_group", R"({"accountId":2})", "null"},
      {"side_suggestions", "{}", "[]"},
  };
  run(steps);
  // The listing in the table ran before the steps that clear the sign convention and the groups,
  // so the accounts are read again. Both a blank group (account 1) and a missing one (account 2)
  // must come back as null.
  const auto rows = value("accounts");
  EXPECT_EQ(rows[0]["amountsReversed"], nullptr);
  EXPECT_EQ(rows[0]["group"], nullptr);
  EXPECT_EQ(rows[1]["group"], nullptr);
}

TEST_F(AccountCommands, Sides) {
  // A transaction's side is trimmed, so " Business " passes, while an account's side is quoted
  // back with its space, as in " all". 2026-02-30 has the right shape but is no calendar day, and
  // is refused. Grains are case-sensitive: "Month" is unknown. In the row with `from` 5 and `to`
  // "x" the wrong type is reported, not the bad date, because arguments are decoded before days
  // are read. The one line of -4200 gives spending 4200 and net 0 - 4200 = -4200.
  const Step steps[] = {
      {"add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})", "1"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-02-03","cents":-4200,"payee":"Adobe Creative Cloud","category":"Software","note":""})",
       "1"},
      {"set_txn_side", R"({"id":1,"side":"Business","remember":true})", "0"},
      {"set_txn_side", R"({"id":1,"side":"desk"})", "! Unknown side \"desk\"."},
      {"set_txn_side", R"({"id":1,"side":" Business "})", "0"},
      {"set_txn_side", R"({"id":1})",
       "! invalid args `side` for command `set_txn_side`: command set_txn_side missing required "
       "key side"},
      {"set_txn_side", R"({"id":7,"side":"business"})", "! No such transaction."},
      {"set_account_side", R"({"accountId":1,"side":"all"})", "! Unknown side \"all\"."},
      {"set_account_side", R"({"accountId":1,"side":" all"})", "! Unknown side \" all\"."},
      {"set_account_side", R"({"accountId":1,"side":"business"})", "null"},
      {"categories", R"({"day":"2026-02-10","grain":"month","income":false})",
       R"([{"category":"Software","cents":4200}])"},
      {"categories", R"({"day":"2026-02-30","grain":"month","income":false})",
       "! not a date: 2026-02-30"},
      {"cash_flow", R"({"from":"2026-02-01","to":"2026-02-28","grain":"month","side":"personal"})",
       R"([{"period":"2026-02","incomeCents":0,"spendingCents":4200,"netCents":-4200,"count":1}])"},
      {"cash_flow", R"({"from":"2026-02-01","to":"2026-02-28","grain":"fortnight"})",
       "! unknown grain: fortnight"},
      // Days are trimmed; a refused day, period or side gives the reader's own text.
      {"cash_flow", R"({"from":" 2026-02-01 ","to":"2026-02-28","grain":"month","side":"all"})",
       R"([{"period":"2026-02","incomeCents":0,"spendingCents":4200,"netCents":-4200,"count":1}])"},
      {"cash_flow", R"({"from":"2026-02-01","to":"x","grain":"month"})", "! not a date: x"},
      {"cash_flow", R"({"from":5,"to":"x","grain":"month"})",
       "! invalid args `from` for command `cash_flow`: invalid type: integer `5`, expected a "
       "string"},
      {"categories", R"({"day":"2026-02-10","grain":"Month","income":true,"side":"all"})",
       "! unknown grain: Month"},
      {"categories", R"({"day":"2026-02-10","grain":"month","income":true,"side":"nope"})",
       "! Unknown side \"nope\"."},
      {"categories", R"({"day":"2026-02-10","grain":"month","income":false,"side":null})",
       R"([{"category":"Software","cents":4200}])"},
  };
  run(steps);
}

TEST_F(AccountCommands, TwentyGroupsAtMost) {
  // The ids must come out as 1 to 21, because the next loop uses its counter as the account id;
  // ASSERT stops the test if they do not. Doubled braces are fmt's way to write a single one, so i
  // = 3 sends {"name":"A3","kind":"Cash","balanceCents":0}.
  for (int i = 1; i <= 21; ++i) {
    ASSERT_EQ(answer("add_manual_account",
                     fmt::format(R"({{"name":"A{}","kind":"Cash","balanceCents":0}})", i)),
              std::to_string(i));
  }
  // Twenty accounts in twenty different groups reach the limit exactly; account 21 is left without
  // one for the checks below.
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(answer("set_account_group", fmt::format(R"({{"accountId":{},"group":"G{}"}})", i, i)),
              "null");
  }
  // G21 would be the twenty-first group, so it is refused.
  EXPECT_EQ(answer("set_account_group", R"({"accountId":21,"group":"G21"})"),
            "! You can have up to 20 groups.");
  // The limit counts groups, not accounts: "g7" matches the existing G7 without regard to case, so
  // nothing new is made.
  EXPECT_EQ(answer("set_account_group", R"({"accountId":21,"group":"g7"})"), "null");
  // Index 20 is account 21. It takes the group's stored spelling, not the "g7" that was sent.
  EXPECT_EQ(value("accounts")[20]["group"], "G7");
}

TEST_F(AccountCommands, Categories) {
  // Renaming Pets to " Pets " succeeds, since the trimmed name is its own, but merging Vet into "
  // Vet " is refused for the same reason. The kind is case-sensitive here, unlike an account's:
  // "Income" is unknown. Transfer is protected in any case and with spaces around it, as "
  // transfer " and "TRANSFER" show. The merge moves 0 lines because no transaction was ever filed
  // under Vet.
  const Step steps[] = {
      {"add_category", R"({"name":" Pets ","kind":"expense","group":"Home"})", "null"},
      {"add_category", R"({"name":"Toys","kind":"Income"})", "! invalid: unknown kind Income"},
      {"add_category", R"({"name":" transfer ","kind":"expense"})",
       "! Transfer is Marlow's own category."},
      {"add_category", R"({"name":"  ","kind":"expense"})", "! Enter a name for the category."},
      {"rename_category", R"({"old":"Pets","new":" Pets "})", "null"},
      {"rename_category", R"({"old":"Transfer","new":"Moves"})",
       "! Transfer is Marlow's own category and can't be renamed."},
      {"rename_category", R"({"old":"Pets","new":""})", "! Enter the new name."},
      {"rename_category", R"({"old":"Pets","new":"Animals"})", "null"},
      {"add_category", R"({"name":"Vet","kind":"expense"})", "null"},
      {"merge_category", R"({"from":"Vet","into":" Vet ","rewriteRules":false})",
       "! Choose a different category to merge into."},
      {"merge_category", R"({"from":"Vet","into":"","rewriteRules":false})",
       "! Choose a different category to merge into."},
      {"merge_category", R"({"from":"Vet","into":"Animals"})",
       "! invalid args `rewriteRules` for command `merge_category`: command merge_category "
       "missing required key rewriteRules"},
      {"merge_category", R"({"from":"Vet","into":"Animals","rewriteRules":false})",
       R"({"moved":0,"rulesRewritten":0})"},
      {"set_category_hidden", R"({"name":"TRANSFER","hidden":true})",
       "! Transfer is Marlow's own category and stays visible."},
      {"set_category_hidden", R"({"name":"Animals","hidden":true})", "null"},
      {"set_category_group", R"({"name":"Animals","group":" Family "})", "null"},
  };
  run(steps);
  // Stays null if no row is called Animals, so the comparison after the loop fails instead of
  // passing unnoticed.
  Json animals;
  for (const auto& row : value("category_list")) {
    if (row["name"] == "Animals") animals = row;
    // Vet must be gone through the merge and Pets through the rename; neither may stay behind as
    // an empty category.
    EXPECT_NE(row["name"], "Vet");
    EXPECT_NE(row["name"], "Pets");
  }
  // The whole row is compared: " Family " was trimmed and replaced the group Home given when the
  // category was added as Pets, so the rename kept the same category.
  EXPECT_EQ(
      fin_core::json::write(animals),
      R"({"group":"Family","hidden":true,"kind":"expense","lines":0,"locked":false,"name":"Animals"})");
  const auto choices = value("category_choices");
  EXPECT_TRUE(std::is_sorted(choices.begin(), choices.end()));
  // A hidden category leaves the choices but stays in `category_list`, where the loop above found
  // it; otherwise it could not be shown again.
  EXPECT_EQ(std::find(choices.begin(), choices.end(), "Animals"), choices.end());
  EXPECT_EQ(answer("set_category_group", R"({"name":"Animals","group":null})"), "null");
  EXPECT_EQ(answer("set_category_hidden", R"({"name":"Animals","hidden":false})"), "null");
  // Read anew, because `choices` is a copy taken while Animals was hidden.
  const auto shown = value("category_choices");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Animals"), shown.end());
}

TEST_F(AccountCommands, MerchantNames) {
  ASSERT_EQ(
      answer("add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})"),
      "1");
  // Three lines under one spelling and two under another, so that the counts in the group tell the
  // two names apart.
  add_lines(1, 3, "2026-03-01", -500, "AMZN Mktp US");
  add_lines(1, 2, "2026-03-05", -700, "Amazon Prime");
  const auto groups = value("merchant_lookalikes");
  // ASSERT, because the next checks index the first group; the groups are printed if the count is
  // wrong.
  ASSERT_EQ(groups.size(), 1u) << groups;
  EXPECT_EQ(groups[0]["suggested"], "AMZN Mktp US");
  EXPECT_EQ(
      groups[0]["names"],
      Json::parse(R"([{"name":"AMZN Mktp US","lines":3},{"name":"Amazon Prime","lines":2}])"));
  // The merge answers with the number of lines it changed, 3 + 2 = 5. A single string for `names`
  // is refused, not taken as a list of one. The name given to transaction 1 afterwards applies to
  // that line alone.
  const Step steps[] = {
      {"merge_merchants", R"({"names":["AMZN Mktp US","Amazon Prime"],"into":"Amazon"})", "5"},
      {"merge_merchants", R"({"names":"Amazon Prime","into":"Amazon"})",
       "! invalid args `names` for command `merge_merchants`: invalid type: string \"Amazon "
       "Prime\", expected a sequence"},
      {"set_merchant_name", R"({"id":1,"name":"The Shop"})", "null"},
      {"set_merchant_name", R"({"id":99,"name":"The Shop"})", "! not found: transaction 99"},
  };
  run(steps);
  const auto rows = value("all_transactions", R"({"from":"2026-03-01","to":"2026-03-31"})");
  // The list runs from newest to oldest, so transaction 1, the first line added, is last of the
  // five at index 4. Its own name wins over the merged one, which index 0 still shows.
  EXPECT_EQ(rows[4]["merchant"], "The Shop");
  EXPECT_EQ(rows[0]["merchant"], "Amazon");
  // Leaving the name out clears it. The row then has no `merchant` key at all, so a reader must
  // test for the key and not for null.
  EXPECT_EQ(answer("set_merchant_name", R"({"id":1})"), "null");
  EXPECT_FALSE(value("all_transactions", R"({"from":"2026-03-01","to":"2026-03-01"})")[0].contains(
      "merchant"));
  // A merge also leaves a smart rule named after its target.
  const auto rules = value("smart_rules");
  ASSERT_FALSE(rules.empty());
  EXPECT_EQ(rules[0]["name"], "Merge into Amazon");

  // A second pair of similar names, needed because the Amazon pair has already been merged.
  add_lines(1, 2, "2026-03-08", -900, "Costco Whse 1");
  add_lines(1, 1, "2026-03-08", -900, "COSTCO GAS");
  const auto more = value("merchant_lookalikes");
  ASSERT_FALSE(more.empty()) << more;
  // The key is taken from the answer, so the test does not depend on how keys are formed.
  // `Json(key).dump()` adds the quotes and escapes that make it a valid JSON string.
  const std::string key = more[0]["key"].get<std::string>();
  EXPECT_EQ(answer("dismiss_lookalike", fmt::format(R"({{"key":{}}})", Json(key).dump())), "null");
  // Other groups may remain and an empty list passes too; only the dismissed key must not come
  // back.
  for (const auto& group : value("merchant_lookalikes")) EXPECT_NE(group["key"], key);
}

TEST_F(AccountCommands, SavedViewsAndWatchLists) {
  // Saving "coffee" replaces "Coffee" in its place in the list and as a whole: the query "cafe" is
  // not carried over. A view needs days or both dates, and "2026-1-31" fails for its one-digit
  // month. Deleting an unknown name answers with the unchanged list, and " TRIP " finds Trip.
  // Watch lists are saved as a complete set: after two refused saves the last row still reads back
  // Coffee and Fuel.
  const Step steps[] = {
      {"saved_views", "{}", "[]"},
      {"save_view", R"({"view":{"name":" Coffee ","query":" cafe ","days":30}})",
       R"([{"name":"Coffee","query":"cafe","onlyUncategorized":false,"side":"","days":30}])"},
      {"save_view",
       R"({"view":{"name":"Trip","from":"2026-01-01","to":"2026-01-31","side":"personal","onlyUncategorized":true}})",
       R"([{"name":"Coffee","query":"cafe","onlyUncategorized":false,"side":"","days":30},{"name":"Trip","query":"","onlyUncategorized":true,"side":"personal","from":"2026-01-01","to":"2026-01-31"}])"},
      {"save_view", R"({"view":{"name":"coffee","days":7}})",
       R"([{"name":"coffee","query":"","onlyUncategorized":false,"side":"","days":7},{"name":"Trip","query":"","onlyUncategorized":true,"side":"personal","from":"2026-01-01","to":"2026-01-31"}])"},
      {"save_view", R"({"view":{"name":"Bare"}})",
       "! A view needs a number of days or both dates."},
      {"save_view", R"({"view":{"name":"Bare","from":"2026-01-01","to":"2026-1-31"}})",
       "! Dates must be YYYY-MM-DD."},
      {"save_view", R"({"view":{"name":"Bare","days":-1}})",
       "! invalid args `view` for command `save_view`: invalid value for field `days`: expected an "
       "unsigned 32-bit integer"},
      {"save_view", R"({"view":{"days":3}})",
       "! invalid args `view` for command `save_view`: missing field `name`"},
      {"delete_view", R"({"name":"nothing"})",
       R"([{"name":"coffee","query":"","onlyUncategorized":false,"side":"","days":7},{"name":"Trip","query":"","onlyUncategorized":true,"side":"personal","from":"2026-01-01","to":"2026-01-31"}])"},
      {"delete_view", R"({"name":" TRIP "})",
       R"([{"name":"coffee","query":"","onlyUncategorized":false,"side":"","days":7}])"},
      {"watch_lists", "{}", "[]"},
      {"save_watch_lists",
       R"({"lists":[{"name":" Coffee ","query":" cafe "},{"name":"Fuel","query":"gas"}]})",
       R"([{"name":"Coffee","query":"cafe"},{"name":"Fuel","query":"gas"}])"},
      {"save_watch_lists",
       R"({"lists":[{"name":"Coffee","query":"cafe"},{"name":" coffee ","query":"x"}]})",
       "! You already have a watch list called coffee."},
      {"save_watch_lists", R"({"lists":[{"name":"Coffee"}]})",
       "! invalid args `lists` for command `save_watch_lists`: missing field `query`"},
      {"watch_lists", "{}", R"([{"name":"Coffee","query":"cafe"},{"name":"Fuel","query":"gas"}])"},
  };
  run(steps);
  // One view, "coffee", is left from the table, so 29 more make exactly 30. Each success answers
  // with the list, which starts with '['; a refusal would start with '!'.
  for (int i = 0; i < 29; ++i) {
    ASSERT_EQ(
        answer("save_view", fmt::format(R"({{"view":{{"name":"V{:02}","days":1}}}})", i)).front(),
        '[');
  }
  // This would be the thirty-first view. Its name is new, so it cannot pass as a replacement.
  EXPECT_EQ(answer("save_view", R"({"view":{"name":"One too many","days":1}})"),
            "! Keep it to 30 saved views or fewer.");
  std::string many = R"({"lists":[)";
  // Builds 21 lists, one over the limit, with a comma before each but the first. The closing "]}"
  // is added in the call below.
  for (int i = 0; i < 21; ++i)
    many += fmt::format(R"({}{{"name":"L{}","query":"q"}})", i ? "," : "", i);
  EXPECT_EQ(answer("save_watch_lists", many + "]}"), "! Keep it to 20 watch lists or fewer.");

  // A setting that no longer reads is told, and nothing is written over it.
  books->with([](fin_app::App& a) { ASSERT_TRUE(a.db().set_setting("saved_views", "{oops")); });
  // `rfind` from position 0 returns 0 only if the text starts with the given words. The rest of
  // the message is left open, so the reason that follows is not pinned.
  EXPECT_EQ(answer("saved_views").rfind("! saved views are unreadable: ", 0), 0u);
  // Saving has to read the stored views first, so it stops with the same message as the listing.
  EXPECT_EQ(answer("save_view", R"({"view":{"name":"X","days":1}})")
                .rfind("! saved views are unreadable: ", 0),
            0u);
}

}  // namespace
}  // namespace marlow_desktop_lib
