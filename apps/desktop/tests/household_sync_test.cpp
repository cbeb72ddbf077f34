// The household sync commands through the dispatcher, and the sync thread's passes driven by
// injected waits.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "commands_fixture.hpp"
#include "fin_db/accounts.hpp"
#include "household_sync.hpp"

namespace marlow_desktop_lib::testing {
namespace {

// Adds a second temporary folder to the command fixture, to serve as the folder a household shares
// between its devices.
class HouseholdSyncCommands : public CommandsTest {
 protected:
  TempFolder shared_;
};

TEST_F(HouseholdSyncCommands, StartInviteAndRefusals) {
  // With no household yet, reading and syncing answer quietly with null or empty lists, while
  // commands that need a household, a valid code or an open conflict refuse with a message.
  const Step before[] = {
      {"household_status", "{}",
       R"({"paired":false,"folder":null,"partners":[],"partnersGone":[],"phrase":null,"last":null})"},
      {"household_sync_now", "{}", "null"},
      {"household_pending", "{}", "[]"},
      {"new_household_invite", "{}", "! This computer isn't in a household yet."},
      {"accept_household_partner", R"({"device":"0011223344556677"})",
       "! This computer isn't in a household yet."},
      {"join_household", R"({"folder":"/nowhere","code":"AB"})",
       "! That code isn't right: it has 26 letters and numbers."},
      {"settle_household_conflict", R"({"id":1,"useLost":true})",
       "! That conflict is already settled."},
      {"household_conflicts", "{}", "[]"},
      {"start_household", R"({"folder":"relative"})",
       "! Enter the full path of the folder, for example /Users/you/Documents/Marlow or "
       "C:\\Users\\you\\Documents\\Marlow."},
  };
  run(before);
  // A relative path must be refused before any folder is made, or a stray one would appear in the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists("relative"));

  // The JSON writer escapes the path, which pasting it into a raw string would not do for
  // backslashes.
  const auto started =
      value("start_household",
            fin_core::json::write(fin_core::json::Json{{"folder", shared_.path().string()}}));
  ASSERT_TRUE(started.contains("code")) << started.dump();
  EXPECT_EQ(started["code"].get<std::string>().size(), 30u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(started["folder"].get<std::string>()) /
                                      "invite.mci"));
  const auto status = value("household_status");
  EXPECT_EQ(status["folder"], started["folder"]);
  // Starting sets the folder but does not pair: that still needs a partner, so "paired" stays
  // false.
  EXPECT_EQ(status["paired"], false);
  const Step after[] = {
      {"start_household", R"({"folder":"/tmp"})", "! This computer is already in a household."},
      {"household_pending", "{}", "[]"},
      {"accept_household_partner", R"({"device":"0011223344556677"})",
       "! That device hasn't answered the invite."},
      {"remove_household_partner", R"({"device":"0011223344556677"})",
       "! That device isn't in this household."},
      {"settle_household_conflict", R"({"id":1})",
       "! invalid args `useLost` for command `settle_household_conflict`: command "
       "settle_household_conflict missing required key useLost"},
  };
  run(after);
  const auto report = value("household_sync_now");
  EXPECT_EQ(report["problems"], fin_core::json::Json::array());
  // "last" was null before the household existed. After a sync it is an object whose "error" is
  // null on success.
  EXPECT_EQ(value("household_status")["last"]["error"], nullptr);
  EXPECT_EQ(answer("leave_household"), "null");
  EXPECT_EQ(value("household_status")["folder"], nullptr);
}

TEST_F(HouseholdSyncCommands, VisibilityOfAnAccount) {
  // The temporary returned by lock() lives until the end of this statement, so it is gone before
  // the commands below ask for the same books.
  const std::int64_t id =
      fin_db::accounts::add_account(books->lock()->db(), "Checking", "checking", {}, {})->value;
  // Left without its closing brace on purpose: each call adds its own visibility and the brace.
  const std::string args = R"({"accountId":)" + std::to_string(id);
  EXPECT_EQ(answer("set_account_visibility", args + R"(,"visibility":"Balance only"})"), "null");
  // The command takes the label the page shows, "Balance only", and the account reports the short
  // form "balance".
  EXPECT_EQ(value("accounts")[0]["visibility"], "balance");
  EXPECT_EQ(answer("set_account_visibility", args + R"(,"visibility":"everyone"})"),
            "! Choose Shared, Balance only or Private.");
}

// Hands out the thread's waits one at a time, so a test decides when each pass runs.
class Gate {
 public:
  // Called on the sync thread in place of a real sleep. It records the pause asked for, then
  // blocks until the test grants a pass or stops it. False tells the thread to end.
  bool wait(std::chrono::seconds pause) {
    std::unique_lock lock(mutex_);
    pauses_.push_back(pause.count());
    // One condition variable serves both directions, the test waiting for pauses and the thread
    // waiting for passes, so each change wakes everyone and the predicates sort out who goes on.
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ > 0 || stop_; });
    // Stop is checked first, so a pass granted but not yet used is dropped once the test has
    // stopped the gate.
    if (stop_) return false;
    --open_;
    return true;
  }
  // Passes are counted, not flagged, so one granted before the thread reaches wait() is not lost.
  void let_one_pass() {
    std::lock_guard lock(mutex_);
    ++open_;
    changed_.notify_all();
  }
  // Waits until the thread has asked for `count` pauses; their lengths.
  std::vector<long> pauses(std::size_t count) {
    // Returns a copy made under the lock, since the thread may add to the list at any moment.
    // There is no timeout: a pause that never comes blocks the test.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pauses_.size() >= count; });
    return pauses_;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<long> pauses_;
  int open_ = 0;
  bool stop_ = false;
};

TEST_F(HouseholdSyncCommands, TheThreadRunsACycleAfterEachWaitAndKeepsItsOutcome) {
  (void)test_log_folder();
  ASSERT_NE(
      answer("start_household",
             fin_core::json::write(fin_core::json::Json{{"folder", shared_.path().string()}})),
      "");
  // Shared because stop() does not wait for the thread to finish. The reference held by the lambda
  // keeps the gate alive if the test returns first.
  auto gate = std::make_shared<Gate>();
  household_sync::start(books, [gate](std::chrono::seconds p) { return gate->wait(p); });
  // The thread asks for 60 seconds before its first pass, so no outcome exists yet. The gate
  // ignores the length, so no real time goes by.
  EXPECT_EQ(gate->pauses(1), std::vector<long>{60});
  EXPECT_EQ(value("household_status")["last"], nullptr);
  gate->let_one_pass();
  // The second request, for 180 seconds, comes after the pass, so waiting for it ensures the
  // outcome is there to read on the next line.
  EXPECT_EQ(gate->pauses(2), (std::vector<long>{60, 180}));
  EXPECT_NE(value("household_status")["last"], nullptr);
  gate->stop();
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
