// The stored household, the owners of accounts, lines and split parts, and the mine, yours and
// ours report, on a real store with a fixed clock (2026-03-15).
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/mine_yours.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::testing {
namespace {

namespace hh = fin_app::household;

// Ann's name has spaces around it and Bob's is empty, so tests can see trimming and the "Person 2"
// label. Tests also compare the stored setting with this exact text to show that nothing was
// rewritten.
constexpr std::string_view kCouple =
    R"({"people":[{"id":"ann","name":" Ann ","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0},)"
    R"({"id":"bob","name":"","birthDate":"1981-01-02","retireAge":65,"ssAnnualCents":0}],)"
    R"("streams":[{"id":"s1","label":"Pay","person":0,"annualCents":100}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5})";

class HouseholdAppTest : public AppTest {
 protected:
  // No household is stored here; a test that needs the couple calls store_couple itself. The id
  // maker counts up from id1, so ids_ tells how many ids have been given and an id's number tells
  // when.
  void SetUp() override {
    AppTest::SetUp();
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
  }
  void store_couple() { set(hh::kSetting, kCouple); }
  hh::Household couple() { return *hh::Household::deserialize(kCouple); }
  int ids_ = 0;
};

TEST_F(HouseholdAppTest, TheExampleStandsInUntilSaved) {
  auto h = hh::stored(*app);
  ASSERT_TRUE(h) << h.error().text();
  // The example person has no id, and the setting is still absent afterwards: reading the example
  // neither gives ids nor saves anything.
  EXPECT_EQ(h->people.at(0).id, "");
  EXPECT_EQ(h->people.at(0).name, "You");
  EXPECT_EQ(setting("household"), "(absent)");
  // outcome turns a result into text, either the error's words or what the function makes of the
  // value, so success and failure are compared the same way.
  EXPECT_EQ(outcome(hh::is_saved(*app), [](bool b) { return b ? "saved" : "example"; }), "example");

  hh::Household sample = *h;
  // Lower case on purpose, as saving is expected to store the state as TX.
  sample.state = "tx";
  ASSERT_EQ(outcome(hh::save(*app, sample)), "ok");
  EXPECT_EQ(ids_, 2);  // the person and the stream
  auto again = hh::stored(*app);
  EXPECT_EQ(again->state, "TX");
  // The stream was given id1, so the person has id2.
  EXPECT_EQ(again->people[0].id, "id2");
  EXPECT_TRUE(*hh::is_saved(*app));
  EXPECT_EQ(hh::stored(*app)->serialize(), again->serialize());
}

TEST_F(HouseholdAppTest, IdsAreGivenOnReadAndWrittenBackOnce) {
  set(hh::kSetting,
      R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX","salaryCents":1,)"
      R"("contributionCents":0,"spendingCents":1,"cashCents":1,"taxableCents":1,"traditionalCents":1,)"
      R"("rothCents":1,"ssAnnualCents":0})");
  // This stored form is flat, with neither people nor streams. Reading it through a writable app
  // builds both, gives them ids and stores the result.
  auto first = hh::stored(*app);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->streams.at(0).id, "id1");
  const std::string written = setting("household");
  // Ten characters are enough to show that the flat form has been replaced by the one that starts
  // with people.
  EXPECT_EQ(written.substr(0, 10), R"({"people":)");
  EXPECT_EQ(hh::stored(*app)->streams.at(0).id, "id1");
  // Still two after the second read, so that read found the stored ids and asked for no new ones.
  EXPECT_EQ(ids_, 2);
  EXPECT_EQ(setting("household"), written);
}

TEST_F(HouseholdAppTest, IdsKeptOnceAreWhatEveryReadAnswers) {
  set(hh::kSetting,
      R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX","salaryCents":1,)"
      R"("contributionCents":0,"spendingCents":1,"cashCents":1,"taxableCents":1,"traditionalCents":1,)"
      R"("rothCents":1,"ssAnnualCents":0})");
  const std::string flat = setting("household");
  // Through a const App the household can be read but not stored, so each read below has to make
  // up its ids again.
  const App& reader = *app;
  // A read that may not write gives ids for its own answer only.
  EXPECT_EQ(hh::viewed(reader)->streams.at(0).id, "id1");
  // The read before this one used id1 for the stream and id2 for the person. Nothing was kept, so
  // this one goes on with id3 and id4.
  EXPECT_EQ(hh::of_plan(reader, std::nullopt)->streams.at(0).id, "id3");
  EXPECT_EQ(setting("household"), flat);

  // Two more ids, id5 and id6, are given here, and this time they are stored. From now on reads
  // through the const App answer these two.
  ASSERT_EQ(outcome(hh::keep_ids(*app)), "ok");
  const std::string kept = setting("household");
  EXPECT_NE(kept, flat);
  // Taken after the ids are kept, so that the loop's reads and its repeated keep_ids calls can be
  // shown to ask for none.
  const int given = ids_;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(hh::viewed(reader)->streams.at(0).id, "id5");
    EXPECT_EQ(hh::viewed(reader)->people.at(0).id, "id6");
    ASSERT_EQ(outcome(hh::keep_ids(*app)), "ok");
  }
  EXPECT_EQ(ids_, given);
  EXPECT_EQ(setting("household"), kept);
}

