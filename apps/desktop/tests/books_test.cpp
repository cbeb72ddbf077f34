// Reads while a long change holds the books: answered at once from the last commit.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "commands_fixture.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/manual.hpp"

namespace marlow_desktop_lib::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMarch =
    R"({"from":"2026-03-01","to":"2026-03-31","onlyUncategorized":false})";

class LongChangeTest : public CommandsTest {
 protected:
  LongChangeTest() {
    books->with([&](fin_app::App& books_app) {
      account_ = fin_db::accounts::add_account(books_app.db(), "Checking", "checking", std::nullopt,
                                               std::nullopt)
                     ->value;
    });
    add_lines(account_, 3, "2026-03-01", -1000, "CAFE");
  }

  // Holds the books as a statement's store work does, with one line more written but not
  // committed, until `finish`; then commits.
  void start_change() {
    holder_ = std::thread([this] {
      auto guard = books->lock_long();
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
        return {};
      });
      EXPECT_TRUE(done) << done.error().text();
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

  // The answer, or "waited" when none came within 10 s.
  std::string answer_soon(std::string_view command, std::string_view args = "{}") {
    auto got = std::async(std::launch::async, [=, this] { return answer(command, args); });
    if (got.wait_for(10s) != std::future_status::ready) {
      finish();  // lets the change go so that the waiting read can end
      got.wait();
      return "waited";
    }
    return got.get();
  }

  std::int64_t account_ = 0;
  std::thread holder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool go_ = false;
};

std::int64_t balance_of(const fin_core::json::Json& accounts) {
  return accounts.at(0).at("balanceCents").get<std::int64_t>();
}

TEST_F(LongChangeTest, ReadsAnswerFromTheLastCommitWhileItHoldsTheBooks) {
  const std::string before = answer("accounts");
  const std::string lines = answer("transactions", kMarch);
  ASSERT_EQ(value("transactions", kMarch).size(), 3u);
  start_change();
  EXPECT_EQ(answer_soon("accounts"), before);
  EXPECT_EQ(answer_soon("transactions", kMarch), lines);
  const bool still_holding = holder_.joinable();
  if (still_holding) finish();
  ASSERT_TRUE(still_holding);

  // Once it committed, reads see its line, on the books again.
  const auto after = value("accounts");
  EXPECT_EQ(balance_of(after), -3500) << after.dump();
  EXPECT_EQ(value("transactions", kMarch).size(), 4u);
}

TEST_F(LongChangeTest, ChangesStillWaitTheirTurn) {
  start_change();
  auto write = std::async(std::launch::async, [&] {
    return answer("add_transaction",
                  fmt::format(R"({{"accountId":{},"day":"2026-03-11","cents":-200,)"
                              R"("payee":"KIOSK","category":null,"note":""}})",
                              account_));
  });
  EXPECT_EQ(write.wait_for(200ms), std::future_status::timeout);
  finish();
  EXPECT_NE(write.get().substr(0, 1), "!");
  EXPECT_EQ(balance_of(value("accounts")), -3700);
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
