// The completer chain: the cloud router with its masking, fallback and notices, the activity
// log, the AI and model server settings, and which chain they build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/ai_chain.hpp"
#include "fin_app/ai/localmodel.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "fin_app/household/household_app.hpp"
#include "scripted_completer.hpp"

namespace fin_app {
namespace {

using testing::outcome;
using testing::ScriptedCompleter;

// A cloud that answers "cloud:" and the prompt, or fails with the code set.
class FakeCloud final : public ospreyai::CloudBackend {
 public:
  // Stays in force for every call until a test resets it.
  std::optional<ospreyai::CloudFailure> failure;
  // Filled before the failure check, so a prompt whose call then fails is kept too.
  std::vector<std::string> prompts;
  tl::expected<std::string, ospreyai::CloudFailure> complete_task(
      std::string_view, std::string_view prompt) override {
    prompts.emplace_back(prompt);
    if (failure) return tl::unexpected(*failure);
    return "cloud:" + std::string(prompt);
  }
};

// Holds both engines, the notice and the log outside the router, so a test can set them up and
// read them after a call. Each rig starts with no prompts, calls or failure.
struct RouterRig {
  std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
  std::shared_ptr<ScriptedCompleter> local = std::make_shared<ScriptedCompleter>();
  ospreyai::RouterShared shared;
  activity::ActivityLog log;

