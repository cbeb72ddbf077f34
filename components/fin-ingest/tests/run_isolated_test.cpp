/*
 * Operations are run through run_isolated, and what comes back is checked for ones that answer,
 * report an error, crash, throw, exit early or exceed a limit. The result has two layers: the
 * outer one is empty when the operation did not finish properly, the inner one holds its answer or
 * its own error. Further tests check that changes to memory stay inside the isolated run and that
 * simultaneous calls do not mix up their answers.
 */
#include "fin_ingest/run_isolated.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fin_ingest/testing/sanitizers.hpp"

namespace fin_ingest {
namespace {

// Tight limits keep the failing cases quick. The CPU limit is below the wall-clock limit, so a
// busy loop meets the first and a sleeping operation, which uses hardly any CPU, meets the second.
// The memory limit is 64 MiB.
GuardLimits short_limits() {
  GuardLimits limits;
  limits.cpu_time = std::chrono::seconds(1);
  limits.wall_time = std::chrono::seconds(3);
  limits.memory_bytes = std::size_t(64) << 20;
  limits.max_answer_bytes = 1000;
  return limits;
}

std::string outcome(const std::function<GuardedAnswer()>& op) {
  const auto r = run_isolated(op, short_limits());
  if (!r) return "fault";
  // The first dereference opens the outer result, the second the answer inside it.
  return *r ? "answer: " + **r : "error: " + r->error();
}

// Being volatile, it gives the endless loop below a visible effect, so the compiler may not remove
// the loop.
volatile int sink = 0;

TEST(RunIsolated, AnswersPassAndFaultsBecomeNoResult) {
  // The explicit lengths keep the text after the nul, which a plain literal would lose: 17 bytes
  // of answer plus the 8 of "answer: " make 25. An empty answer is still an answer and not a
  // fault.
  const std::pair<std::string, std::function<GuardedAnswer()>> cases[] = {
      {std::string("answer: text \0 with a nul", 25),
       [] { return GuardedAnswer(std::string("text \0 with a nul", 17)); }},
      {"answer: ", [] { return GuardedAnswer(std::string()); }},
      {"error: bad header",
       [] { return GuardedAnswer(tl::unexpected(std::string("bad header"))); }},
      {"fault", []() -> GuardedAnswer { std::abort(); }},
      {"fault",
       []() -> GuardedAnswer {
         std::raise(SIGSEGV);
         return std::string();
       }},
      {"fault", []() -> GuardedAnswer { throw std::runtime_error("boom"); }},
      {"fault", [] { return GuardedAnswer(std::string(1001, 'x')); }},  // over the answer limit
      {"fault", []() -> GuardedAnswer { _exit(0); }},                   // ended without answering
      {"fault",
       []() -> GuardedAnswer {  // runs out of CPU time
         while (true) sink = sink + 1;
       }},
      {"fault",
       []() -> GuardedAnswer {  // sleeps past the wall-clock deadline
         std::this_thread::sleep_for(std::chrono::seconds(30));
         return std::string();
       }},
      {"fault",
       []() -> GuardedAnswer {  // asks for more memory than allowed
         const std::size_t size = std::size_t(512) << 20;
         std::unique_ptr<char[]> big(new char[size]);
         // Writing to the whole block makes the memory really used, not just reserved.
         std::memset(big.get(), 'x', size);
         asm volatile("" : : "r"(big.get()) : "memory");  // so the allocation cannot be left out
         return std::string(1, big[size - 1]);
       }},
  };
  for (const auto& [want, op] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(outcome(op), want);
  }
}

TEST(RunIsolated, ChangesInsideStayInside) {
  int value = 1;
  const auto r = run_isolated([&] {
    value = 2;
    return GuardedAnswer(std::to_string(value));
  });
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(**r, "2");
  // The lambda captured value by reference, yet its write changed only the isolated copy.
  EXPECT_EQ(value, 1);
}

TEST(RunIsolated, CallsFromSeveralThreadsKeepTheirOwnAnswers) {
#ifdef MARLOW_ASAN
  GTEST_SKIP() << "fork beside allocating threads is not safe under this address sanitizer";
#endif
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> answers(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&answers, i] {
      // Default limits apply here, since these answers of 100,000 bytes and more would exceed the
      // 1000 allowed by short_limits. Length and letter both depend on i, so a swapped or mixed
      // answer shows.
      const auto r =
          run_isolated([i] { return GuardedAnswer(std::string(100000 + i, char('a' + i))); });
      answers[i] = r && *r ? **r : "fault";
    });
  for (auto& t : threads) t.join();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two huge strings; only the first 20
  // characters are shown.
  for (std::size_t i = 0; i < answers.size(); ++i)
    EXPECT_TRUE(answers[i] == std::string(100000 + i, char('a' + i)))
        << i << ": " << answers[i].substr(0, 20);
}

}  // namespace
}  // namespace fin_ingest
