// Suggested changes: the stored record, the checks and summaries of each kind, the limits of
// outside assistants, deciding by compare-and-set, pruning, and approval with its authors.
#include "fin_app/assistants/proposals.hpp"

#include <chrono>
#include <regex>

#include "app_fixture.hpp"
#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/json.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::testing {
namespace {

namespace p = fin_app::proposals;
using books_test::error_of;
using p::Proposal;
using p::Status;

// The fixture adds one checking account to AppTest and helpers that go through the same store
// function the program uses, so each test starts from records that have passed the checks of their
// kind.
class Proposals : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    checking_ = account("Checking");
  }
  // The payee is the same on each call, so two of these lines belong to one merchant; the approval
  // test needs that for its "plus 1 more". The default of -450 cents is what the summaries word as
  // -$4.50.
  std::int64_t coffee(std::string_view on = "2026-03-02", std::int64_t cents = -450,
                      std::optional<std::string> category = std::nullopt) {
    return line(checking_, on, cents, "BLUE BOTTLE COFFEE #12", std::move(category));
  }
  // The reason is passed with blanks around it so that a test can see it trimmed to "why". A
  // refusal is reported as a nonfatal failure and gives back an empty Proposal, so the test goes
  // on with an empty id.
  Proposal stored(p::ProposedChange change, std::optional<std::string_view> batch = {}) {
    auto made = p::store_proposal(*app, std::move(change), " why ", batch);
    EXPECT_TRUE(made) << made.error().text();
    return made ? *made : Proposal{};
  }
  // Reads the raw text under the key prefix and the id, past the reader of proposals, so a test
  // can see what is really stored; a pruned record gives "(absent)".
  std::string stored_text(const Proposal& proposal) {
    return setting(std::string(p::kKeyPrefix) + proposal.id);
  }
  // Who made the line's newest change.
  std::string author(std::int64_t id) {
    // The newest change is expected at the front of the history. The line must have at least one
    // change, since front() of an empty list is undefined.
    return fin_db::history::txn_history(db(), id).value().front().who;
  }
  std::int64_t checking_ = 0;
};

TEST(ProposalRecord, WrittenInFieldOrderOrSortedAndReadStrictly) {
  Proposal proposal{"00000000000000000001-00002-00003",
                    1773460800,
                    p::BudgetChange{"Dining", 20000},
                    "Monthly budget of $200.00 for Dining",
                    "",
                    Status::Pending,
                    std::nullopt,
                    std::nullopt};
  const std::string text = fin_core::json::write(p::to_json(proposal));
  // An unset result is still written, as null, while an unset batch is left out altogether.
  // to_json keeps the order of the fields; to_value below gives the same data with its keys
  // sorted, so the two texts must not be compared with each other.
  EXPECT_EQ(text,
            R"({"id":"00000000000000000001-00002-00003","at":1773460800,)"
            R"("change":{"kind":"budget","category":"Dining","monthlyCents":20000},)"
            R"("summary":"Monthly budget of $200.00 for Dining","reason":"","status":"pending",)"
            R"("result":null})");
  // Equality covers the whole record, so a field that the writer or the reader dropped would show
  // here.
  EXPECT_EQ(p::proposal_from_text(text).value(), proposal);
  proposal.batch = "ask-20260314-3";
  EXPECT_EQ(fin_core::json::write(p::to_value(proposal)),
            R"({"at":1773460800,"batch":"ask-20260314-3",)"
            R"("change":{"category":"Dining","kind":"budget","monthlyCents":20000},)"
            R"("id":"00000000000000000001-00002-00003","reason":"","result":null,)"
            R"("status":"pending","summary":"Monthly budget of $200.00 for Dining"})");

  // Every kind survives the trip through its text.
  goals::Goal goal{"", "Trip", 100000, 0, "2027-01-01", {{4, std::nullopt}}};
  // With the budget change above these make up the kinds that are tried. The optional parts are
  // given both ways: a goal link without its number, one split part without a side and one with
  // "business".
  const p::ProposedChange kinds[] = {
      p::CategoryChange{7, "Dining", true},
      p::NoteChange{7, "n", "a,b"},
      p::GoalChange{goal},
      p::ScenarioChange{"S", "retire at 60"},
      p::CancelMarkChange{"Netflix", false},
      p::RuleChange{7, "Coffee"},
      p::SplitChange{7, {{"Food", -100, std::nullopt}, {"Home", -200, "business"}}}};
  for (const auto& change : kinds) {
    proposal.change = change;
    EXPECT_EQ(p::proposal_from_text(fin_core::json::write(p::to_json(proposal))).value(), proposal)
        << p::kind_of(change);
  }

  // Each text has one fault, in this order: no id, the id given twice, an unknown status, an
  // unknown kind, a rule without its category, a change that is an array, and text that is not
  // JSON. None of them has a "result", which is allowed, so that is not why they are refused.
  const char* refused[] = {
      R"({"at":1,"change":{"kind":"rule","txnId":1,"category":"x"},"summary":"","reason":"","status":"pending"})",
      R"({"id":"a","id":"b","at":1,"change":{"kind":"rule","txnId":1,"category":"x"},"summary":"","reason":"","status":"pending"})",
      R"({"id":"a","at":1,"change":{"kind":"rule","txnId":1,"category":"x"},"summary":"","reason":"","status":"waiting"})",
      R"({"id":"a","at":1,"change":{"kind":"transfer","txnId":1},"summary":"","reason":"","status":"pending"})",
      R"({"id":"a","at":1,"change":{"kind":"rule","txnId":1},"summary":"","reason":"","status":"pending"})",
      R"({"id":"a","at":1,"change":["rule",1,"x"],"summary":"","reason":"","status":"pending"})",
      "not json",
  };
  for (const char* bad : refused) EXPECT_FALSE(p::proposal_from_text(bad)) << bad;
  // Unknown keys are ignored, and "result" and "batch" may be absent.
  EXPECT_TRUE(p::proposal_from_text(
      R"({"id":"a","at":1,"change":{"kind":"rule","txnId":1,"category":"x","extra":2},"summary":"","reason":"","status":"failed","more":true})"));
}

