// The planning commands through the dispatcher: the quick plan runs on the worker pool, takes no
// lock and needs no books.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

class PlanCommands : public CommandsTest {
 protected:
  // A request that has not been answered yet, and its answer.
  std::future<shell::IpcReply> start(std::string_view command, std::string args) {
    auto [responder, reply] = shell::Responder::make();
    EXPECT_TRUE(handler(command, std::move(args), responder));
    return std::move(reply);
  }
};

std::string request(int age, int retire_age, std::uint64_t runs) {
  return R"({"req":{"currentYear":2026,"age":)" + std::to_string(age) + R"(,"retireAge":)" +
         std::to_string(retire_age) +
         R"(,"filing":"single","state":"ca","salaryCents":15000000,"contributionCents":2000000,)"
         R"("spendingCents":8000000,"cashCents":2000000,"taxableCents":20000000,)"
         R"("traditionalCents":40000000,"rothCents":5000000,"ssAnnualCents":3000000,"runs":)" +
         std::to_string(runs) + "}}";
}

TEST_F(PlanCommands, QuickPlanAnswersThePlanResultOrItsMessage) {
  const auto plan = value("quick_plan", request(45, 65, 3));
  EXPECT_EQ(plan["runs"], 10);
  EXPECT_EQ(plan["seed"], 20260101);
  EXPECT_EQ(plan["years"].size(), 51u);
  EXPECT_EQ(plan["years"][0]["year"], 2026);
  EXPECT_EQ(plan["legacy"].size(), 6u);
  EXPECT_EQ(answer("quick_plan", request(45, 65, 3)), answer("quick_plan", request(45, 65, 3)));
  const std::string early = request(45, 44, 10);
  const std::string unborn = request(-40000, 0, 10);
  const Step steps[] = {
      {"quick_plan", early, "! Retirement age must be at or after your current age."},
      {"quick_plan", unborn, "! bad age"},
      {"quick_plan",
       R"({"req":[2026,45,65,"single","CA",1,2,3,4,5,6,7,8,{"horizon_age":"Age 80"}]})",
       "! parameter 'horizon_age' has no option 'Age 80'"},
      {"quick_plan", R"({"req":{"currentYear":2026}})",
       "! invalid args `req` for command `quick_plan`: missing field `age`"},
      {"quick_plan", "{}",
       "! invalid args `req` for command `quick_plan`: command quick_plan missing required key "
       "req"},
  };
  run(steps);
}

TEST_F(PlanCommands, QuickPlanRunsOutsideTheBooksLock) {
  // While this thread holds the books, the quick plan still answers: it never asks for them.
  books->with([&](fin_app::App&) {
    auto reply = start("quick_plan", request(45, 65, 200));
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_TRUE(reply.get());
  });
  // And a quick command of the books answers while the largest plan runs (a first read opens
  // its reader, a key derivation, before the plan starts).
  EXPECT_EQ(answer("accounts"), "[]");
  auto large = start("quick_plan", request(20, 65, 5000));
  EXPECT_EQ(answer("accounts"), "[]");
  EXPECT_EQ(large.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  const auto done = large.get();
  ASSERT_TRUE(done);
  EXPECT_EQ(fin_core::json::parse(*done)->at("runs"), 5000);
}

// No books are needed: it answers before any are placed.
TEST(PlanCommandsWithoutBooks, QuickPlanAnswersWithoutTheApplication) {
  shell::Shell app(std::make_unique<shell::HeadlessLoop>(), {});
  auto handler = command_handler(app);
  auto [responder, reply] = shell::Responder::make();
  ASSERT_TRUE(handler("quick_plan", request(60, 60, 10), responder));
  const auto got = reply.get();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(fin_core::json::parse(*got)->at("runs"), 10);
}

}  // namespace
}  // namespace marlow_desktop_lib
