// The assistant server's suggestion tools: their entries, how they read arguments, and what
// they store.
#include "fin_app/assistants/mcp_suggest.hpp"

#include "app_fixture.hpp"
#include "fin_app/assistants/proposals.hpp"

namespace fin_app::testing {
namespace {

namespace ms = fin_app::mcp_suggest;
namespace p = fin_app::proposals;
using Json = fin_core::json::Json;

// Gives each test a store with suggestions allowed and one account line for the proposals to refer
// to. A test that needs suggestions off switches them off itself, as the last test does near its
// end.
class SuggestTool : public AppTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the next lines already use the application it prepares.
    AppTest::SetUp();
    ASSERT_TRUE(p::set_suggestions_allowed(*app, true));
    txn_ = line(account("Checking"), "2026-03-02", -450, "CAFE");
  }
  // The tool's result as compact text, or "! " and its message.
  std::string call(std::string_view name, const Json& args) {
    // The result has two layers. The outer one is empty when the name belongs to no suggestion
    // tool; the inner one holds either the JSON answer or an error. That is why the answer is
    // reached with two dereferences.
    auto out = ms::call(*app, name, args);
    if (!out) return "(not mine)";
    return *out ? fin_core::json::write(**out) : "! " + out->error().text();
  }
  // Proposals are read newest first, so the front one is the latest call's. At least one must be
  // stored, since taking the front of an empty list is undefined.
  p::ProposedChange last_change() { return p::proposals(*app).value().front().change; }
  std::int64_t txn_ = 0;
};

TEST(SuggestTools, SevenEntriesInOrderWithTheirHints) {
  const Json tools = ms::list();
  std::vector<std::string> names;
  for (const auto& tool : tools) names.push_back(tool["name"]);
  // The checks below pick tools by position (2 is propose_goal, 6 is suggestions), so a change of
  // order breaks them too.
  EXPECT_EQ(names, (std::vector<std::string>{"propose_category", "propose_note", "propose_goal",
                                             "propose_budget", "propose_scenario",
                                             "propose_cancel_mark", "suggestions"}));
  // The text has its object keys sorted, while "required" keeps its own order. savedCents is
  // missing from "required", which makes it the optional amount.
  EXPECT_EQ(
      fin_core::json::write(tools[2]["inputSchema"]),
      R"({"properties":{"byDate":{"type":"string"},"name":{"type":"string"},)"
      R"("reason":{"description":"One sentence for the person on why you suggest this.","type":"string"},)"
      R"("savedCents":{"minimum":0,"type":"integer"},"targetCents":{"minimum":1,"type":"integer"}},)"
      R"("required":["name","targetCents","byDate","reason"],"type":"object"})");
  EXPECT_EQ(fin_core::json::write(tools[6]["inputSchema"]),
            R"({"properties":{},"required":[],"type":"object"})");
  EXPECT_EQ(
      fin_core::json::write(tools[0]["annotations"]),
      R"({"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false})");
  // The listing tool only reads, so repeating it changes nothing. A propose tool called twice
  // stores two proposals, hence its different hints.
  EXPECT_EQ(
      fin_core::json::write(tools[6]["annotations"]),
      R"({"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true})");
}

