// Reads beside the writer: answered at once from the last commit while a change holds the
// writer's lock, beside each other, and again after a read that threw.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "beside_writer_fixture.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/manual.hpp"

namespace marlow_desktop_lib::testing {
namespace {

using namespace std::chrono_literals;

// Drives the books from several threads at once and checks what each side gets to see.
// `start_change` returns once a new line is written but not committed and `finish` lets it go, so
// whatever runs between the two runs beside a busy writer. Other cases park reads inside the pool
// with a mutex, a counter and a condition variable, under time limits, so reads that are made to
// wait turn into a failed check. The kept-answer cases count how often the read's function runs,
// which tells a kept answer from a fresh one of the same value.
constexpr std::string_view kMarch =
    R"({"from":"2026-03-01","to":"2026-03-31","onlyUncategorized":false})";

// Read commands of several areas, as the page asks them.
constexpr Step kReads[] = {
    {"accounts", "{}", ""},
    {"transactions", kMarch, ""},
    {"all_transactions", R"({"from":"2026-03-01","to":"2026-03-31"})", ""},
    {"cash_flow", R"({"from":"2026-01-01","to":"2026-03-31","grain":"month"})", ""},
    {"balance_sheet", "{}", ""},
    {"budget_status", R"({"day":"2026-03-10","grain":"month"})", ""},
    {"category_list", "{}", ""},
    {"spending_pace", R"({"today":"2026-03-15"})", ""},
    {"net_worth_history", R"({"months":3})", ""},
    {"month_close_check", R"({"month":"2026-03"})", ""},
    {"smart_rules", "{}", ""},
};

// Takes the first account of the answer, which is enough here because the fixture adds a single
// one.
std::int64_t balance_of(const fin_core::json::Json& accounts) {
  return accounts.at(0).at("balanceCents").get<std::int64_t>();
}

TEST_F(BesideTheWriterTest, ReadsAnswerFromTheLastCommitWhileAChangeHoldsTheLock) {
  // Makes sure there are lines to read, so that the comparison below is not between empty answers.
  ASSERT_EQ(value("transactions", kMarch).size(), 3u);
  // The change is finished, and so committed, before this returns; the reads below need no further
  // waiting.
  expect_same_while_a_change_holds(kReads);

  // Once it committed, reads see its line.
  const auto after = value("accounts");
  // Three lines of -1000 make -3000, and the change's own line of -500 brings it to -3500.
  EXPECT_EQ(balance_of(after), -3500) << after.dump();
  EXPECT_EQ(value("transactions", kMarch).size(), 4u);
}

TEST_F(BesideTheWriterTest, ChangesStillWaitTheirTurn) {
  // Returns with the lock already held, so the write started next is sure to come second.
  start_change();
  auto write = std::async(std::launch::async, [&] {
    return answer("add_transaction",
                  fmt::format(R"({{"accountId":{},"day":"2026-03-11","cents":-200,)"
                              R"("payee":"KIOSK","category":null,"note":""}})",
                              account_));
  });
  // A future ready within this time would mean that the write got past the lock.
  EXPECT_EQ(write.wait_for(200ms), std::future_status::timeout);
  // Has to come before `write.get()`: the write waits for the lock, and the change keeps the lock
  // until it is told to go, so asking for the result first would block for good.
  finish();
  EXPECT_NE(write.get().substr(0, 1), "!");
  // -3000 from the fixture, -500 from the change and -200 from the write that waited.
  EXPECT_EQ(balance_of(value("accounts")), -3700);
}

TEST_F(BesideTheWriterTest, ReadsRunBesideEachOther) {
  // Each of two reads waits inside until the other has begun: only reads that run at the same
  // time both end.
  std::mutex mutex;
  std::condition_variable both;
  int inside = 0;
  // Waiting gives up the mutex, which lets the other read come in and count itself. If reads ran
  // one after the other, the first would stop waiting after 10 s with `inside` still 1 and answer
  // false. The query after the meeting shows that the reader still works with another one beside
  // it.
  const auto meet = [&](const fin_app::App& app) {
    std::unique_lock lock(mutex);
    ++inside;
    both.notify_all();
    const bool met = both.wait_for(lock, 10s, [&] { return inside == 2; });
    return met && app.db().get_setting("absent").has_value();
  };
  // Declared after the mutex, the condition and the counter, so the futures are destroyed first; a
  // future from `std::async` waits for its thread then, and the thread uses those locals by
  // reference.
  auto first = std::async(std::launch::async, [&] { return books->read(meet); });
  auto second = std::async(std::launch::async, [&] { return books->read(meet); });
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
}

TEST_F(BesideTheWriterTest, AQuickReadAnswersWhileSlowReadsHoldEveryReader) {
  const auto quick = [](const fin_app::App& app) {
    return app.db().get_setting("absent").has_value();
  };
  // The first argument names the kind of read. Both kinds run once or more before the pool fills
  // up, so that it has already seen how long they take.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(books->read("quick", quick));
  EXPECT_TRUE(books->read("slow", [&](const fin_app::App& app) {
    std::this_thread::sleep_for(Books::kQuick * 2);  // makes the kind a slow one
    return quick(app);
  }));

  // As many slow reads as the pool lets read at once, held inside, and one more waiting.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t inside = 0;
  bool released = false;
  // Counts itself in under the mutex, then waits with the mutex given up, so that the others and
  // the test can look at `inside`. The answer is false when the wait ran out, which the check on
  // the futures at the end picks up.
  const auto held = [&](const fin_app::App& app) {
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    // Ends unreleased only when the quick read below waited for this one.
    const bool let_go = changed.wait_for(lock, 10s, [&] { return released; });
    return let_go && app.db().get_setting("absent").has_value();
  };
  // Comes after the state that the reads share, so that an early return from the ASSERT below
  // still waits for the threads before that state is gone.
  std::vector<std::future<bool>> slow;
  for (std::size_t i = 0; i < Books::reader_limit() + 1; ++i)
    slow.push_back(std::async(std::launch::async, [&] { return books->read("slow", held); }));
  {
    std::unique_lock lock(mutex);
    // Goes on once the pool is full. The one read beyond the limit has not counted itself yet, as
    // it is still waiting to be let in.
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return inside == Books::reader_limit(); }));
  }

  // Runs on the test's own thread while the slow reads are parked. Had it waited for one of them,
  // that one would have run out its 10 s and answered false.
  EXPECT_TRUE(books->read("quick", quick));
  {
    // The parked reads write `inside` under this mutex, and setting `released` under it keeps a
    // read from missing the change between its check and its sleep.
    std::lock_guard lock(mutex);
    EXPECT_EQ(inside, Books::reader_limit()) << "a slow read went past the pool's limit";
    released = true;
  }
  changed.notify_all();
  for (auto& answer : slow) EXPECT_TRUE(answer.get());
  // The extra read got its turn too once a place was free. No lock is needed, since every future
  // has been collected by now.
  EXPECT_EQ(inside, Books::reader_limit() + 1);
}