TEST_F(HouseholdAppTest, RefusalsStoreNothing) {
  store_couple();
  hh::Household h = couple();
  h.people[0].birthDate = "1981/06/15";
  EXPECT_EQ(outcome(hh::save(*app, h)), "Enter birth dates as YYYY-MM-DD.");
  h = couple();
  h.state = "T1";
  EXPECT_EQ(outcome(hh::save(*app, h)), "State should be a two-letter code like TX.");
  // Equal to the raw text, spaces in Ann's name included, so the refused saves did not even store
  // a tidied copy.
  EXPECT_EQ(setting("household"), kCouple);
  // A refused save must not hand the names to the router either.
  EXPECT_TRUE(app->router().names().empty());
  EXPECT_EQ(outcome(hh::of_plan(*app, 7), [](const auto&) { return "a plan"; }),
            "That plan no longer exists.");
  // h still holds the state T1 from above, so a preview refuses the same household with the same
  // words as a save.
  EXPECT_EQ(outcome(hh::preview(*app, h), [](const auto&) { return "input"; }),
            "State should be a two-letter code like TX.");
}

TEST_F(HouseholdAppTest, SavingKeepsPersonIdsAndMasksTrimmedNames) {
  store_couple();
  hh::Household sent = couple();
  // Both a missing id and one of spaces count as not given. The stored ids are put back by
  // position: the first person gets ann again and the second bob.
  sent.people[0].id = "";
  sent.people[1].id = " ";
  ASSERT_EQ(outcome(hh::save(*app, sent)), "ok");
  auto h = hh::stored(*app);
  EXPECT_EQ(h->people[0].id, "ann");
  EXPECT_EQ(h->people[1].id, "bob");
  // Ann's name arrives trimmed, while Bob's empty one keeps its place, so the list has an entry
  // for both people.
  EXPECT_EQ(app->router().names(), (std::vector<std::string>{"Ann", ""}));
}

TEST_F(HouseholdAppTest, AnUnreadableHouseholdLeavesTheBooksOpen) {
  const auto a = account("Checking");
  // Written straight through fin_db, because the app's own call checks the person against the
  // household and ann is not in the example that stands in here.
  ASSERT_EQ(outcome(fin_db::owners::set_account_owner(app->db(), fin_db::ledger::AccountId{a},
                                                      fin_db::owners::Owner::Person{"ann"})
                        .map_error(store_error)),
            "ok");
  set(hh::kSetting, "");
  // is_saved asks only whether something is stored, so it answers true even for a text that cannot
  // be parsed.
  EXPECT_TRUE(*hh::is_saved(*app));
  auto h = hh::stored(*app);
  ASSERT_FALSE(h);
  // Only the first twelve characters are compared, which leaves the parser's detail out of the
  // test.
  EXPECT_EQ(h.error().text().substr(0, 12), "parse error ");
  // The owner view must not fail with the household: ann cannot be looked up, so the account falls
  // back to Joint.
  auto who = fin_app::owners::view(*app);
  ASSERT_TRUE(who) << who.error().text();
  EXPECT_EQ(who->account(a), std::nullopt);  // Joint
  // Naming a person needs the household's people, so the parse error comes back unchanged. Joint
  // needs nobody looked up and is accepted.
  EXPECT_EQ(outcome(owners::set_account_owner(*app, a, "ann")), h.error().text());
  EXPECT_EQ(outcome(owners::set_account_owner(*app, a, "joint")), "ok");
  // Saving still works: there is simply no previous household.
  EXPECT_EQ(outcome(hh::save(*app, couple())), "ok");
}

