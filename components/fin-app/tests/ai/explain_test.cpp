// Plan-result explanations: chances, the prompt and the built-in wording, which model texts are
// kept, and the facts as the page sends them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_fixture.hpp"
#include "fin_app/ai/explain.hpp"
#include "fin_app/ask/chat.hpp"
#include "scripted_completer.hpp"

namespace fin_app::explain {
namespace {

using testing::ScriptedCompleter;

// Leaves the optional facts empty, so the wording built from it has no age, year or comparison.
ExplainFacts rate_only(double rate) {
  ExplainFacts facts;
  facts.success_rate = rate;
  return facts;
}

// Every fact is filled in, in the order chance, year the money runs out, retirement age, planned
// age and comparison. The line break inside the change shows how the prompt and the built-in text
// each treat it.
ExplainFacts full() {
  return {0.62, 2051, 65, 95, Compare{0.62, 0.81, "Retire at 67\ninstead"}};
}

// A rate is rounded to whole chances out of 100 and held between 0 and 100, so -0.2 reads as 0 and
// 1.7 as 100. The rates 0.895, 0.745 and 0.495 pin the verdict just below 0.90, 0.75 and 0.50,
// where the raw rate and the rounded one could be judged differently.
TEST(Explain, ChancesAndVerdicts) {
  const std::pair<double, const char*> cases[] = {
      {0.905, "In 91 out of 100 simulated futures your money lasts. That is a strong result."},
      {0.895, "In 90 out of 100 simulated futures your money lasts. That is a strong result."},
      {0.745,
       "In 75 out of 100 simulated futures your money lasts. That is a reasonable result, with "
       "some room to improve."},
      {0.495,
       "In 50 out of 100 simulated futures your money lasts. That is shaky: small changes could "
       "matter a lot."},
      {-0.2,
       "In 0 out of 100 simulated futures your money lasts. That is a weak result, and the plan "
       "needs changes to be safe."},
      {1.7, "In 100 out of 100 simulated futures your money lasts. That is a strong result."},
  };
  for (const auto& [rate, want] : cases) EXPECT_EQ(template_text(rate_only(rate)), want) << rate;
}

TEST(Explain, PromptAndTemplateWithEveryFact) {
  const std::string head =
      "Explain a retirement plan result to the person in 2 to 4 plain sentences, kind and "
      "honest, no jargon. Use ONLY the facts below and do not use any other number. Reply with "
      "ONLY JSON: {\"text\":\"...\"}.\nFacts:\n";
  // A missing fact gets no line at all in the prompt, rather than an empty one.
  EXPECT_EQ(prompt(rate_only(0.5)), head + "- Chance the money lasts: 50 out of 100\n");
  // Each fact takes one line, so the line break in the change turns into a space here. The
  // built-in text below keeps it.
  EXPECT_EQ(prompt(full()),
            head +
                "- Chance the money lasts: 62 out of 100\n- Retirement age: 65\n- Planned to age: "
                "95\n- In the typical bad case the money runs out in 2051\n- Change tested: "
                "Retire at 67 instead (chance goes from 62 to 81 out of 100)\n");
  // The gain is counted in points between the two chances: 81 - 62 = 19.
  EXPECT_EQ(template_text(full()),
            "In 62 out of 100 simulated futures your money lasts to age 95. That is shaky: small "
            "changes could matter a lot. In the typical bad case it runs out around 2051. "
            "Compared with your current plan (62 out of 100), Retire at 67\ninstead improves it "
            "by 19 points.");
  // 0.801 and 0.799 both read as 80 out of 100, so the small drop is told as no change. The spaces
  // around the change's name are trimmed.
  ExplainFacts level{0.9, std::nullopt, std::nullopt, std::nullopt, Compare{0.801, 0.799, " x "}};
  EXPECT_TRUE(template_text(level).ends_with("(80 out of 100), x does not change the result."));
  level.compare = Compare{0.9, 0.7, "y"};
  EXPECT_TRUE(template_text(level).ends_with("y lowers it by 20 points."));
  // A long change is cut to 80 characters in the prompt.
  level.compare = Compare{0.9, 0.7, std::string(100, 'z')};
  EXPECT_NE(prompt(level).find(std::string(80, 'z') + " (chance"), std::string::npos);
}

TEST(Explain, NumbersAndGrounding) {
  // Each run of digits is a number of its own, so "1,234" gives 1 and 234 and "2.5" gives 2 and 5.
  // Leading zeros go, with one kept for a run of zeros, so 007 matches 7 and 000 matches 0.
  EXPECT_EQ(numbers_in("1,234 and 2.5, 007 000 x9"),
            (std::vector<std::string>{"1", "234", "2", "5", "7", "0", "9"}));
  // A text is grounded when each of its numbers can be had from the facts. That includes the 67
  // inside the change's name, the 100 of "out of 100" and the worked-out gain of 19. "$40,000"
  // fails because 40 is not among them, and a text without numbers passes.
  const std::pair<const char*, bool> cases[] = {
      {"In 62 out of 100 futures it lasts to 95.", true},
      {"Retiring at 67 lifts it to 81, a gain of 19.", true},
      {"By 2051 it may run out; retire at 65.", true},
      {"It runs out in 2050.", false},
      {"You would need $40,000 more.", false},
      {"No numbers at all here.", true},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(numbers_are_grounded(text, full()), want) << text;
}

TEST(Explain, FactsReadAsObjectOrArray) {
  const auto read = [](const char* text) {
    auto f = facts_from_json(fin_core::json::Json::parse(text));
    return f ? std::string("ok") : f.error();
  };
  auto obj = facts_from_json(fin_core::json::Json::parse(
      R"({"successRate":0.62,"depletedYear":2051,"retireAge":65,"horizonAge":95,"compare":{"beforeRate":0.62,"afterRate":0.81,"change":"Retire at 67\ninstead"}})"));
  ASSERT_TRUE(obj) << obj.error();
  EXPECT_EQ(*obj, full());
  // The array form goes by position, in the same order as full(). A null stands for a missing
  // fact, and whole numbers are accepted as rates.
  auto arr = facts_from_json(fin_core::json::Json::parse(R"([1, null, null, null, [0, 1, "c"]])"));
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(*arr, (ExplainFacts{1, std::nullopt, std::nullopt, std::nullopt, Compare{0, 1, "c"}}));
  // The chance is the one fact that cannot be left out here, and the error names it as the JSON
  // spells it. A comparison may be absent, but one without its after rate fails the whole read
  // instead of being dropped.
  EXPECT_EQ(read(R"({"retireAge":65})"), "missing field `successRate`");
  EXPECT_NE(read(R"({"successRate":0.5,"compare":{"beforeRate":0.5,"change":"c"}})"), "ok");
  EXPECT_NE(read(R"({"successRate":"high"})"), "ok");
}

class ExplainTest : public testing::AppTest {};

// explain_result gives an explanation in each of these cases and no error: when there is no model,
// the call fails or the reply is refused, the built-in text steps in and the source says so.
TEST_F(ExplainTest, TheModelsTextOnlyWhenUsable) {
  const ExplainFacts facts = full();
  const std::string built_in = template_text(facts);
  EXPECT_EQ(explain_result(*app, facts), (Explanation{built_in, "built-in"}));

  auto model = std::make_shared<ScriptedCompleter>();
  app->hold_chain(std::make_unique<chat::RuleInterpreter>(), model);
  const std::string ok = "In 62 out of 100 futures your money lasts to age 95.";
  struct Case {
    std::string reply;
    std::string want_source;
  };
  // The text must have 20 to 600 characters after trimming and hold only numbers from the facts,
  // which 2049 is not. Unlike the estimate reader, this one wants the reply to be JSON alone, so
  // words ahead of the object send it to the built-in text.
  const Case cases[] = {
      {"  {\"text\":\"  " + ok + " \"}\n", "model"},
      {"{\"text\":\"" + std::string(19, 'a') + "\"}", "built-in"},
      {"{\"text\":\"" + std::string(20, 'a') + "\"}", "model"},
      {"{\"text\":\"" + std::string(600, 'a') + "\"}", "model"},
      {"{\"text\":\"" + std::string(601, 'a') + "\"}", "built-in"},
      {"{\"text\":\"The money runs out around 2049, sadly.\"}", "built-in"},
      {"Here it is: {\"text\":\"" + ok + "\"}", "built-in"},
      {"{\"text\":42}", "built-in"},
      {"!The model is busy.", "built-in"},
  };
  for (const Case& c : cases) {
    model->answer("explain", c.reply);
    const auto got = explain_result(*app, facts);
    EXPECT_EQ(got.source, c.want_source) << c.reply;
    // Only the fall-back text is compared here, since it is the same for each refused reply; the
    // model's own text is checked once after the loop.
    if (c.want_source == "built-in") {
      EXPECT_EQ(got.text, built_in) << c.reply;
    }
  }
  model->answer("explain", "{\"text\":\"" + ok + "\"}");
  EXPECT_EQ(explain_result(*app, facts).text, ok);
  EXPECT_EQ(model->calls().back().task, "explain");
  EXPECT_EQ(model->calls().back().prompt, prompt(facts));
}

}  // namespace
}  // namespace fin_app::explain