TEST_F(BesideTheWriterTest, AReadThatThrowsLeavesTheReadersWorking) {
  // More throwing reads than readers: each one's reader is dropped and made anew.
  for (std::size_t i = 0; i < Books::reader_limit() + 2; ++i) {
    // The return type is written out because a body that does nothing but throw would be deduced
    // as void. The exception has to reach the caller with its own type.
    EXPECT_THROW(books->read([](const fin_app::App&) -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
  }
  EXPECT_EQ(answer_soon("transactions", kMarch), answer("transactions", kMarch));
  // Two equal answers could both be errors; the count shows that the lines are really read.
  EXPECT_EQ(value("transactions", kMarch).size(), 3u);
}

TEST_F(BesideTheWriterTest, AKeptAnswerLastsUntilTheNextCommitOrDay) {
  int runs = 0;
  bool fail = false;
  // The lines of March, counted by a read that tells how often it ran.
  const auto lines = [&](const fin_app::App& app) -> fin_app::Result<std::size_t> {
    // Counted before the failure check, so that failed runs show in the total as well.
    ++runs;
    if (fail) return fin_app::fail("no");
    auto read = fin_db::lines::txns_between(app.db(), *fin_core::day::parse_day("2026-03-01"),
                                            *fin_core::day::parse_day("2026-03-31"));
    if (!read) return fin_app::fail(read.error().text());
    return read->size();
  };
  // Turns a failure into -1, so that the table can hold it as a plain number beside the line
  // counts.
  const auto kept = [&](std::string_view key) {
    const auto got = books->read_kept("lines", key, lines);
    return got ? static_cast<int>(*got) : -1;
  };
  // `runs` is the total so far and not the runs of one ask, so the rows build on each other and
  // their order matters.
  struct Ask {
    std::string_view what;
    std::function<void()> before;
    std::string_view key;
    int lines;
    int runs;
  };
  // The total stays put when an answer was kept and goes up by one when it was made anew. The new
  // day shows why the total is needed: the count is 4 before and after, and just the step from 3
  // to 4 runs tells that the answer was let go. `fail` stays true from its row on, so the last two
  // asks both run, giving 5 and 6.
  const Ask asks[] = {
      {"made", [] {}, "march", 3, 1},
      {"kept", [] {}, "march", 3, 1},
      {"another key is its own", [] {}, "other", 3, 2},
      {"a commit lets go", [&] { add_lines(account_, 1, "2026-03-20", -100, "SHOP"); }, "march", 4,
       3},
      {"kept again", [] {}, "march", 4, 3},
      {"a new day lets go", [&] { clock->set(*fin_core::day::parse_day("2026-03-16")); }, "march",
       4, 4},
      {"a failure is not kept", [&] { fail = true; }, "failing", -1, 5},
      {"so it runs again", [] {}, "failing", -1, 6},
  };
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.what);
    ask.before();
    EXPECT_EQ(kept(ask.key), ask.lines);
    EXPECT_EQ(runs, ask.runs);
  }

  // The page's kept reads follow a commit too.
  const std::string_view flow = R"({"from":"2026-03-01","to":"2026-03-31","grain":"month"})";
  // The spending of the one month asked for, given as a positive number though the lines are
  // negative.
  const auto spent = [&] { return value("cash_flow", flow).at(0).at("spendingCents"); };
  // Three lines of 1000 and the 100 added by the table above.
  EXPECT_EQ(spent(), 3100);
  add_lines(account_, 1, "2026-03-21", -900, "SHOP");
  // 3100 and the new 900; an answer kept across the commit would still say 3100.
  EXPECT_EQ(spent(), 4000);
}