TEST_F(SuggestTool, ArgumentsAreReadByTypeAndOptionalOnesNeverFail) {
  // Numbers must be whole and fit a signed 64-bit id: 12.5, the text "12" and 18446744073709551615
  // all count as missing. Arguments are read in a fixed order, so a goal with a wrong name and a
  // wrong target reports the name. The last row passes the type checks and fails on its value, a
  // target of 0.
  const struct {
    std::string_view tool;
    Json args;
    std::string error;
  } refused[] = {
      {"propose_category",
       {{"txnId", 12.5}, {"category", "x"}},
       "Missing number argument \"txnId\"."},
      {"propose_category",
       {{"txnId", "12"}, {"category", "x"}},
       "Missing number argument \"txnId\"."},
      {"propose_category",
       {{"txnId", 18446744073709551615ull}, {"category", "x"}},
       "Missing number argument \"txnId\"."},
      {"propose_note", {{"txnId", 1}}, "Missing text argument \"note\"."},
      {"propose_goal", {{"name", 5}, {"targetCents", "x"}}, "Missing text argument \"name\"."},
      {"propose_goal",
       {{"name", "Trip"}, {"byDate", "2027-01-01"}},
       "Missing number argument \"targetCents\"."},
      {"propose_budget",
       {{"category", "Dining"}, {"monthlyCents", true}},
       "Missing number argument \"monthlyCents\"."},
      {"propose_cancel_mark", Json::object(), "Missing text argument \"payee\"."},
      {"propose_goal",
       {{"name", "Trip"}, {"targetCents", 0}, {"byDate", "2027-01-01"}},
       "A goal needs a name, a target above zero and a saved amount of zero or more."},
  };
  for (const auto& c : refused) EXPECT_EQ(call(c.tool, c.args), "! " + c.error) << c.args.dump();
  // A refused call must leave no proposal behind.
  EXPECT_TRUE(p::proposals(*app).value().empty());

  // "remember" is the text "true", not a boolean, so it reads as false and the call still
  // succeeds.
  call("propose_category", {{"txnId", txn_}, {"category", "Coffee"}, {"remember", "true"}});
  EXPECT_EQ(last_change(), p::ProposedChange(p::CategoryChange{txn_, "Coffee", false}));
  call("propose_goal",
       {{"name", "Trip"}, {"targetCents", 500}, {"savedCents", "9"}, {"byDate", "2027-01-01"}});
  // The saved amount was the text "9": an optional argument of the wrong type takes its default,
  // here 0.
  EXPECT_EQ(std::get<p::GoalChange>(last_change()).goal.saved_cents, 0);
  // Without "on" the mark is set; only the next call's false clears it.
  call("propose_cancel_mark", {{"payee", "Netflix"}});
  EXPECT_EQ(last_change(), p::ProposedChange(p::CancelMarkChange{"Netflix", true}));
  call("propose_cancel_mark", {{"payee", "Netflix"}, {"on", false}});
  EXPECT_EQ(last_change(), p::ProposedChange(p::CancelMarkChange{"Netflix", false}));
  EXPECT_EQ(p::proposals(*app).value().front().reason, "");  // no reason given: none stored
}

TEST_F(SuggestTool, AProposalWaitsAndSuggestionsListsTheNewestTwenty) {
  // 20000 cents become $200.00 in the summary. The outer spaces of the reason are trimmed, but its
  // tags stay as plain text.
  const auto stored =
      call("propose_budget",
           {{"category", "Dining"}, {"monthlyCents", 20000}, {"reason", " <b>eat less</b> "}});
  // The id is made when the proposal is stored, so it is read back and spliced into the expected
  // text.
  const auto id = p::proposals(*app).value().front().id;
  EXPECT_EQ(stored,
            R"({"next":"Tell the person the suggestion is waiting in Marlow for their OK. )"
            R"(Nothing has changed yet. The suggestions tool shows whether they approved it.",)"
            R"("status":"waiting for the person","suggestionId":")" +
                id + R"(","summary":"Monthly budget of $200.00 for Dining"})");
  EXPECT_EQ(p::proposals(*app).value().front().reason, "<b>eat less</b>");
  // With the Dining budget this makes 25 stored proposals, five more than the listing returns.
  for (int i = 0; i < 24; ++i)
    ASSERT_TRUE(p::store_proposal(*app, p::BudgetChange{"A", 1}, "", {}));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(p::decline_proposal(*app, p::pending_proposals(*app).value().front().id));
  const auto listed = Json::parse(call("suggestions", Json::object()));
  ASSERT_EQ(listed.size(), 20u);
  EXPECT_EQ(listed[0]["status"], "declined");
  EXPECT_EQ(listed[0].begin().key(), "at");  // sorted keys
  // Names are matched whole: a "propose_" start alone doesn't make a tool part of this family.
  EXPECT_EQ(call("propose_rule", Json::object()), "(not mine)");
  EXPECT_EQ(call("propose_split", Json::object()), "(not mine)");

  ASSERT_TRUE(p::set_suggestions_allowed(*app, false));
  // Only the first 40 characters are compared, so the rest of the message may change freely.
  EXPECT_EQ(call("propose_budget", {{"category", "Dining"}, {"monthlyCents", 1}}).substr(0, 40),
            "! Suggesting changes is off in Marlow. T");
  // Still 25: the refused call stored nothing, and the declined proposals stay in the store.
  EXPECT_EQ(p::proposals(*app).value().size(), 25u);
}

}  // namespace
}  // namespace fin_app::testing