// Ids are compared as text, so each part is padded with zeros to a fixed width; without the
// padding a shorter number could sort after a longer one.
TEST(ProposalRecord, IdsSortInTheOrderTheyWereMade) {
  using namespace std::chrono;
  const system_clock::time_point at{seconds(1'773'460'800) + microseconds(123'456)};
  // The first part is microseconds since the epoch in 20 digits: 1773460800 s and 123456 us give
  // 1773460800123456. The second part keeps the last five digits, so 104211 becomes 04211.
  EXPECT_EQ(p::format_id(at, 104'211, 0), "00001773460800123456-04211-00000");
  // The third part wraps in the same way: 100001 becomes 00001, and the width of the id stays as
  // it was.
  EXPECT_EQ(p::format_id(at, 7, 100'001), "00001773460800123456-00007-00001");
  // A time before the epoch counts as zero, since a minus sign would break both the width and the
  // order.
  EXPECT_EQ(p::format_id(system_clock::time_point{} - seconds(5), 1, 2),
            "00000000000000000000-00001-00002");
}

// Each case goes through store_proposal, which tidies the fields, checks them against the books
// and words the summary. The line ids must therefore be real, except where the refusal of an
// unknown id is the point.
TEST_F(Proposals, EachKindIsTidiedCheckedAndWorded) {
  const auto id = coffee();
  // This line is already filed under Coffee and is -3000 cents, so the split of -1000 and -2000
  // adds up while -1000 and -1000 does not.
  const auto filed = coffee("2026-03-03", -3000, "Coffee");
  const std::string words = "BLUE BOTTLE COFFEE #12 -$4.50 on 2026-03-02";
  // One character longer than the 60 that a budget's category keeps.
  const std::string sixty_one(61, 'e');
  struct Case {
    p::ProposedChange change;
    // One column serves both outcomes, because the loop compares the summary if the change was
    // stored and the error text if it was refused.
    std::string summary_or_error;
  };
  // The edges to watch: "Total" in any letter case means the overall budget, kept as "*", but
  // "totals" is an ordinary category. Zero cents words a removal, and 10,000,000,000 cents is the
  // largest budget, one more being refused. A split of one part is refused even when it equals the
  // amount. Empty note and tags are accepted, while a blank category, payee or scenario name is
  // not.
  const Case cases[] = {
      {p::CategoryChange{id, "  Dining ", false},
       "File " + words + " under Dining (now no category)"},
      {p::CategoryChange{id, "Dining", true},
       "File " + words +
           " under Dining (now no category), and file this merchant that way from now on"},
      {p::CategoryChange{id, " ", false}, "Give a category."},
      {p::CategoryChange{999, "Dining", false},
       "There is no transaction 999. Use the transactions tool to find ids."},
      {p::RuleChange{filed, "Coffee"},
       "Remember: file blue bottle coffee under Coffee from now on"},
      {p::NoteChange{id, "", ""}, "Note on " + words + ": \"\""},
      {p::NoteChange{id, " team ", "work, cafe"},
       "Note on " + words + ": \"team\", tags: work, cafe"},
      {p::SplitChange{filed, {{"Groceries", -1000, {}}, {"Household", -2000, {}}}},
       "Split BLUE BOTTLE COFFEE #12 -$30.00 on 2026-03-03: $10.00 Groceries, $20.00 Household"},
      {p::SplitChange{filed, {{"Groceries", -3000, {}}}},
       "A split needs two or more parts that add up to the amount."},
      {p::SplitChange{filed, {{"Groceries", -1000, {}}, {"Household", -1000, {}}}},
       "A split needs two or more parts that add up to the amount."},
      {p::BudgetChange{" Total ", 20000}, "Overall monthly budget of $200.00"},
      {p::BudgetChange{"totals", 20000}, "Monthly budget of $200.00 for totals"},
      {p::BudgetChange{"TOTAL", 0}, "Remove the monthly budget for *"},
      {p::BudgetChange{"Dining", 0}, "Remove the monthly budget for Dining"},
      {p::BudgetChange{"Dining", 10'000'000'000}, "Monthly budget of $100,000,000.00 for Dining"},
      {p::BudgetChange{"Dining", 10'000'000'001},
       "Give a category and a monthly amount from 0 up."},
      {p::BudgetChange{"Dining", -1}, "Give a category and a monthly amount from 0 up."},
      {p::BudgetChange{sixty_one, 100}, "Monthly budget of $1.00 for " + sixty_one.substr(0, 60)},
      {p::CancelMarkChange{" Netflix ", true}, "Add Netflix to your list of payments to cancel"},
      {p::CancelMarkChange{"Netflix", false}, "Take Netflix off your list of payments to cancel"},
      {p::CancelMarkChange{"", true}, "Give the payee exactly as the recurring tool shows it."},
      {p::GoalChange{{"", " Trip ", 100000, 0, "2027-01-01", {}}},
       "Savings goal \"Trip\": $1,000.00 by 2027-01-01 ($0.00 saved so far)"},
      {p::GoalChange{{"", "Trip", 0, 0, "2027-01-01", {}}},
       "A goal needs a name, a target above zero and a saved amount of zero or more."},
      {p::GoalChange{{"", "Trip", 1, -1, "2027-01-01", {}}},
       "A goal needs a name, a target above zero and a saved amount of zero or more."},
      {p::GoalChange{{"", "Trip", 1, 0, " 2027-13-01", {}}}, "not a date:  2027-13-01"},
      {p::ScenarioChange{" ", "retire at 60"}, "Give the scenario a name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary_or_error);
    // A fresh proposal is stored for each accepted case and none is approved, so the line still
    // has no category when the later cases word it.
    const auto made = p::store_proposal(*app, c.change, "", std::nullopt);
    EXPECT_EQ(made ? made->summary : made.error().text(), c.summary_or_error);
  }
  // The tidied fields are what is stored.
  const auto goal = stored(p::GoalChange{{"", std::string(80, 'g'), 5, 0, " 2027-01-01", {}}});
  const auto& kept = std::get<p::GoalChange>(goal.change).goal;
  EXPECT_EQ(kept.name, std::string(60, 'g'));
  EXPECT_EQ(kept.by_date, " 2027-01-01");  // kept untrimmed
  EXPECT_EQ(goal.reason, "why");
  // The letter takes two bytes in UTF-8, so 61 of them are 122 bytes. The 120 bytes kept are 60
  // whole letters, which shows that the limit counts characters and does not cut one in half.
  std::string multi;
  for (int i = 0; i < 61; ++i) multi += "\u00e9";
  const auto category = stored(p::CategoryChange{id, multi, false});
  EXPECT_EQ(std::get<p::CategoryChange>(category.change).category, multi.substr(0, 120));
  // A proposal stored without a batch has no such key in its text, not even a null.
  EXPECT_EQ(stored_text(category).find("\"batch\""), std::string::npos);
}

// propose is the way in for outside assistants and adds two conditions to those of store_proposal:
// the switch must be on, and fewer than 25 proposals may be pending.
TEST_F(Proposals, OutsideAssistantsNeedTheSwitchAndAFreeSlot) {
  const auto budget = p::BudgetChange{"Dining", 100};
  // Nothing in this test has turned the switch on yet, so an unset switch reads as off.
  EXPECT_EQ(error_of(p::propose(*app, budget, "")),
            "Suggesting changes is off in Marlow. The person can turn on \"Let assistants suggest "
            "changes\" in Marlow's Settings, Assistants.");
  // The refusal comes before anything is written.
  EXPECT_EQ(p::proposals(*app).value().size(), 0u);
  // The value must match exactly: "On", "yes" and the empty text all leave suggestions off, so an
  // unexpected value does not open the door.
  for (const char* value : {"On", "yes", ""}) {
    set(p::kSuggestSetting, value);
    EXPECT_FALSE(p::suggestions_allowed(*app).value()) << value;
  }
  ASSERT_TRUE(p::set_suggestions_allowed(*app, true));
  EXPECT_EQ(setting(p::kSuggestSetting), "on");

  // Ask's pending proposals count toward the limit; decided ones do not.
  for (int i = 0; i < 4; ++i) stored(budget, "ask-20260315-0");
  // This one is declined at once, to show that it takes no slot.
  const auto decided = stored(budget);
  ASSERT_TRUE(p::decline_proposal(*app, decided.id));
  // Four pending from Ask and these 20 make 24; the declined one would have made it 25. The next
  // fills the last slot, and the one after that is refused.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(p::propose(*app, budget, ""));
  EXPECT_EQ(p::pending_proposals(*app).value().size(), 24u);
  ASSERT_TRUE(p::propose(*app, budget, ""));  // the 25th
  EXPECT_EQ(error_of(p::propose(*app, budget, "")),
            "25 suggestions are already waiting for the person in Marlow. Ask them to review those "
            "first.");
}

TEST_F(Proposals, ListingIsNewestFirstAndSkipsWhatDoesNotRead) {
  const auto first = stored(p::BudgetChange{"A", 1});
  const auto second = stored(p::BudgetChange{"B", 1});
  // The listing can rely on the ids for its order, because the later proposal has the greater id.
  EXPECT_LT(first.id, second.id);
  set(std::string(p::kKeyPrefix) + "zzz", "{broken");
  // The broken record is skipped without an error. Its key "zzz" sorts after the digits of a real
  // id, so it would have come first had it been listed.
  const auto list = p::proposals(*app).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, second.id);
  EXPECT_EQ(list[1].id, first.id);
}

// A decision goes through only while the stored record is still pending. That holds against a
// second decision in this App and against one made through another connection.
TEST_F(Proposals, DecidingOnceByCompareAndSet) {
  const auto one = stored(p::BudgetChange{"A", 1});
  EXPECT_EQ(error_of(p::decline_proposal(*app, "nothing")), "That suggestion is gone.");
  const auto declined = p::decline_proposal(*app, one.id);
  ASSERT_TRUE(declined);
  EXPECT_EQ(declined->status, Status::Declined);
  // Declining tells a missing proposal from a decided one, while approving answers both with a
  // single sentence.
  EXPECT_EQ(error_of(p::decline_proposal(*app, one.id)), "That suggestion was already decided.");
  EXPECT_EQ(error_of(p::approve_proposal(*app, one.id)),
            "That suggestion is gone or was already decided.");

  // A second process over the same file sees it at its next read and loses the race.
  const auto two = stored(p::BudgetChange{"B", 1});
  // A separate connection to the same file stands for another process, sharing no memory with the
  // first App.
  auto other_db = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(other_db);
  // Keep leaves the history's actor as it is stored; without it, opening an App clears the actor,
  // as the last test of this file shows.
  App other(std::move(*other_db), clock, App::ActorAtStart::Keep);
  // The first proposal is already declined, so the newest pending one is the second.
  EXPECT_EQ(p::pending_proposals(other).value().front().id, two.id);
  ASSERT_TRUE(p::decline_proposal(other, two.id));
  EXPECT_EQ(error_of(p::approve_proposal(*app, two.id)),
            "That suggestion is gone or was already decided.");
  // Calling decide directly meets the same check, so the rule does not depend on what
  // approve_proposal looks at first.
  EXPECT_EQ(error_of(p::decide(*app, two.id, Status::Approved, std::nullopt)),
            "That suggestion was already decided.");
}

// Pending and decided records are counted apart: 50 decided ones may stay, however many are
// pending.
TEST_F(Proposals, OnlyTheNewestFiftyDecidedStay) {
  std::vector<Proposal> made;
  // 52 pending proposals are far past the 25 that propose allows, so that limit is not applied by
  // store_proposal.
  for (int i = 0; i < 52; ++i) made.push_back(stored(p::BudgetChange{"A", 1}));
  const auto oldest = made.front();
  // Decide the oldest last: pruning goes by id, not by the time of the decision.
  for (std::size_t i = 1; i < 51; ++i) ASSERT_TRUE(p::decline_proposal(*app, made[i].id));
  EXPECT_EQ(p::proposals(*app).value().size(), 52u);  // 50 decided: nothing pruned
  // The 51st decision sets off the pruning. The oldest has the lowest id, so it is dropped itself,
  // although it was decided last.
  ASSERT_TRUE(p::decline_proposal(*app, oldest.id));
  // What is left is 50 decided and the one that was never decided, 51 in all.
  const auto left = p::proposals(*app).value();
  EXPECT_EQ(left.size(), 51u);
  EXPECT_EQ(stored_text(oldest), "(absent)");
  EXPECT_EQ(left.front().status, Status::Pending);  // the pending one is never pruned
}

// The history's author comes from the proposal: "assistant" without a batch, "ask" with an Ask
// batch. Lines filed along with the chosen one are marked "rule", and later changes made by hand
// are marked "you".
TEST_F(Proposals, ApprovalNamesTheProposerThenTheRuleThenYou) {
  // It has the same merchant as the next line and no category, so approving the remembered filing
  // below reaches it too.
  const auto older = coffee("2026-03-01");
  const auto by_assistant = coffee("2026-03-02");
  const auto by_ask = line(checking_, "2026-03-03", -900, "CORNER DELI", std::nullopt);
  const auto assistant = stored(p::CategoryChange{by_assistant, "Coffee", true});
  const auto ask = stored(p::RuleChange{by_ask, "Lunch"}, "ask-20260315-1");

  const auto approved = p::approve_proposal(*app, assistant.id);
  ASSERT_TRUE(approved) << approved.error().text();
  EXPECT_EQ(approved->status, Status::Approved);
  // The "1 more" is the older line.
  EXPECT_EQ(approved->result, "Filed under Coffee, plus 1 more from the same merchant.");
  // The answer and the stored record must be equal, so that a later listing shows the same status
  // and result.
  EXPECT_EQ(p::proposal_from_text(stored_text(assistant)).value(), *approved);
  EXPECT_EQ(author(by_assistant), "assistant");
  EXPECT_EQ(author(older), "rule");

  ASSERT_TRUE(p::approve_proposal(*app, ask.id));
  EXPECT_EQ(p::proposals(*app).value().front().result, "Remembered.");
  // Approving the rule also leaves a change on the line it was made from, and that change carries
  // the proposer's name rather than "rule".
  EXPECT_EQ(author(by_ask), "ask");
  // The actor is set just for the approval and is unset again afterwards; were it left, the change
  // made by hand below would be marked "ask".
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);

  ASSERT_TRUE(transactions::set_category(*app, by_ask, "Dining", false));
  EXPECT_EQ(author(by_ask), "you");
  EXPECT_EQ(error_of(p::approve_proposal(*app, ask.id)),
            "That suggestion is gone or was already decided.");
}

TEST_F(Proposals, EveryKindIsCarriedOutOrStoredFailed) {
  // The amount equals the parts of the split below, -1000 and -2000.
  const auto id = coffee("2026-03-02", -3000);
  // An actor is set beforehand so that putting it back can be told apart from merely clearing it.
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "statement"));
  struct Case {
    p::ProposedChange change;
    std::string result;
  };
  // The order matters for the payments to cancel: the mark is added and then taken off, which is
  // why the list is empty at the end.
  const Case cases[] = {
      {p::NoteChange{id, "team", "work"}, "Note saved."},
      {p::SplitChange{id, {{"Food", -1000, {}}, {"Home", -2000, {}}}}, "Split saved."},
      {p::BudgetChange{"Dining", 20000}, "Budget saved."},
      {p::CancelMarkChange{"Netflix", true}, "Added to the to-cancel list."},
      {p::CancelMarkChange{"Netflix", false}, "Taken off the to-cancel list."},
      {p::GoalChange{{"", "emergency fund", 500000, 0, "2027-01-01", {}}}, "Goal saved."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const auto one = stored(c.change);
    const auto done = p::approve_proposal(*app, one.id);
    // An approval that fails shows its error text in the comparison, so the result is read only
    // when there is one.
    EXPECT_EQ(done ? *done->result : done.error().text(), c.result);
  }
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "statement");  // put back as it was found
  EXPECT_EQ(fin_db::lines::txn_extras(db()).value().at(id).note, "team");
  EXPECT_EQ(budget::side_budgets(*app, std::nullopt).value().monthly.at("Dining"), 20000);
  EXPECT_TRUE(recurring::cancel_marks(*app).value().empty());

  // The person's own checks apply; the failure is answered and stored.
  ASSERT_EQ(sql("UPDATE txn SET cents = -2500"), "");
  const auto split = stored(p::SplitChange{id, {{"Food", -1000, {}}, {"Home", -1500, {}}}});
  ASSERT_EQ(sql("UPDATE txn SET cents = -3000"), "");
  EXPECT_EQ(error_of(p::approve_proposal(*app, split.id)),
            "The parts add up to -2500 cents but the line is -3000 cents.");
  const auto failed = p::proposals(*app).value().front();
  // A failed change is decided, not left pending, and its result holds the reason that the caller
  // was given.
  EXPECT_EQ(failed.status, Status::Failed);
  EXPECT_EQ(failed.result, "The parts add up to -2500 cents but the line is -3000 cents.");
  // The actor is put back on the failing path as well.
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "statement");
}

// A proposed goal here has no links of its own. Approval finds the saved goal by name, blanks and
// letter case aside, and replaces it, so losing the links would cut the goal off from its
// accounts.
TEST_F(Proposals, AGoalKeepsTheLinksOfTheSavedGoalOfItsName) {
  const auto savings = account("Savings", "savings");
  ASSERT_TRUE(goals::set_goal(
      *app, {"", "Emergency Fund", 100, 0, "2027-01-01", {{checking_, 50}, {savings, {}}}}));
  const auto one = stored(p::GoalChange{{"", " emergency fund ", 900000, 0, "2028-01-01", {}}});
  ASSERT_TRUE(p::approve_proposal(*app, one.id));
  const auto saved = goals::saved_goals(*app).value();
  // One goal, not two: the names " emergency fund " and "Emergency Fund" are the same.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].target_cents, 900000);
  EXPECT_EQ(saved[0].links.size(), 2u);
}

// The scenario's words are read once when the proposal is stored, to refuse what cannot be
// understood and to word the summary, and once more when it is approved.
TEST_F(Proposals, AScenarioIsReadAgainWhenApproved) {
  ASSERT_TRUE(household::save(*app, household::Household::sample()));
  EXPECT_EQ(
      error_of(p::store_proposal(*app, p::ScenarioChange{"Odd", "paint it blue"}, "", {})),
      "Marlow couldn't turn \"paint it blue\" into a plan change. Try the what_if tool first.");
  const auto early = stored(p::ScenarioChange{" Early ", "what if I retire at 60"});
  // The summary shows how the words were understood, not the words as given, and the name without
  // its blanks.
  EXPECT_EQ(early.summary, "Save scenario \"Early\": You retire at 60");
  const auto done = p::approve_proposal(*app, early.id);
  ASSERT_TRUE(done) << done.error().text();
  const auto saved = scenarios::list(*app).value();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Early");
  // The id is known only after the scenario has been saved, so the result is worded from the saved
  // row.
  EXPECT_EQ(done->result, "Saved as scenario " + std::to_string(saved[0].id) + ".");
  // The same name again: the scenarios' own refusal, stored as the outcome.
  const auto again = stored(p::ScenarioChange{"Early", "what if I retire at 61"});
  const auto refused = p::approve_proposal(*app, again.id);
  ASSERT_FALSE(refused);
  // The caller's error and the stored result are the same text.
  EXPECT_EQ(p::proposals(*app).value().front().result, refused.error().text());
}

// The actor is stored in the database, so Apps on the same file share it. Opening with Keep leaves
// it alone; the default start clears it. The Keep case must come first, while there is still an
// actor to lose.
TEST_F(Proposals, TheServerKeepsTheActorThatTheDesktopSet) {
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "assistant"));
  auto server_db = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(server_db);
  App server(std::move(*server_db), clock, App::ActorAtStart::Keep);
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "assistant");
  auto desktop_db = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
  ASSERT_TRUE(desktop_db);
  App desktop(std::move(*desktop_db), clock);
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);
}

}  // namespace
}  // namespace fin_app::testing