TEST_F(BesideTheWriterTest, AKeptAnswerIsSharedByTheReadersOfOneCommitAndNeverCrossesOne) {
  std::atomic<int> runs = 0;
  const auto lines = [&](const fin_app::App& app) -> fin_app::Result<std::size_t> {
    ++runs;
    auto read = fin_db::lines::txns_between(app.db(), *fin_core::day::parse_day("2026-03-01"),
                                            *fin_core::day::parse_day("2026-03-31"));
    if (!read) return fin_app::fail(read.error().text());
    return read->size();
  };
  const auto kept = [&] {
    const auto got = books->read_kept("lines", "march", lines);
    return got ? static_cast<int>(*got) : -1;
  };

  // Readers held busy, each with what it kept, so that the next read takes a reader of its own.
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t inside = 0;
  bool released = false;
  std::vector<std::future<bool>> held;
  // Starts one more read that stays inside and returns once it has counted itself. Held reads pile
  // up from call to call, so the count to wait for is the size of `held`, which just the test's
  // thread changes. The ASSERT macros need a function that returns void, as this lambda does.
  const auto hold_a_reader = [&] {
    held.push_back(std::async(std::launch::async, [&] {
      return books->read([&](const fin_app::App&) {
        std::unique_lock lock(mutex);
        ++inside;
        changed.notify_all();
        return changed.wait_for(lock, 30s, [&] { return released; });
      });
    }));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return inside == held.size(); }));
  };
  // Another connection's commit, as the assistant's server makes from its own process.
  const auto commit_elsewhere = [&] {
    // Goes around `books` with a connection of its own to the same file, so the writer in `books`
    // takes no part in this commit and cannot announce it.
    auto other = fin_db::Db::open_encrypted(folder.path() / "marlow.db", kStoreKey);
    ASSERT_TRUE(other) << other.error().text();
    const fin_db::ledger::NewTxn row{fin_db::ledger::AccountId{account_},
                                     *fin_core::day::parse_day("2026-03-25"),
                                     -200,
                                     "KIOSK",
                                     "",
                                     std::nullopt,
                                     std::nullopt};
    ASSERT_TRUE(fin_db::manual::add_manual_txn(*other, row));
  };
  struct Ask {
    std::string_view what;
    std::function<void()> before;
    int lines;
    int runs;
  };
  // Three commits' worth of lines, 3, 4 and 5, cost three runs in all. The asks that follow a
  // newly held reader leave the total alone, which shows that the answer came from the earlier
  // reader's run. The three held readers stay inside until the table is done.
  const Ask asks[] = {
      {"read", [] {}, 3, 1},
      {"another reader of the same commit shares it", hold_a_reader, 3, 1},
      {"the writer's commit", [&] { add_lines(account_, 1, "2026-03-20", -100, "SHOP"); }, 4, 2},
      {"shared again", hold_a_reader, 4, 2},
      {"another connection's commit", commit_elsewhere, 5, 3},
      {"and shared again", hold_a_reader, 5, 3},
  };
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.what);
    ask.before();
    EXPECT_EQ(kept(), ask.lines);
    EXPECT_EQ(runs, ask.runs);
  }
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  // True means that the read was let go and did not run out of its 30 s.
  for (auto& h : held) EXPECT_TRUE(h.get());
}

