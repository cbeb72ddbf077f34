// Ask's change batches: which questions ask for changes, what each source finds, the batch ids
// that never come back, and deciding a batch together.
#include "fin_app/ask/ask_changes.hpp"

#include "app_fixture.hpp"
#include "books_fixture.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_app/books/transactions.hpp"

namespace fin_app::testing {
namespace {

namespace ac = fin_app::ask_changes;
namespace p = fin_app::proposals;
using books_test::error_of;

class AskChanges : public AppTest {
 protected:
  // The base must run first, because account() needs the open store.
  void SetUp() override {
    AppTest::SetUp();
    checking_ = account("Checking");
  }
  std::int64_t at(std::string_view payee, std::string_view on, std::int64_t cents,
                  std::optional<std::string> category) {
    return line(checking_, on, cents, payee, std::move(category));
  }
  // The kinds and line ids of the batch, as "kind:id" ("budget:Dining" for budgets).
  static std::vector<std::string> shown(const ac::ChangeBatch& batch) {
    std::vector<std::string> out;
    for (const auto& one : batch.proposals) {
      // The change is told apart by its fields, not its type. The line id is tried first, so a
      // kind that also had a monthly amount would still show its line, and a kind with neither
      // field shows an empty id.
      std::string id = std::visit(
          [](const auto& c) -> std::string {
            if constexpr (requires { c.txn_id; })
              return std::to_string(c.txn_id);
            else if constexpr (requires { c.monthly_cents; })
              return c.category;
            else
              return "";
          },
          one.change);
      out.push_back(std::string(p::kind_of(one.change)) + ":" + id);
    }
    return out;
  }
  // An error fails the test at once, so an empty result in a passing test means that nothing was
  // found.
  std::optional<ac::ChangeBatch> ask(std::string_view question) {
    auto batch = ac::ask_for_changes(*app, question);
    EXPECT_TRUE(batch) << batch.error().text();
    return batch ? *batch : std::nullopt;
  }
  std::int64_t checking_ = 0;
};

// Either half alone is not enough: "suggest something nice" has no topic, and "show my
// transactions" does not ask for a change. Letter case does not matter.
TEST(AsksForChanges, ARequestAndATopicBothInTheQuestion) {
  const std::pair<std::string_view, bool> cases[] = {
      {"Tidy up my transactions", true},
      {"Could you SUGGEST a budget?", true},
      {"clean up my rules", true},
      {"Organise my categories", true},
      {"improve my splits please", true},
      {"suggest something nice", false},
      {"show my transactions", false},
      {"what did I spend on rules?", false},
      {"Any suggestions for categories", true},
  };
  for (const auto& [question, asks] : cases)
    EXPECT_EQ(ac::asks_for_changes(question), asks) << question;
}

TEST_F(AskChanges, AMerchantFiledAlikeGivesOneRuleForItsNewestLine) {
  // Letter case and the store number do not split a merchant, so these three lines count as one,
  // and the rule points at the latest of them.
  at("BLUE BOTTLE COFFEE #12", "2026-03-01", -450, "Treats");
  at("Blue Bottle Coffee #7", "2026-03-02", -500, "Treats");
  const auto newest = at("BLUE BOTTLE COFFEE #12", "2026-03-03", -475, "Treats");
  // Lines filed as Transfer give no rule, although they agree with each other.
  at("BANK XFER", "2026-03-01", -1000, "Transfer");
  at("BANK XFER", "2026-03-02", -1000, "Transfer");
  // Two different categories for one merchant leave nothing clear to remember, so no rule is
  // suggested.
  at("CORNER DELI", "2026-03-01", -900, "Lunch");
  at("CORNER DELI", "2026-03-02", -900, "Dining");

  const auto batch = ask("tidy up my transactions");
  ASSERT_TRUE(batch);
  EXPECT_EQ(shown(*batch), std::vector<std::string>{"rule:" + std::to_string(newest)});
  // The id is made of the clock's date and the number of proposals already stored, here none.
  EXPECT_EQ(batch->id, "ask-20260315-0");
  EXPECT_EQ(batch->intro, "I found 1 change you might want. Nothing changes until you approve.");
  EXPECT_EQ(batch->proposals[0].reason, "Suggested by Ask");
  EXPECT_EQ(batch->proposals[0].batch, batch->id);

  // Approved, the merchant is remembered: the next tidy-up finds nothing, and says so.
  const std::string ids[] = {batch->proposals[0].id};
  // The ids passed are the ones approved, and the rest of the batch is declined.
  const auto outcome = ac::decide_batch(*app, batch->id, ids);
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(*outcome, (ac::BatchOutcome{1, 0, {}}));
  // Store number 99 was in none of the lines, so the rule remembers the merchant and not the full
  // payee text.
  EXPECT_EQ(app->rules().categorize("BLUE BOTTLE COFFEE #99", -100), "Treats");
  EXPECT_EQ(ask("clean up my rules"), std::nullopt);
  EXPECT_EQ(error_of(ac::decide_batch(*app, batch->id, ids)),
            "Those suggestions were already decided.");
}

TEST_F(AskChanges, TheNewestSplitOfAMerchantSplitsItsOtherLines) {
  const auto split = at("FARM STAND", "2026-03-05", -3000, "Groceries");
  // This line is split after the newer one, so the test tells the newest line apart from the
  // latest edit: the thirds of 5 March are learned, not these halves.
  const auto older = at("FARM STAND", "2026-03-04", -4500, std::nullopt);  // not the one learned
  const auto plain = at("FARM STAND", "2026-03-01", -1000, std::nullopt);
  const transactions::SplitPart thirds[] = {
      {"Groceries", -1000, {}}, {"Flowers", -1000, {}}, {"Eggs", -1000, {}}};
  ASSERT_TRUE(transactions::set_splits(*app, split, thirds));
  const transactions::SplitPart halves[] = {{"Groceries", -2250, {}}, {"Flowers", -2250, {}}};
  ASSERT_TRUE(transactions::set_splits(*app, older, halves));

  const auto batch = ask("split my purchases, suggest");
  ASSERT_TRUE(batch);
  // Only the unsplit line gets a suggestion; the older one keeps the halves it has.
  ASSERT_EQ(shown(*batch), std::vector<std::string>{"split:" + std::to_string(plain)});
  const auto& parts = std::get<p::SplitChange>(batch->proposals[0].change).parts;
  // Shares of 3,333, 3,333 and 3,334 basis points over -$10.00.
  EXPECT_EQ(parts, (std::vector<transactions::SplitPart>{
                       {"Groceries", -333, {}}, {"Flowers", -333, {}}, {"Eggs", -334, {}}}));

  // A merchant that a remembered split rule covers is left to that rule.
  ASSERT_TRUE(split_rules::save_split(*app, split, thirds, true));
  EXPECT_EQ(ask("suggest splits"), std::nullopt);
}

TEST_F(AskChanges, BatchIdsNeverComeBackForAStalePage) {
  at("BLUE BOTTLE COFFEE", "2026-03-01", -450, "Treats");
  at("BLUE BOTTLE COFFEE", "2026-03-02", -450, "Treats");
  const auto deli = at("CORNER DELI", "2026-03-03", -900, std::nullopt);
  // Belongs to no batch but is still stored, so it counts towards the number in the next batch id.
  const auto outside = p::store_proposal(*app, p::NoteChange{deli, "lunch", ""}, "", std::nullopt);
  ASSERT_TRUE(outside);

  const auto first = ask("organize my categories");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "ask-20260315-1");
  // The store loses a proposal (as pruning does), so the count returns to 1.
  ASSERT_TRUE(db().delete_setting(std::string(p::kKeyPrefix) + outside->id));
  const auto second = ask("organize my categories");
  ASSERT_TRUE(second);
  // With the count back at 1 the plain id would repeat that of the first batch, so "-2" is added
  // to keep the two apart.
  EXPECT_EQ(second->id, "ask-20260315-1-2");
  EXPECT_EQ(p::proposals(*app).value().back().status, p::Status::Declined);  // the first batch's

