// The what-if on a real store: preparing it from the viewed plan or a saved scenario, running
// it, keeping it, saving it as a scenario, and which reader the AI settings give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "scripted_completer.hpp"

namespace {

using fin_app::testing::AppTest;
namespace chat = fin_app::chat;
namespace hh = fin_app::household;
namespace sc = fin_app::scenarios;
using fin_core::json::Json;

// Each test starts from the sample household, saved in a fresh store, and asks its question
// through prep. That leaves one place that supplies the app, its date and the optional scenario
// id.
class WhatIfTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Set before the save, so ids made from here on run id1, id2 and so on, the same in each run.
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
    ASSERT_TRUE(hh::save(*app, hh::Household::sample()));
  }
  // With on left empty the question starts from the viewed plan; with an id it starts from that
  // saved scenario.
  fin_app::Result<chat::WhatIfPrep> prep(std::string_view q,
                                         std::optional<std::int64_t> on = std::nullopt) {
    return chat::prepare_whatif_on(*app, q, app->today(), on);
  }
  // A question that is unexpectedly accepted comes back as "(no error)", so the comparison fails
  // with readable text instead of reading an error that is not there.
  std::string error_of(std::string_view q, std::optional<std::int64_t> on = std::nullopt) {
    auto p = prep(q, on);
    return p ? "(no error)" : p.error().text();
  }
  // The result is dereferenced without a check, so pass only lists that parse.
  std::vector<chat::Change> changes(std::string_view json) {
    return *chat::changes_from_json(Json::parse(json));
  }
  // Reads the stored base household, not the viewed one. The two differ once an alternate plan is
  // viewed, which KeepingAWhatIf relies on.
  hh::Household base() { return *hh::stored(*app); }
  int ids_ = 0;
};

// One question carries two kinds of change: the retirement age goes into the household, while the
// market phrase becomes an assumption pick beside it.
TEST_F(WhatIfTest, AQuestionUnderstoodRunsBeforeAndAfter) {
  auto p = prep("what if I retire at 66 and the market crashes");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->message,
            "Here is what changes: You retire at 66; Assume investment return: Cautious.");
  ASSERT_TRUE(p->before && p->after);
  EXPECT_TRUE(p->before->picks.empty());
  EXPECT_EQ(p->after->picks.at("real_return"), "Cautious");  // the pick reaches only "after"
  const std::string before_household = setting("household");

  // run consumes the prepared value, so whatever is wanted from p has to be read before this line.
  // The 20 comes back as "runs" in each result.
  auto reply = std::move(*p).run(20);
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(reply->before && reply->after);
  // Only a difference is asked for: retiring later than the sample's 62 helps the plan and the
  // cautious return hurts it, so the direction is not fixed. The return itself must fall.
  EXPECT_NE(reply->before->success_rate, reply->after->success_rate);
  EXPECT_LT(reply->after->real_return, reply->before->real_return);
  const auto json = chat::to_json(*reply);
  std::vector<std::string> keys;
  // Collected in iteration order, so the comparison pins the order of the keys as well as their
  // names.
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"understood", "message", "changes", "descriptions",
                                            "before", "after"}));
  EXPECT_EQ(json["understood"], true);
  EXPECT_EQ(json["changes"].dump(),
            R"([{"kind":"retireAt","person":0,"age":66},)"
            R"({"kind":"setPick","key":"real_return","label":"Cautious"}])");
  EXPECT_EQ(json["descriptions"].dump(),
            R"(["You retire at 66","Assume investment return: Cautious"])");
  EXPECT_EQ(json["before"]["runs"], 20);
  // Nothing is written.
  EXPECT_EQ(setting("household"), before_household);
}

// Not understanding is an answer, not an error: prep succeeds with no households to compute, and
// run still returns a reply, with null on both sides.
TEST_F(WhatIfTest, NothingUnderstoodGivesTheHelpText) {
  auto p = prep("hello there");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_FALSE(p->before || p->after);
  auto reply = std::move(*p).run(20);
  ASSERT_TRUE(reply);
  EXPECT_EQ(chat::to_json(*reply).dump(),
            R"({"understood":false,"message":)" + Json(std::string(chat::kHelpText)).dump() +
                R"(,"changes":[],"descriptions":[],"before":null,"after":null})");
  // The comparison above takes the text from the constant and would pass with any wording; this
  // one pins how it begins. rfind from position 0 is a starts-with test.
  EXPECT_EQ(std::string(chat::kHelpText).rfind("I couldn't turn that into a change yet. Try", 0),
            0u);
}

// The age is read from the household so that the question always repeats what is stored. The reply
// counts as not understood, yet unlike the help text it keeps the one description.
TEST_F(WhatIfTest, AChangeThePlanAlreadyHoldsSaysNothingChanges) {
  const auto age = base().people[0].retireAge;
  auto p = prep("what if I retire at " + std::to_string(age));
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->message, "Nothing changes: the plan already has that (You retire at " +
                            std::to_string(age) + ").");
  EXPECT_FALSE(p->before || p->after);
  auto reply = std::move(*p).run(20);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->understood);
  EXPECT_EQ(reply->descriptions.size(), 1u);
}

