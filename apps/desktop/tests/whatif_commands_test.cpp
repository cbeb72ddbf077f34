// The what-if commands through the dispatcher: the question read and both plans run, the
// scenario to build on, the refusals, and keeping the changes.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Sends what-if questions as text and checks the plan before and after the change, then stores
// changes through keep_whatif or save_scenario and reads their effect back. The household and the
// scenarios are the state the steps share, so a scenario must be saved before a question can build
// on it.
class WhatIfCommands : public CommandsTest {};

TEST_F(WhatIfCommands, AskRunAndKeep) {
  // The answer's own text keeps the keys in their order.
  const std::string text = answer("whatif", R"({"text":"what if I retire at 64","runs":20})");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix.
  EXPECT_EQ(text.rfind(R"({"understood":true,"message":"Here is what changes: You retire at 64.",)"
                       R"("changes":[{"kind":"retireAt","person":0,"age":64}],)"
                       R"("descriptions":["You retire at 64"],"before":{)",
                       0),
            0u)
      << text;
  const auto reply = fin_core::json::Json::parse(text);
  EXPECT_EQ(reply["understood"], true);
  EXPECT_EQ(reply["before"]["runs"], 20);
  EXPECT_EQ(reply["after"]["runs"], 20);
  EXPECT_NE(text.find(R"(},"after":{)"), std::string::npos);

  // An unreadable question is an answer and not a refusal: both plans are null. A null `on` is
  // accepted.
  const auto unread = value("whatif", R"({"text":"hello","runs":20,"on":null})");
  EXPECT_EQ(unread["understood"], false);
  EXPECT_TRUE(unread["before"].is_null());
  EXPECT_TRUE(unread["after"].is_null());

  // No scenario has been saved in this test, so 3 is refused just as -1 is.
  const Step steps[] = {
      {"whatif", R"({"text":"spend $1k a year","runs":20,"on":3})",
       "! That scenario no longer exists."},
      {"whatif", R"({"text":"spend $1k a year","runs":20,"on":-1})",
       "! That scenario no longer exists."},
      {"whatif", R"({"text":"spend $1k a year"})",
       "! invalid args `runs` for command `whatif`: command whatif missing required key runs"},
      {"keep_whatif", R"({"changes":[{"kind":"retireAt","person":0}]})",
       "! invalid args `changes` for command `keep_whatif`: missing field `age`"},
      {"keep_whatif", R"({"changes":[{"kind":"retireAt","person":3,"age":60}]})",
       "! No such person."},
  };
  run(steps);

  const auto kept =
      value("keep_whatif", R"({"changes":[{"kind":"retireAt","person":0,"age":64}]})");
  EXPECT_EQ(kept["people"][0]["retireAge"], 64);
  // Reading the household again shows that the change was stored and not merely echoed.
  EXPECT_EQ(value("household")["people"][0]["retireAge"], 64);
}

TEST_F(WhatIfCommands, BuildingOnASavedScenario) {
  const auto saved = value(
      "save_scenario", R"({"name":"Later","changes":[{"kind":"retireAt","person":0,"age":67}]})");
  EXPECT_EQ(saved["descriptions"].dump(), R"(["You retire at 67"])");
  const auto on = value("whatif", R"({"text":"spend $60k a year","runs":20,"on":1})");
  const auto off = value("whatif", R"({"text":"spend $60k a year","runs":20})");
  // With the scenario, the plan before the question already retires at 67, so its figure differs.
  EXPECT_NE(on["before"]["p50Cents"], off["before"]["p50Cents"]);
  // The descriptions cover the question's own changes and leave out the scenario's.
  EXPECT_EQ(on["descriptions"], off["descriptions"]);
}

}  // namespace
}  // namespace marlow_desktop_lib
