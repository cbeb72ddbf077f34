// beside_writer_fixture.hpp: the command handler over small books (one account, three lines in
// March 2026) and a change that holds the writer's lock, with one line written and not committed,
// for as long as the test says; reads asked meanwhile must answer from the last commit.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands_fixture.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/manual.hpp"

namespace marlow_desktop_lib::testing {

class BesideTheWriterTest : public CommandsTest {
 protected:
  BesideTheWriterTest() {
    books->with([&](fin_app::App& books_app) {
      account_ = fin_db::accounts::add_account(books_app.db(), "Checking", "checking", std::nullopt,
                                               std::nullopt)
                     ->value;
    });
    add_lines(account_, 3, "2026-03-01", -1000, "CAFE");
  }
  ~BesideTheWriterTest() override {
    if (holder_.joinable()) finish();
  }

  // Holds the writer's lock, as a change does, with one line more written but not committed,
  // until `finish`; then commits, or takes the line back.
  enum class Ending { Commit, TakeBack };
  void start_change(Ending ending = Ending::Commit) {
    {
      std::lock_guard lock(mutex_);
      inside_ = false;
      go_ = false;
    }
    holder_ = std::thread([this, ending] {
      auto guard = books->lock();
      auto done = guard->db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
        const fin_db::ledger::NewTxn row{fin_db::ledger::AccountId{account_},
                                         *fin_core::day::parse_day("2026-03-10"),
                                         -500,
                                         "BAKERY",
                                         "",
                                         std::nullopt,
                                         std::nullopt};
        MARLOW_TRY(fin_db::manual::add_manual_txn(guard->db(), row));
        std::unique_lock lock(mutex_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return go_; });
        if (ending == Ending::TakeBack)
          return tl::unexpected(fin_db::DbError::invalid("taken back"));
        return {};
      });
      EXPECT_EQ(done.has_value(), ending == Ending::Commit);
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inside_; });
  }
  void finish() {
    {
      std::lock_guard lock(mutex_);
      go_ = true;
    }
    changed_.notify_all();
    holder_.join();
  }

  // The answer, or "waited" when none came while the change held on (30 s at most, long enough
  // for any read of these small books on a loaded machine): the change is let go then, so that
  // a read waiting for it can end.
  std::string answer_soon(std::string_view command, std::string_view args = "{}") {
    auto got = std::async(std::launch::async, [=, this] { return answer(command, args); });
    if (got.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      finish();
      got.wait();
      return "waited";
    }
    return got.get();
  }

  // Each read answers, and answers the same from a reader while a change holds the writer's lock.
  void expect_same_while_a_change_holds(std::span<const Step> reads) {
    std::vector<std::string> before;
    for (const Step& read : reads) {
      before.push_back(answer(read.command, read.args));
      EXPECT_NE(before.back().substr(0, 1), "!") << read.command << ": " << before.back();
    }
    start_change();
    for (std::size_t i = 0; i < reads.size(); ++i)
      EXPECT_EQ(answer_soon(reads[i].command, reads[i].args), before[i]) << reads[i].command;
    const bool still_holding = holder_.joinable();
    if (still_holding) finish();
    ASSERT_TRUE(still_holding);
  }

  std::int64_t account_ = 0;
  std::thread holder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool go_ = false;
};

}  // namespace marlow_desktop_lib::testing
