// Answers shared by the readers of one commit: read once per commit and question, a failure or
// an exception never kept, and an older commit's reader never given a newer answer or the other
// way round.
#include "shared_answers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace marlow_desktop_lib {
namespace {

using namespace std::chrono_literals;

TEST(SharedAnswersTest, ReadOncePerCommitAndQuestion) {
  SharedAnswers shared;
  int reads = 0;
  // Each read answers its commit's number times ten, or -1 (a failure, never kept).
  const auto ask = [&](std::int64_t commit, std::string_view question, bool fail = false) {
    return shared.answer(
        commit, question, [&] { return ++reads, fail ? -1 : static_cast<int>(commit) * 10; },
        [](int got) { return got >= 0; });
  };
  struct Ask {
    std::string_view what;
    std::int64_t commit;
    std::string_view question;
    bool fail;
    int answer;
    int reads;
  };
  const Ask asks[] = {
      {"read", 1, "flow", false, 10, 1},
      {"shared", 1, "flow", false, 10, 1},
      {"another question", 1, "recap", false, 10, 2},
      {"a newer commit reads again", 2, "flow", false, 20, 3},
      {"and shares", 2, "flow", false, 20, 3},
      {"an older commit reads alone", 1, "flow", false, 10, 4},
      {"and leaves the newer answer", 2, "flow", false, 20, 4},
      {"a failure", 2, "pace", true, -1, 5},
      {"is not kept", 2, "pace", false, 20, 6},
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.what);
    EXPECT_EQ(ask(a.commit, a.question, a.fail), a.answer);
    EXPECT_EQ(reads, a.reads);
  }
}

TEST(SharedAnswersTest, AReadThatThrowsLeavesTheQuestionToTheNext) {
  SharedAnswers shared;
  const auto keep = [](int) { return true; };
  EXPECT_THROW(shared.answer(
                   1, "flow", []() -> int { throw std::runtime_error("no"); }, keep),
               std::runtime_error);
  // Waiting for the read that threw would never end.
  auto next = std::async(std::launch::async, [&] {
    return shared.answer(
        1, "flow", [] { return 7; }, keep);
  });
  ASSERT_EQ(next.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(next.get(), 7);
}

}  // namespace
}  // namespace marlow_desktop_lib