TEST_F(HouseholdAppTest, OwnersResolveThroughLinesPartsAndAccounts) {
  store_couple();
  const auto ann_account = account("Ann's");
  const auto split = line(ann_account, "2026-03-01", -1000, "Shop");
  const auto own = line(ann_account, "2026-03-02", -500, "Cafe");
  ASSERT_EQ(outcome(owners::set_account_owner(*app, ann_account, "ann")), "ok");
  // The parts add up to the line, -600 + -400 = -1000. They have no owners yet; those are set by
  // position below.
  const fin_db::ledger::SidedSplit parts[] = {{"Food", fin_core::money::Money(-600), std::nullopt},
                                              {"Fun", fin_core::money::Money(-400), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), split, parts));

  // The owners are matched to the parts by position, so their number must equal the number of
  // parts.
  EXPECT_EQ(outcome(owners::set_split_owners(*app, split, {"bob"})),
            fmt::format("invalid: transaction {} has 2 split parts, not 1", split));
  // A person's id is matched exactly, so " BOB" is not bob, although the word joint is taken in
  // any case and with spaces around it.
  EXPECT_EQ(outcome(owners::set_split_owners(*app, split, {" BOB", std::nullopt})),
            "That person isn't in the household.");
  // An empty entry gives the part no owner of its own, so it follows the line.
  ASSERT_EQ(outcome(owners::set_split_owners(*app, split, {"bob", std::nullopt})), "ok");
  ASSERT_EQ(outcome(owners::set_txn_owner(*app, own, "bob")), "ok");

  auto who = fin_app::owners::view(*app);
  ASSERT_TRUE(who);
  EXPECT_EQ(who->part(split, ann_account, 0), "bob");
  EXPECT_EQ(who->part(split, ann_account, 1), "ann");  // follows the line, then the account
  EXPECT_EQ(who->line(own, ann_account), "bob");
  // The line list carries each part's own owner, none where the part follows its line.
  const auto part_owners = [&] {
    // The range covers 1 March alone, so the split line is the only row and at(0) is that line;
    // the Cafe line is dated the day after.
    const auto rows =
        fin_app::transactions::list(*app, day("2026-03-01"), day("2026-03-01"), false);
    if (!rows) return rows.error().text();
    std::string out;
    for (const auto& owner : rows->at(0).split_owners) out += owner.value_or("-") + " ";
    return out;
  };
  EXPECT_EQ(part_owners(), "bob - ");

  // Bob leaves: his line is Joint, not the account's owner.
  hh::Household alone = couple();
  alone.people.pop_back();
  ASSERT_EQ(outcome(hh::save(*app, alone)), "ok");
  // The view is taken again because who was worked out while Bob was still in the household.
  who = fin_app::owners::view(*app);
  EXPECT_EQ(who->line(own, ann_account), std::nullopt);
  EXPECT_EQ(who->part(split, ann_account, 0), std::nullopt);
  // Bob's part keeps an owner of its own, now shown as joint, and does not become "-". Otherwise
  // it would follow the line and pass to Ann, who owns the account.
  EXPECT_EQ(part_owners(), "joint - ");
  ASSERT_EQ(outcome(owners::set_split_owners(*app, split, {std::nullopt, std::nullopt})), "ok");
  EXPECT_EQ(part_owners(), "- - ");

  // Clearing the line's own owner is what makes it follow the account again, which belongs to Ann.
  ASSERT_EQ(outcome(owners::set_txn_owner(*app, own, std::nullopt)), "ok");
  EXPECT_EQ(fin_app::owners::view(*app)->line(own, ann_account), "ann");
}

TEST_F(HouseholdAppTest, AChoiceNamesTheSamePersonLater) {
  // A stored flat household's person has no id until one is kept, as the books open; the
  // list, read where nothing may be written, must give that person's id each time.
  const auto a = account("Checking");
  set(hh::kSetting, R"({"birthDate":"1981-06-15","retireAge":62,"filing":"single","state":"TX",)"
                    R"("salaryCents":0,"contributionCents":0,"spendingCents":1,"cashCents":1,)"
                    R"("taxableCents":1,"traditionalCents":1,"rothCents":1,"ssAnnualCents":0})");
  // salaryCents is 0 here and the person gets id1, whereas the flat household with a salary gives
  // its first id to the stream.
  ASSERT_EQ(outcome(hh::keep_ids(*app)), "ok");
  const App& reader = *app;
  auto choices = owners::choices(reader);
  ASSERT_TRUE(choices);
  EXPECT_EQ((*choices)[0].id, "id1");
  // The id goes from the list into the change and comes back from the view; an id made up afresh
  // for the list would be refused as unknown.
  EXPECT_EQ(outcome(owners::set_account_owner(*app, a, (*choices)[0].id)), "ok");
  EXPECT_EQ(fin_app::owners::view(*app)->account(a), (*choices)[0].id);
  EXPECT_EQ(owners::choices(reader)->at(0).id, "id1");
}