TEST_F(BesideTheWriterTest, AReaderSeesWhatTheWriterLearnedAndStored) {
  // The rule set and settings a reader keeps in memory follow each commit.
  const auto learned = value("set_category", R"({"id":1,"category":"Coffee","remember":true})");
  EXPECT_EQ(learned["alsoUpdated"], 2);
  const auto choices = value("category_choices");
  EXPECT_NE(choices.dump().find("Coffee"), std::string::npos) << choices.dump();
  EXPECT_EQ(answer("add_category", R"({"name":"Garden","kind":"expense"})"), "null");
  EXPECT_NE(value("category_choices").dump().find("Garden"), std::string::npos);
}

TEST_F(BesideTheWriterTest, TheHouseholdsGoalsAndPlanPagesAnswerBesideTheWriterAndWriteNothing) {
  // The steps up to the reads are ASSERTs because the goal, the owner and the reports build on
  // what is saved here; `bob`, for one, is the id of a person in this household.
  ASSERT_EQ(
      answer(
          "save_household",
          R"({"household":{"people":[{"id":"ann","name":"Ann","birthDate":"1970-01-02",)"
          R"("retireAge":65,"ssAnnualCents":2000000},{"id":"bob","name":"Bob",)"
          R"("birthDate":"1972-01-02","retireAge":65,"ssAnnualCents":1000000}],)"
          R"("streams":[{"label":"Pay","person":0,"annualCents":10000000}],)"
          R"("filing":"married_joint","state":"TX","spendingCents":5000000,"cashCents":1000000,)"
          R"("taxableCents":20000000,"traditionalCents":30000000,"rothCents":4000000,)"
          R"("survivor":{"on":true,"person":1},"children":[{"id":"c1","name":"Cy","birthYear":2010}]}})"),
      "null");
  ASSERT_EQ(answer("add_debt", R"({"debt":{"name":"Federal","kind":"student loan",)"
                               R"("owedCents":900000,"aprBp":500,"paymentCents":10000}})"),
            "2");
  ASSERT_EQ(answer("set_goal", R"({"goal":{"name":"Car","targetCents":500000,"savedCents":0,)"
                               R"("byDate":"2028-01-01","links":[{"accountId":)" +
                                   std::to_string(account_) + "}]}}"),
            "null");
  ASSERT_EQ(answer("set_account_owner",
                   R"({"owner":"bob","accountId":)" + std::to_string(account_) + "}"),
            "null");
  // The third field stays empty, since the helper compares with the answers it took before the
  // change and not with a written one.
  const Step reads[] = {
      {"estate_report", R"({"year":2030})", ""},
      {"survivor_outlook", "{}", ""},
      {"student_loans_view", "{}", ""},
      {"student_loan_candidates", "{}", ""},
      {"family_timeline", "{}", ""},
      {"assumptions", "{}", ""},
      {"refine_plan", "{}", ""},
      {"goals", "{}", ""},
      {"owner_choices", "{}", ""},
      {"mine_yours_ours", R"({"from":"2026-03-01","to":"2026-03-31"})", ""},
      {"plan_check", "{}", ""},
      {"plan_from_books", "{}", ""},
      {"interview_prefill", "{}", ""},
      {"export_plan_file", "{}", ""},
  };
  // Asked of the writer's own connection. The data version has to stay the same across that
  // connection's own commits for this to work, because the held change commits a line before the
  // second look.
  const auto stored = [&] {
    return books->with([](fin_app::App& writer) {
      return std::tuple(writer.db().get_setting("household").value(),
                        writer.db().get_setting("goals").value(),
                        writer.db().data_version().value());
    });
  };
  // Taken after the last saving step and before the first read, so that any difference later comes
  // from the reads.
  const auto kept = stored();
  // These three show that the saved loan, goal and person are found, so the reads below have
  // something to work on.
  EXPECT_NE(answer("student_loan_candidates"), "[]");
  EXPECT_NE(answer("goals").find(R"("name":"Car")"), std::string::npos);
  EXPECT_NE(answer("owner_choices").find(R"("label":"Bob")"), std::string::npos);
  expect_same_while_a_change_holds(reads);
  // Nothing committed beside the writer, and the household and goals are as they were saved.
  EXPECT_EQ(stored(), kept);
}

}  // namespace
}  // namespace marlow_desktop_lib::testing
