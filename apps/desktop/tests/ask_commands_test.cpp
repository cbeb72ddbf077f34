// The Ask, insights and AI aid commands through the dispatcher: arguments read, answers as the
// page gets them, the no-model messages, and the scripted model's answers.
#include <gtest/gtest.h>

#include <memory>

#include "commands_fixture.hpp"
#include "fin_app/ask/chat.hpp"
#include "scripted_completer.hpp"

namespace marlow_desktop_lib::testing {
namespace {

class AskCommandsTest : public CommandsTest {
 protected:
  // Puts a scripted model behind the rule interpreter, so the AI aids have something to ask. The
  // pointer is shared with the app, so a test can add answers after this call. Tests that skip it
  // get the no-model messages.
  std::shared_ptr<fin_app::testing::ScriptedCompleter> with_model() {
    auto model = std::make_shared<fin_app::testing::ScriptedCompleter>();
    books->with([&](fin_app::App& books_app) {
      books_app.hold_chain(std::make_unique<fin_app::chat::RuleInterpreter>(), model);
    });
    return model;
  }
};

TEST_F(AskCommandsTest, AnswersWithoutAModel) {
  ASSERT_EQ(
      answer("add_manual_account", R"({"name":"Checking","kind":"checking","balanceCents":0})"),
      "1");
  // The fixture's day is 15 March 2026, so this line falls in last month, and its -4500 cents
  // become the $45.00 of the answer.
  add_lines(1, 1, "2026-02-10", -4500, "<b>Bistro</b>", "Dining out");
  const auto asked =
      value("ask", R"({"question":"How much did I spend on Dining out last month?"})");
  EXPECT_EQ(asked["understood"], true);
  EXPECT_EQ(asked["text"], "You spent $45.00 on Dining out last month.");
  // Keys in the record's order.
  EXPECT_TRUE(
      answer("ask", R"({"question":"How much did I spend on Dining out last month?"})")
          .starts_with(
              R"({"understood":true,"text":"You spent $45.00 on Dining out last month.","facts":[{"label":"Dining out","cents":4500}],"behind":[{"id":)"));
  ASSERT_EQ(asked["behind"].size(), 1u);
  // The payee comes back as it was entered, with its tags.
  EXPECT_EQ(asked["behind"][0]["payee"], "<b>Bistro</b>");
  // A question that is not understood is still a normal answer, not an error.
  EXPECT_EQ(value("ask", R"({"question":"hello there"})")["understood"], false);

  // Facts may come as an object or as a list by position. 0.905 is shown as 91 out of 100, and
  // [0.5,0.6,"Save more"] is a gain of 10 points. " vehicle " passes the check of kinds despite
  // its spaces and small letter, so the missing model is what stops it.
  const Step steps[] = {
      {"insights", "{}",
       R"([{"kind":"savings","text":"No income was recorded in February; spending was $45."}])"},
      {"explain_result", R"({"facts":{"successRate":0.905,"horizonAge":95}})",
       R"({"text":"In 91 out of 100 simulated futures your money lasts to age 95. That is a strong result.","source":"built-in"})"},
      {"explain_result", R"({"facts":[0.5,null,null,null,[0.5,0.6,"Save more"]]})",
       R"({"text":"In 50 out of 100 simulated futures your money lasts. That is shaky: small changes could matter a lot. Compared with your current plan (50 out of 100), Save more improves it by 10 points.","source":"built-in"})"},
      {"estimate_value", R"({"kind":"Car","description":"x"})",
       "! Choose one of: Property, Vehicle, Collectible, Precious metals, Other asset."},
      {"estimate_value", R"({"kind":" vehicle ","description":"2019 Honda Civic"})",
       "! No model is set up yet. Set one up on the Models page to use this."},
      {"suggest_categories", "{}", "[]"},
  };
  run(steps);
  EXPECT_NE(answer("explain_result", R"({"facts":{"horizonAge":95}})").find("successRate"),
            std::string::npos);
  EXPECT_TRUE(value("suggest_assumptions").is_array());
  // With no line left to file, suggest_categories gave an empty list above. This line has no
  // category, so now a model is needed and its absence is reported.
  add_lines(1, 1, "2026-02-11", -1000, "Mystery");
  EXPECT_EQ(answer("suggest_categories"),
            "! No model is set up yet. Set one up on the Models page to use this.");
}

TEST_F(AskCommandsTest, TheModelsAnswers) {
  ASSERT_EQ(
      answer("add_manual_account", R"({"name":"Checking","kind":"checking","balanceCents":0})"),
      "1");
  add_lines(1, 1, "2026-02-11", -1000, "Shell 123");
  auto model = with_model();
  // The answers are in the model's own form: the category in small letters comes out as Groceries,
  // and 15000 dollars become 1500000 cents.
  model->answer("categorize", R"({"items":[{"id":1,"category":"groceries"}]})");
  model->answer("estimate_value",
                R"({"low":15000,"likely":18000,"high":21000,"basis":"<i>Civics</i> hold value."})");
  model->answer("explain", R"({"text":"In 91 out of 100 futures the money lasts."})");
  const Step steps[] = {
      {"suggest_categories", "{}", R"([{"id":1,"payee":"Shell 123","category":"Groceries"}])"},
      {"set_category", R"({"id":1,"category":"Groceries","remember":false})", ""},
      {"estimate_value", R"({"kind":"Vehicle","description":"2019 Honda Civic"})",
       R"({"lowCents":1500000,"likelyCents":1800000,"highCents":2100000,"basis":"<i>Civics</i> hold value."})"},
      {"explain_result", R"({"facts":{"successRate":0.905}})",
       R"({"text":"In 91 out of 100 futures the money lasts.","source":"model"})"},
  };
  for (const Step& step : steps) {
    const std::string got = answer(step.command, step.args);
    if (step.answer.empty()) {
      EXPECT_FALSE(got.starts_with("!")) << got;
    } else {
      EXPECT_EQ(got, step.answer) << step.command;
    }
  }
  EXPECT_EQ(answer("suggest_categories"), "[]");  // filed now
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