  // `features` names the features that go to the cloud. Every task used here gets a local reply,
  // because the scripted completer fails on a task it has no script for. Without `with_local` the
  // router is given a null local engine.
  ospreyai::Router make(std::vector<std::string> features, bool with_local = true,
                        bool minimize = true) {
    for (const char* task : {"whatif", "ask_route", "categorize", "name_statement", "explain",
                             "suggest_assumptions", "estimate_value"})
      local->answer(task, "local answer");
    return ospreyai::Router(
        {std::move(features), cloud, shared, log, with_local ? local : nullptr, minimize});
  }
};

// Tasks are grouped under features. estimate_value goes to the cloud with assistant and explain
// on, but stays local with explain alone, so it follows assistant; name_statement stays local
// along with categorize.
TEST(Router, SendsEachTaskByItsFeaturesEngine) {
  struct Case {
    std::vector<std::string> cloud;
    std::string task;
    bool to_cloud;
  };
  const std::vector<std::string> all{"assistant", "categorize", "explain"};
  const std::vector<std::string> defaults{"assistant", "explain"};
  const Case cases[] = {
      {all, "whatif", true},
      {all, "ask_route", true},
      {all, "explain", true},
      {all, "suggest_assumptions", true},
      {all, "estimate_value", true},
      {all, "categorize", true},
      {defaults, "categorize", false},
      {defaults, "name_statement", false},
      {defaults, "estimate_value", true},
      {{"explain"}, "estimate_value", false},
      {{"assistant"}, "explain", false},
  };
  for (const Case& c : cases) {
    RouterRig rig;
    auto router = rig.make(c.cloud);
    // Set before the call, so that a notice left alone can be told from one cleared.
    rig.shared.set_notice(ospreyai::AiNotice{"busy", "earlier"});
    auto answer = router.complete_task(c.task, "question");
    ASSERT_TRUE(answer) << c.task;
    EXPECT_EQ(*answer, c.to_cloud ? "cloud:question" : "local answer") << c.task;
    EXPECT_EQ(rig.cloud->prompts.size(), c.to_cloud ? 1u : 0u) << c.task;
    // A local call leaves the notice; a cloud success clears it.
    EXPECT_EQ(rig.shared.notice().has_value(), !c.to_cloud) << c.task;
    // The log must name the engine that really answered, not just hold an entry.
    EXPECT_EQ(rig.log.entries().at(0).engine, c.to_cloud ? "cloud" : "local");
  }
}

// The fake cloud echoes its prompt, so one call shows both sides: `prompts` holds what left, and
// the answer holds what was put back.
TEST(Router, MasksWhatLeavesAndRestoresTheNames) {
  RouterRig rig;
  rig.shared.set_names({"Ann Marie Smith-Jones", "Bob"});
  auto router = rig.make({"assistant"});
  auto answer = router.complete(
      "Can ann and BOB SMITH-JONES (ann@example.com) retire? "
      "Card 4111 1111 1111 1111");
  ASSERT_TRUE(answer);
  ASSERT_EQ(rig.cloud->prompts.size(), 1u);
  const std::string& sent = rig.cloud->prompts[0];
  // Single words of a full name are masked too, in either case. Looking for "ann" also covers the
  // start of the email address. Unlike names, the address and the card number are not restored:
  // their placeholders stay in the answer.
  for (const char* secret : {"ann", "Ann", "BOB", "SMITH", "example.com", "4111"})
    EXPECT_EQ(sent.find(secret), std::string::npos) << secret << " in " << sent;
  // The names come back as they were written.
  EXPECT_EQ(*answer, "cloud:Can ann and BOB SMITH-JONES ([email]) retire? Card [number]");
  // Switched off, the prompt goes as it is.
  RouterRig plain;
  plain.shared.set_names({"Ann"});
  // The flags are `with_local` and then `minimize`, so this router has a local engine and masking
  // off.
  auto raw = plain.make({"assistant"}, true, false);
  ASSERT_TRUE(raw.complete("Ann asks"));
  EXPECT_EQ(plain.cloud->prompts.at(0), "Ann asks");
}

// The limit itself is still sent; one byte more is answered locally with a notice.
TEST(Router, SendsSixtyThousandBytesButNotOneMore) {
  for (const std::size_t size : {ospreyai::kMaxPrompt, ospreyai::kMaxPrompt + 1}) {
    RouterRig rig;
    auto router = rig.make({"assistant"});
    auto answer = router.complete_task("whatif", std::string(size, 'a'));
    // Too long a prompt is not an error to the caller, who gets an answer either way.
    ASSERT_TRUE(answer);
    const bool sent = size == ospreyai::kMaxPrompt;
    EXPECT_EQ(rig.cloud->prompts.size(), sent ? 1u : 0u);
    EXPECT_EQ(*answer, sent ? "cloud:" + std::string(size, 'a') : "local answer");
    if (!sent) {
      EXPECT_EQ(rig.shared.notice(),
                (ospreyai::AiNotice{"too_large",
                                    "That was too much to send to Osprey AI cloud. Answered on "
                                    "this computer instead."}));
      // Nothing was sent, so only the local call is logged.
      ASSERT_EQ(rig.log.entries().size(), 1u);
      EXPECT_EQ(rig.log.entries()[0].engine, "local");
    }
  }
}

// Each failure code has its own notice, and the notice's ending depends on whether a local model
// could take over.
TEST(Router, FailuresAnswerHereWithTheirNotice) {
  // `message` is the cloud's own text. It is always logged, but of these codes only REFUSED shows
  // it in the notice.
  struct Case {
    std::string code, message;
    bool with_local;
    ospreyai::AiNotice notice;
  };
  const std::string here = "Answered on this computer instead.";
  const std::string rules =
      "The model on this computer isn't installed yet, so Marlow used its built-in rules.";
  // The message "x" must not turn up in a notice, which shows that the wording comes from the
  // code. REFUSED quotes its message without the closing full stops: "Not allowed.." becomes "(Not
  // allowed)". The last case repeats OFFLINE without a local model, which changes both the
  // notice's code and its ending.
  const Case cases[] = {
      {"RATE", "x", true, {"busy", "Osprey AI cloud is busy right now. " + here}},
      {"PAUSED",
       "x",
       true,
       {"paused", "Osprey AI cloud is paused or not answering right now. " + here}},
      {"INVALID",
       "x",
       true,
       {"bad_answer", "Osprey AI cloud's answer didn't fit what Marlow asked for. " + here}},
      {"OFFLINE", "x", true, {"unreachable", "Osprey AI cloud isn't reachable. " + here}},
      {"REFUSED",
       "Not allowed..",
       true,
       {"unreachable", "Osprey AI cloud couldn't answer (Not allowed). " + here}},
      {"OFFLINE", "x", false, {"no_local", "Osprey AI cloud isn't reachable. " + rules}},
  };
  // A fresh rig for each case, so no notice or log entry carries over from the one before.
  for (const Case& c : cases) {
    RouterRig rig;
    rig.cloud->failure = ospreyai::CloudFailure{c.code, c.message};
    rig.shared.set_names({"Ann"});
    auto router = rig.make({"assistant"}, c.with_local);
    auto answer = router.complete_task("ask_route", "Ann's question");
    EXPECT_EQ(rig.shared.notice(), c.notice) << c.code;
    const auto entries = rig.log.entries();
    if (c.with_local) {
      EXPECT_EQ(answer, "local answer");
      // The local model gets the unmasked input.
      EXPECT_EQ(rig.local->calls().at(0).prompt, "Ann's question");
      // Newest first: the local call ran second, after the cloud had failed, so it stands at the
      // front. Both attempts are logged, and the failed one keeps the raw message rather than the
      // notice's wording.
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0].engine, "local");
      EXPECT_EQ(entries[1].engine, "cloud");
      EXPECT_FALSE(entries[1].ok);
      EXPECT_EQ(entries[1].error, c.message);
    } else {
      // With nowhere to fall back to, the caller is told that no local model is set up; the
      // cloud's trouble is told by the notice alone. Only one call was made, so there is one
      // entry.
      EXPECT_EQ(answer, tl::unexpected(std::string("No model is set up on this computer yet.")));
      ASSERT_EQ(entries.size(), 1u);
    }
  }
  // A later success clears the notice.
  RouterRig rig;
  auto router = rig.make({"assistant"});
  // The fake reads `failure` at each call, so it can be set after the router is made and reset
  // between calls.
  rig.cloud->failure = ospreyai::CloudFailure{"RATE", "busy"};
  // The call still succeeds through the local model, yet leaves a notice behind.
  ASSERT_TRUE(router.complete("q"));
  EXPECT_TRUE(rig.shared.notice());
  rig.cloud->failure.reset();
  ASSERT_TRUE(router.complete("q"));
  EXPECT_FALSE(rig.shared.notice());
}