TEST_F(HouseholdAppTest, OwnerChangesAnswerPlainly) {
  store_couple();
  const auto a = account("Checking");
  const auto t = line(a, "2026-01-10", -100, "Shop");
  // The empty text, the one with a dot and the one of 65 characters are refused as ids, while zed
  // is well formed but names nobody and gets another answer. The bob row must stay last: it leaves
  // the line with an owner of its own, which the closed January check below depends on.
  const std::pair<std::string, std::string> texts[] = {
      {"JOINT", "ok"},
      {" joint ", "ok"},
      {"", "Pick someone in the household, or Joint."},
      {"a.b", "Pick someone in the household, or Joint."},
      {std::string(65, 'a'), "Pick someone in the household, or Joint."},
      {"zed", "That person isn't in the household."},
      {"bob", "ok"},
  };
  for (const auto& [text, want] : texts)
    EXPECT_EQ(outcome(owners::set_txn_owner(*app, t, text)), want) << text;
  EXPECT_EQ(outcome(owners::set_txn_owner(*app, 999, "bob")), "No such transaction.");
  EXPECT_EQ(outcome(owners::set_txn_private(*app, 999, true)), "No such transaction.");
  EXPECT_EQ(outcome(owners::set_txn_private(*app, t, true)), "ok");
  EXPECT_EQ(outcome(owners::set_account_owner(*app, 999, "bob")), "No such account.");

  auto choices = owners::choices(*app);
  ASSERT_TRUE(choices);
  // Ann's name is trimmed, Bob is named by his place since he has no name, and Joint comes after
  // the people.
  EXPECT_EQ(*choices, (std::vector<owners::OwnerChoice>{
                          {"ann", "Ann"}, {"bob", "Person 2"}, {"joint", "Joint"}}));

  // A closed month holding a line that would move refuses the account's change; a line with
  // an owner of its own does not move.
  ASSERT_TRUE(fin_app::close::close_month(*app, "2026-01"));
  EXPECT_EQ(outcome(owners::set_account_owner(*app, a, "ann")), "ok");
  // This line has no owner of its own, so it follows the account, which is Ann's by now. Giving
  // the account to Bob would move it after February is closed.
  const auto moving = line(a, "2026-02-10", -100, "Shop");
  ASSERT_TRUE(fin_app::close::close_month(*app, "2026-02"));
  EXPECT_EQ(outcome(owners::set_account_owner(*app, a, "bob")),
            "February 2026 is closed. Reopen it on the Close page to change it.");
  // The closed month also refuses a change to the line's own owner, not only one that comes
  // through the account.
  EXPECT_EQ(outcome(owners::set_txn_owner(*app, moving, "bob")),
            "February 2026 is closed. Reopen it on the Close page to change it.");
}