TEST_F(WhatIfTest, Refusals) {
  // A change the household check refuses names the change; one that does not apply does not.
  EXPECT_EQ(error_of("what if I retire at 30"),
            "That change doesn't work: You: retirement age must be at or after their current age.");
  hh::Household nobody = base();
  nobody.people.clear();
  nobody.streams.clear();
  set("household", nobody.serialize());
  // A raise needs a person to apply to, so it fails while the change is applied. The spending
  // question below needs nobody and gets as far as the household's own check.
  EXPECT_EQ(error_of("a 5% raise"), "No such person.");
  // A base household that does not compute fails with the household's own message.
  EXPECT_EQ(error_of("spend $80k a year"), "A household needs between one and four people.");
}

TEST_F(WhatIfTest, OnASavedScenario) {
  auto saved = sc::save_scenario(
      *app, "Early", {Json::parse(R"({"kind":"retireAt","person":0,"age":58})")}, app->today());
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->descriptions, (std::vector<std::string>{"You retire at 58"}));
  // The what-if starts from the scenario's household: the descriptions name its people, and
  // "before" is the scenario with its change.
  auto on = prep("spend $70k a year", static_cast<std::int64_t>(saved->id));
  ASSERT_TRUE(on) << on.error().text();
  auto from_base = prep("spend $70k a year");
  ASSERT_TRUE(from_base);
  auto a = std::move(*on).run(20);
  auto b = std::move(*from_base).run(20);
  ASSERT_TRUE(a && b);
  // Both runs ask the same question with the same number of runs, so "before" can differ only
  // through the saved retirement at 58.
  EXPECT_NE(a->before->p50_cents, b->before->p50_cents);

  // An id never given out, a negative one and 2^40, which does not fit in 32 bits, all have to end
  // in the same message.
  for (std::int64_t missing : {std::int64_t{7}, std::int64_t{-1}, std::int64_t{1} << 40})
    EXPECT_EQ(error_of("spend $70k a year", missing), "That scenario no longer exists.") << missing;
}

TEST_F(WhatIfTest, KeepingAWhatIf) {
  const std::string stored = setting("household");
  // A failing change saves nothing, also when changes before it applied.
  auto refused = chat::apply_changes(
      *app, changes(R"([{"kind":"spending","cents":1},{"kind":"retireAt","person":4,"age":60}])"));
  // The spending change is valid alone and comes first; person 4 then fails. The stored text must
  // still match byte for byte, so changes are kept all together or not at all.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "No such person.");
  EXPECT_EQ(setting("household"), stored);
  // An empty list saves the household as it is.
  auto same = chat::apply_changes(*app, {});
  ASSERT_TRUE(same) << same.error().text();
  EXPECT_EQ(same->serialize(), base().serialize());

  // Changes apply in list order and the later one wins: 62 is set, then replaced by 63. The
  // returned household and the stored one must agree.
  auto kept = chat::apply_changes(*app, changes(R"([{"kind":"retireAt","person":0,"age":62},)"
                                                R"({"kind":"retireAt","person":0,"age":63}])"));
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->people[0].retireAge, 63);
  EXPECT_EQ(base().people[0].retireAge, 63);

  // On an alternate plan, the plan keeps it and the base does not.
  auto plan = fin_app::plans::new_plan_viewed(*app, "Other");
  // Making the plan also makes it the viewed one, and apply_changes writes to whichever plan is
  // viewed. This step stays last because the checks above expect the base to change.
  ASSERT_TRUE(plan) << plan.error().text();
  ASSERT_TRUE(chat::apply_changes(*app, changes(R"([{"kind":"spending","cents":4200000}])")));
  EXPECT_EQ(hh::viewed(*app)->spendingCents, 4'200'000);
  EXPECT_NE(base().spendingCents, 4'200'000);
}

TEST_F(WhatIfTest, TheReaderFollowsTheAiSettings) {
  // No model: the phrase rules.
  auto ruled = prep("what if I retire at 65");
  ASSERT_TRUE(ruled);
  EXPECT_EQ(chat::to_json(ruled->changes).dump(), R"([{"kind":"retireAt","person":0,"age":65}])");

  // A model: its reply, asked through the chain with the household's people.
  auto model = std::make_shared<fin_app::testing::ScriptedCompleter>();
  // The scripted change is deliberately not what the question says: a move to FL can only come
  // from the model, a retirement at 65 only from the rules.
  model->answer("whatif", R"({"changes":[{"kind":"moveTo","state":"FL"}]})");
  fin_app::ai_chain::set_embedded_model(*app, model);
  auto asked = prep("what if I retire at 65");
  ASSERT_TRUE(asked) << asked.error().text();
  EXPECT_EQ(chat::to_json(asked->changes).dump(), R"([{"kind":"moveTo","state":"FL"}])");
  const auto calls = model->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].task, "whatif");
  // People are listed under their index, the same number a change carries as "person", so a model
  // can refer to them.
  EXPECT_NE(calls[0].prompt.find("People:\n  0: You (retires at 62)\n"), std::string::npos);
  EXPECT_TRUE(calls[0].prompt.ends_with("<question>\nwhat if I retire at 65\n</question>"));

  // A failing model: the rules again.
  model->answer("whatif", "!the model stopped");
  // The failure does not surface as an error: the same question gives the same change as it did
  // with no model set.
  auto fallen = prep("what if I retire at 65");
  ASSERT_TRUE(fallen);
  EXPECT_EQ(chat::to_json(fallen->changes).dump(), R"([{"kind":"retireAt","person":0,"age":65}])");
}

}  // namespace