// The log keeps sizes, outcomes and error texts, but not the words of a prompt or a reply.
TEST(ActivityLog, KeepsTheNewestTwoHundredAndCountsOnlySizes) {
  auto inner = std::make_shared<ScriptedCompleter>();
  inner->answer("whatif", "réponse");
  inner->answer("explain", "!the model is asleep");
  activity::ActivityLog log;
  activity::Logged logged(inner, log);
  EXPECT_EQ(logged.complete("éé"), "réponse");
  // The leading "!" in the script makes this a failure with the rest as its text, which the
  // wrapper must hand on unchanged.
  EXPECT_EQ(logged.complete_task("explain", "abc"),
            tl::unexpected(std::string("the model is asleep")));
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  // The second call comes first, as entries are listed newest first.
  EXPECT_EQ(entries[0].task, "explain");
  EXPECT_FALSE(entries[0].ok);
  EXPECT_EQ(entries[0].reply_chars, 0u);
  EXPECT_EQ(entries[0].error, "the model is asleep");
  EXPECT_EQ(entries[1].task, "whatif");
  // Characters are counted, not bytes: "éé" is 2 characters but 4 bytes in UTF-8, and "réponse" is
  // 7 characters but 8 bytes.
  EXPECT_EQ(entries[1].prompt_chars, 2u);
  EXPECT_EQ(entries[1].reply_chars, 7u);
  EXPECT_EQ(entries[1].error, std::nullopt);
  EXPECT_EQ(entries[1].engine, "local");
  EXPECT_EQ(entries[1].at.size(), 19u);
  const std::string json = activity::to_json(entries[1]).dump();
  EXPECT_EQ(json.find("réponse"), std::string::npos);
  // Pins the order of the keys: the time comes first.
  EXPECT_EQ(json.substr(0, 6), R"({"at":)");

  log.clear();
  // Records 201 entries named 0 to 200. With room for 200, the oldest, "0", is dropped, leaving
  // "200" at the front and "1" at the back.
  for (int i = 0; i < 201; ++i) {
    activity::ActivityEntry e;
    e.task = std::to_string(i);
    log.record(e);
  }
  entries = log.entries();
  ASSERT_EQ(entries.size(), 200u);
  EXPECT_EQ(entries.front().task, "200");
  EXPECT_EQ(entries.back().task, "1");
}

class AiSettingsTest : public testing::AppTest {
 protected:
  // Leaves features and minimize unset, so a test that uses it changes only the mode and the
  // consent.
  ospreyai::AiSettingsInput input(std::string mode, bool consent = false) {
    ospreyai::AiSettingsInput in;
    in.mode = std::move(mode);
    in.consent = consent;
    return in;
  }
  // Tells the chain's outermost type. With no completer the cast is of a null pointer and gives
  // null, so the answer is false.
  template <class T>
  bool holds() const {
    return dynamic_cast<T*>(app->completer().get()) != nullptr;
  }
};