TEST_F(HouseholdAppTest, MineYoursOurs) {
  store_couple();
  const auto ann = account("Ann's");
  const auto joint = account("Joint");
  ASSERT_EQ(outcome(owners::set_account_owner(*app, ann, "ann")), "ok");
  line(ann, "2026-01-31", 300000, "Pay", "Salary");
  line(ann, "2026-02-01", -5000, "Grocer", "Food");
  // Flagged as a refund below, this lowers Food spending to 5000 - 1000 = 4000 and is not added to
  // Ann's income of 300000.
  const auto refund = line(ann, "2026-02-01", 1000, "Grocer", "Food");
  // A transfer is not spending but does leave the account: Ann holds 300000 - 5000 + 1000 - 7000 =
  // 289000.
  line(ann, "2026-02-01", -7000, "Move", "Transfer");
  // Flagged as netted below, so it is missing from Joint's spending while its 9000 still counts in
  // what the account owes.
  const auto netted = line(joint, "2026-02-01", -9000, "Card");
  const auto shared = line(joint, "2026-02-01", -2000, "Cafe");
  // Dated after the report's last day, yet counted in the balance: the joint account owes 9000 +
  // 2000 + 1 = 11001.
  line(joint, "2026-03-01", -1, "Later");
  ASSERT_TRUE(fin_db::flags::set_refund(db(), std::vector<std::int64_t>{refund}, true));
  ASSERT_TRUE(fin_db::flags::set_netted(db(), std::vector<std::int64_t>{netted}, true));
  // The parts add up to -2000. Bob gets the Food part of 1500; the other has no category or owner,
  // so 500 shows as Uncategorized under Joint.
  const fin_db::ledger::SidedSplit parts[] = {{"Food", fin_core::money::Money(-1500), std::nullopt},
                                              {"", fin_core::money::Money(-500), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), shared, parts));
  ASSERT_EQ(outcome(owners::set_split_owners(*app, shared, {"bob", std::nullopt})), "ok");
  // The category is trimmed before it is stored. The amount is for one month, so over the report's
  // two months the budget becomes 2 x 50000 = 100000.
  ASSERT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", " Food ", 50000)), "ok");
  // A budget of 0 is kept and listed, unlike no budget at all.
  ASSERT_EQ(outcome(mine_yours::set_owner_budget(*app, "joint", "Rent", 0)), "ok");

  // Spaces around the dates are dropped. The two days fall in January and February, so months is
  // 2: calendar months touched are counted, not days.
  auto r = mine_yours::report(*app, " 2026-01-31", "2026-02-01 ");
  ASSERT_TRUE(r) << r.error().text();
  // Balances follow the account and spending follows the part: Bob shows 1500 spent but holds and
  // owes 0, because the money left the joint account.
  EXPECT_EQ(
      fin_core::json::write(mine_yours::to_json(*r)),
      R"({"from":"2026-01-31","to":"2026-02-01","months":2,"owners":[)"
      R"({"id":"ann","label":"Ann","incomeCents":300000,"spendingCents":4000,"holdsCents":289000,"owesCents":0,"byCategory":{"Food":4000},"budgets":[{"category":"Food","budgetCents":100000,"monthlyCents":50000,"spentCents":4000}]},)"
      R"({"id":"bob","label":"Person 2","incomeCents":0,"spendingCents":1500,"holdsCents":0,"owesCents":0,"byCategory":{"Food":1500},"budgets":[]},)"
      R"({"id":"joint","label":"Joint","incomeCents":0,"spendingCents":500,"holdsCents":0,"owesCents":11001,"byCategory":{"Uncategorized":500},"budgets":[{"category":"Rent","budgetCents":0,"monthlyCents":0,"spentCents":0}]}]})");
  EXPECT_EQ(outcome(mine_yours::report(*app, "2026-02-02", "2026-02-01"),
                    [](const auto&) { return "report"; }),
            "The start date is after the end date.");
  EXPECT_EQ(outcome(mine_yours::report(*app, "2026/02/01", "2026-02-01"),
                    [](const auto&) { return "report"; }),
            "not a date: 2026/02/01");
}

TEST_F(HouseholdAppTest, OwnerBudgets) {
  store_couple();
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "  ", 1)), "Choose a category.");
  // The owner is taken exactly as sent, so a leading space makes it unknown, whereas the category
  // is trimmed.
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, " ann", "Food", 1)),
            "Choose someone in the household.");
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", -1)),
            "A budget can't be negative.");
  // As every budget taken from the page.
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", 100'000'000'001)),
            "That amount is too large.");
  // The limit itself, 100'000'000'000 cents or $1,000,000,000, is accepted; the cent more tried
  // above is not.
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", 100'000'000'000)), "ok");
  ASSERT_EQ(outcome(mine_yours::set_owner_budget(*app, "joint", "Rent", 1)), "ok");
  // Setting the same owner and category again replaces the amount: 2 is stored, and Joint's Rent
  // is left alone.
  ASSERT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", 2)), "ok");
  EXPECT_EQ(setting("budgets.owners"), R"({"ann":{"Food":2},"joint":{"Rent":1}})");
  // No amount removes the budget, and since Food was Ann's only one, her whole entry goes with it.
  ASSERT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", std::nullopt)), "ok");
  EXPECT_EQ(setting("budgets.owners"), R"({"joint":{"Rent":1}})");

  // Unreadable budgets are never overwritten; the report shows none.
  set("budgets.owners", R"({"ann":{"Food":"x"}})");
  // A change has to read the stored budgets first, so it stops here with the parser's words and
  // leaves the text as it was.
  EXPECT_EQ(outcome(mine_yours::set_owner_budget(*app, "ann", "Food", 2)),
            R"(saved owner budgets are unreadable: invalid type: string "x", expected i64)");
  EXPECT_EQ(setting("budgets.owners"), R"({"ann":{"Food":"x"}})");
  auto r = mine_yours::report(*app, "2026-03-01", "2026-03-31");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->owners[0].budgets.empty());
}

}  // namespace
}  // namespace fin_app::testing