  // The page still showing the first batch cannot decide the second.
  EXPECT_EQ(error_of(ac::decide_batch(*app, first->id, {})),
            "Those suggestions were already decided.");
  // The refused decision left the second batch pending.
  EXPECT_EQ(p::pending_proposals(*app).value().size(), 1u);
  // An empty list of approvals declines the whole batch.
  const auto declined = ac::decide_batch(*app, second->id, {});
  ASSERT_TRUE(declined);
  EXPECT_EQ(*declined, (ac::BatchOutcome{0, 1, {}}));
}

TEST_F(AskChanges, ANewQuestionRetiresTheEarlierBatchOnly) {
  const auto deli = at("CORNER DELI", "2026-03-03", -900, std::nullopt);
  const auto outside = p::store_proposal(*app, p::NoteChange{deli, "lunch", ""}, "", std::nullopt);
  // A batch id from an earlier day marks this one as Ask's own, which is what lets the next
  // question retire it.
  const auto earlier = p::store_proposal(*app, p::NoteChange{deli, "x", ""}, "", "ask-20260301-0");
  ASSERT_TRUE(outside && earlier);
  EXPECT_EQ(ask("suggest a budget"), std::nullopt);  // nothing found, still retired
  const auto pending = p::pending_proposals(*app).value();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, outside->id);
  // A question that does not ask for changes is not this module's: the command never calls it.
  EXPECT_FALSE(ac::asks_for_changes("show my budget"));
}

TEST_F(AskChanges, DecidingABatchCountsWhatFailed) {
  at("BLUE BOTTLE COFFEE", "2026-03-01", -450, "Treats");
  at("BLUE BOTTLE COFFEE", "2026-03-02", -450, "Treats");
  // Both deli lines agree this time, so the batch holds two rules and the deli's points at its
  // newer line.
  at("CORNER DELI", "2026-03-01", -900, "Lunch");
  const auto deli = at("CORNER DELI", "2026-03-02", -900, "Lunch");
  const auto batch = ask("clean up my rules");
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->proposals.size(), 2u);
  EXPECT_EQ(batch->intro, "I found 2 changes you might want. Nothing changes until you approve.");
  // The deli line is gone by the time of the approval.
  const std::string gone = "DELETE FROM txn WHERE id = " + std::to_string(deli);
  // Deleting by SQL leaves the pending proposal in place, now pointing at a line that no longer
  // exists.
  ASSERT_EQ(sql(gone.c_str()), "");
  std::vector<std::string> all;
  for (const auto& one : batch->proposals) all.push_back(one.id);
  // One failure does not stop the rest: the coffee rule is approved, and the deli's is reported by
  // its title.
  const auto outcome = ac::decide_batch(*app, batch->id, all);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->approved, 1u);
  ASSERT_EQ(outcome->failed.size(), 1u);
  // Finding the text at position 0 means the message starts with it; the cause after the colon is
  // left open.
  EXPECT_EQ(outcome->failed[0].rfind("Remember: file corner deli under Lunch from now on: ", 0), 0u)
      << outcome->failed[0];
}

}  // namespace
}  // namespace fin_app::testing