TEST_F(AiSettingsTest, DefaultsAndWhatTheChainIsMadeOf) {
  // Nothing has been saved yet, so these are the defaults: categorize stays local while the other
  // two features are set to the cloud, and masking is on.
  auto s = ospreyai::settings(*app);
  ASSERT_TRUE(s);
  EXPECT_EQ(ospreyai::to_json(*s).dump(),
            R"({"mode":"","features":[{"feature":"assistant","engine":"cloud"},)"
            R"({"feature":"categorize","engine":"local"},{"feature":"explain","engine":"cloud"}],)"
            R"("consented":false,"minimize":true})");
  // An empty mode builds no chain, even when a rebuild is asked for.
  fin_app::ai_chain::refresh_interpreter(*app);
  EXPECT_EQ(app->completer(), nullptr);

  // A model server alone makes the mode "local" and the chain its logged client.
  ASSERT_TRUE(localmodel::set_model(*app, " http://127.0.0.1:11434/api/generate ", " llama3.2 "));
  // Both values are stored without the spaces around them.
  EXPECT_EQ(setting("model_endpoint"), "http://127.0.0.1:11434/api/generate");
  EXPECT_EQ(setting("model_name"), "llama3.2");
  EXPECT_EQ(ospreyai::settings(*app)->mode, "local");
  EXPECT_TRUE(holds<activity::Logged>());

  // Cloud with consent but no backend: still the logged base.
  ASSERT_TRUE(ospreyai::set_settings(*app, input("cloud", true)));
  EXPECT_TRUE(holds<activity::Logged>());
  // With a backend: the router, which survives as the notice's keeper.
  fin_app::ai_chain::set_cloud_backend(*app, std::make_shared<FakeCloud>());
  EXPECT_TRUE(holds<ospreyai::Router>());
  app->router().set_notice(ospreyai::AiNotice{"busy", "x"});
  ASSERT_TRUE(ospreyai::set_settings(*app, input("off")));
  // Turning the AI off removes the completer and also hides the notice set just above.
  EXPECT_EQ(app->completer(), nullptr);
  EXPECT_FALSE(ospreyai::notice(*app));
  // Off keeps the consent.
  EXPECT_EQ(setting("ai_cloud_consent"), "2026-03-15");
  // A settings read that fails leaves no completer, and says why when asked.
  ASSERT_TRUE(ospreyai::set_settings(*app, input("cloud")));
  // From here reads of this key fail until `read_settings_again`, so the error must come from the
  // settings read itself.
  fail_reading("ai_cloud_consent");
  EXPECT_EQ(outcome(ospreyai::settings(*app), [](auto&) { return "ok"; }),
            "database error: integer overflow");
  // The rebuild has nowhere to report the failed read, so the missing completer is its only sign.
  fin_app::ai_chain::refresh_interpreter(*app);
  EXPECT_EQ(app->completer(), nullptr);
  read_settings_again();
}

// Setting or removing the engine takes effect at once, with no refresh in between, and the mode
// reads as local although none was saved.
TEST_F(AiSettingsTest, EmbeddedModelMakesTheModeLocal) {
  auto engine = std::make_shared<ScriptedCompleter>();
  engine->answer("explain", "words");
  fin_app::ai_chain::set_embedded_model(*app, engine);
  EXPECT_EQ(ospreyai::settings(*app)->mode, "local");
  // Asserted rather than expected, because the next step calls through the completer.
  ASSERT_TRUE(holds<activity::Logged>());
  EXPECT_EQ(app->completer()->complete_task("explain", "p"), "words");
  EXPECT_EQ(app->activity().entries().size(), 1u);
  fin_app::ai_chain::set_embedded_model(*app, nullptr);
  EXPECT_EQ(app->completer(), nullptr);
}

// Everything is checked before anything is written, so a refused save leaves the settings as they
// were.
TEST_F(AiSettingsTest, SavingChecksModeConsentAndFeatures) {
  EXPECT_EQ(outcome(ospreyai::set_settings(*app, input("sometimes")), [](auto&) { return "ok"; }),
            "Choose on this computer, Osprey AI cloud, or no AI.");
  // The spaces are trimmed, so the mode is accepted and it is the missing consent that is refused.
  EXPECT_EQ(outcome(ospreyai::set_settings(*app, input(" cloud ")), [](auto&) { return "ok"; }),
            "Turning on Osprey AI cloud needs your OK first.");
  EXPECT_EQ(setting("ai_mode"), "(absent)");
  EXPECT_EQ(setting("ai_cloud_consent"), "(absent)");

  auto in = input(" cloud ", true);
  // Only the assistant entry matches exactly. "Categorize" with a capital and " local " with
  // spaces are passed over without an error, so those two features keep their defaults, local and
  // cloud.
  in.features = {{"Categorize", "cloud"}, {"explain", " local "}, {"assistant", "local"}};
  in.minimize = false;
  auto saved = ospreyai::set_settings(*app, in);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->mode, "cloud");
  EXPECT_TRUE(saved->consented);
  EXPECT_FALSE(saved->minimize);
  EXPECT_EQ(saved->features,
            (std::vector<ospreyai::FeatureEngine>{
                {"assistant", "local"}, {"categorize", "local"}, {"explain", "cloud"}}));
  EXPECT_EQ(setting("ai_cloud_consent"), "2026-03-15");
  // A later "no" does not withdraw consent; a null minimize leaves it; odd values read as on.
  ASSERT_TRUE(ospreyai::set_settings(*app, input("cloud", false)));
  // The "0" saved earlier is still there, because this save carried no minimize value.
  EXPECT_EQ(setting("ai_cloud_minimize"), "0");
  set("ai_cloud_minimize", "no");
  // Masking therefore stays on unless the stored value is one that plainly turns it off; "no" does
  // not.
  EXPECT_TRUE(ospreyai::settings(*app)->minimize);
}

// The input may be an object with named fields or an array holding mode, features, consent and
// minimize in that order.
TEST_F(AiSettingsTest, SettingsInputReadsBothForms) {
  struct Case {
    const char* json;
    const char* error;
  };
  // An empty error means that the input is accepted. An unknown key is ignored and an object may
  // leave out all but the mode, while a listed feature needs its engine. The array form needs all
  // four places, so three are refused even though the last may be null.
  const Case cases[] = {
      {R"({"mode":"local","extra":1})", ""},
      {R"(["cloud",[{"feature":"explain","engine":"local"}],true,null])", ""},
      {R"({"features":[]})", "missing field `mode`"},
      {R"({"mode":"local","features":[{"feature":"explain"}]})", "missing field `engine`"},
      {R"({"mode":"local","consent":"yes"})", "invalid type: expected a boolean"},
      {R"(["local",[],false])",
       "invalid length 3, expected struct AiSettingsInput with 4 elements"},
  };
  for (const Case& c : cases) {
    auto read = ospreyai::settings_input_from_json(nlohmann::json::parse(c.json));
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.json;
  }
  // The table checks only that the array form is accepted; this reads it again to see that each
  // place landed in its own field.
  auto array = ospreyai::settings_input_from_json(nlohmann::json::parse(cases[1].json));
  EXPECT_TRUE(array->consent);
  EXPECT_EQ(array->features.at(0).engine, "local");
}

TEST_F(AiSettingsTest, ModelServerChecks) {
  // Joins both values, so that one comparison covers them and a cleared pair shows as "|".
  const auto shown = [](const localmodel::ModelSettings& s) { return s.endpoint + "|" + s.name; };
  EXPECT_EQ(
      outcome(localmodel::set_model(*app, "http://127.0.0.1:11434/api/generate", "  "), shown),
      "Give the model's name, for example llama3.2.");
  // The endpoint was good, but the missing name refuses the pair as a whole, so neither is saved.
  EXPECT_EQ(setting("model_endpoint"), "(absent)");
  const auto refused = localmodel::set_model(*app, "http://192.168.1.5/api/generate", "m");
  ASSERT_FALSE(refused);
  // The expected text is taken from the parser, so this pins that its error is passed on, not how
  // it is worded.
  EXPECT_EQ(refused.error().text(),
            fin_ai::localmodel::parse_endpoint("http://192.168.1.5/api/generate").error());
  // Blank for both is not an error: it means no model server, unlike an endpoint without a name.
  EXPECT_EQ(outcome(localmodel::set_model(*app, " ", " "), shown), "|");
  EXPECT_EQ(outcome(localmodel::settings(*app), shown), "|");
}

// The router needs the names for masking, and they are filled in even when the mode is local.
TEST_F(AiSettingsTest, RefreshFillsTheHouseholdsNames) {
  ASSERT_TRUE(ospreyai::set_settings(*app, input("local")));
  set("household",
      R"({"people":[{"id":"a","name":" Ann Smith ","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0}],)"
      R"("streams":[],"filing":"single","state":"TX","spendingCents":1,"cashCents":2,)"
      R"("taxableCents":3,"traditionalCents":4,"rothCents":5})");
  // The household was written straight to the settings, so the refresh is what reads it. The
  // name's outer spaces are dropped: " Ann Smith " becomes "Ann Smith".
  fin_app::ai_chain::refresh_interpreter(*app);
  EXPECT_EQ(app->router().names(), std::vector<std::string>{"Ann Smith"});
}

}  // namespace
}  // namespace fin_app
