// The model worker over a scripted backend: queue order, cancelling, loading on demand, the idle
// unload, stopping, and the token stream; then local task runs through it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "fin_ai/engine.hpp"
#include "fin_ai/grammar.hpp"
#include "fin_ai/worker.hpp"

namespace {

using namespace std::chrono_literals;
using fin_ai::Error;
using fin_ai::Result;
using fin_ai::backend::GenerateRequest;

// What the scripted backend did, shared with the test after the backend moved into the worker.
struct Record {
  // Guards the fields below, which the worker's thread changes while a test reads them.
  std::mutex mutex;
  // Serves both directions, tests waiting for events and the backend waiting for the gate, so
  // notifications go to all waiters.
  std::condition_variable changed;
  std::vector<std::string> events;  // "load", "unload", "gen:{prompt}"
  std::vector<GenerateRequest> requests;
  // Taken from the front, one per load; once used up, loads succeed again.
  std::deque<Result<void>> load_results;    // empty: loads succeed
  std::deque<Result<std::string>> replies;  // empty: the prompt comes back
  bool gate_open = true;  // a closed gate holds `load` and `generate` until opened
  bool loaded = false;

  // The lock is released before notifying, so the woken backend does not at once block on the
  // mutex.
  void open_gate() {
    {
      const std::lock_guard lock(mutex);
      gate_open = true;
    }
    changed.notify_all();
  }
  // Needs no notification, since closing the gate cannot satisfy a thread that waits for it to
  // open.
  void close_gate() {
    const std::lock_guard lock(mutex);
    gate_open = false;
  }
  // Waits until `pred` holds, for at most two seconds.
  template <typename P>
  bool wait_for(P pred) {
    // `pred` runs with the mutex held, so it may read the fields directly but must not call
    // snapshot() or the gate methods, which lock the same non-recursive mutex. False means the two
    // seconds passed without it holding.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 2s, [&] { return pred(); });
  }
  // Returns a copy, so the comparison runs without the lock.
  std::vector<std::string> snapshot() {
    const std::lock_guard lock(mutex);
    return events;
  }
};

// The worker owns the backend, so tests steer and observe it only through the Record they share
// with it.
class ScriptedBackend final : public fin_ai::backend::LlmBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<Record> r) : r_(std::move(r)) {}
  Result<void> load() override {
    std::unique_lock lock(r_->mutex);
    // Recorded and announced before the wait at the gate, so a test can tell that the load has
    // begun and is being held.
    r_->events.push_back("load");
    r_->changed.notify_all();
    r_->changed.wait(lock, [&] { return r_->gate_open; });
    // A default Result<void> is a success, which is what an empty script yields.
    Result<void> result;
    if (!r_->load_results.empty()) {
      result = r_->load_results.front();
      r_->load_results.pop_front();
    }
    r_->loaded = result.has_value();
    return result;
  }
  void unload() override {
    const std::lock_guard lock(r_->mutex);
    // An unload with nothing loaded leaves no event, so a failed load is never followed by
    // "unload" in the expected lists.
    if (r_->loaded) r_->events.push_back("unload");
    r_->loaded = false;
    r_->changed.notify_all();
  }
  Result<std::string> generate(const GenerateRequest& request, const std::atomic<bool>& cancel,
                               const fin_ai::backend::OnToken& on_token) override {
    std::unique_lock lock(r_->mutex);
    r_->events.push_back("gen:" + request.prompt);
    r_->requests.push_back(request);
    r_->changed.notify_all();
    r_->changed.wait(lock, [&] { return r_->gate_open; });
    // Without a scripted reply the prompt is echoed, which lets a test match each result to its
    // job.
    Result<std::string> reply = request.prompt;
    if (!r_->replies.empty()) {
      reply = r_->replies.front();
      r_->replies.pop_front();
    }
    // Tokens are handed out without the mutex, so the callback never runs under the record's lock.
    lock.unlock();
    // Read after the gate, so a cancel that arrives while the job is held still takes effect. The
    // scripted reply has been used up by then.
    if (cancel.load()) return tl::unexpected(Error::cancelled());
    if (reply) {
      // Pieces are two bytes each; substr stops at the end, so an odd length gives a last piece of
      // one byte.
      for (std::size_t i = 0; i < reply->size(); i += 2) on_token(reply->substr(i, 2));
    }
    return reply;
  }
  bool is_loaded() const override {
    const std::lock_guard lock(r_->mutex);
    return r_->loaded;
  }

 private:
  // Shared ownership keeps the record valid for the backend even if the test's own reference goes
  // first.
  std::shared_ptr<Record> r_;
};

struct Fixture {
  // The default of 10 seconds is far longer than these tests should take, so an idle unload
  // appears only where a test asks for a short time.
  explicit Fixture(std::chrono::nanoseconds idle = 10s)
      : record(std::make_shared<Record>()),
        worker(
            fin_ai::worker::ModelWorker::spawn(std::make_unique<ScriptedBackend>(record), idle)) {}
  fin_ai::worker::Job submit(std::uint8_t priority, std::string prompt) {
    return worker->submit(priority, GenerateRequest{std::move(prompt), std::nullopt, 10, 0},
                          nullptr);
  }
  // Must stay declared before `worker`: members are initialized in this order, and the worker's
  // initializer copies the pointer.
  std::shared_ptr<Record> record;
  // Optional so that a test can drop its handle with reset() while jobs are still open.
  std::optional<fin_ai::worker::ModelWorker> worker;
};

std::string text(Result<std::string> r) {
  return r ? *r : r.error().text();
}

TEST(ModelWorker, HigherPriorityFirstThenSubmissionOrder) {
  Fixture f;
  f.record->close_gate();
  auto running = f.submit(1, "running");
  // Without this wait "running" might still be queued when "urgent" arrives, and the order would
  // depend on timing. The single event is "load", held at the gate.
  ASSERT_TRUE(f.record->wait_for([&] { return f.record->events.size() == 1; }));  // held in load
  auto b = f.submit(1, "b");
  auto c = f.submit(1, "c");
  auto urgent = f.submit(2, "urgent");
  f.record->open_gate();
  EXPECT_EQ(text(running.wait()), "running");
  EXPECT_EQ(text(b.wait()), "b");
  EXPECT_EQ(text(c.wait()), "c");
  EXPECT_EQ(text(urgent.wait()), "urgent");
  // The waits above say nothing about order; this list does. Priority 2 passes b and c but does
  // not interrupt the running job, equal priorities keep submission order, and one load serves all
  // four.
  EXPECT_EQ(f.record->snapshot(),
            (std::vector<std::string>{"load", "gen:running", "gen:urgent", "gen:b", "gen:c"}));
}

TEST(ModelWorker, FailedLoadFailsTheJobAndCancelledJobsNeverLoad) {
  Fixture f;
  // Scripted before the first submit, so the first load is the one that takes it.
  f.record->load_results.push_back(tl::unexpected(Error::not_found("model file /m.gguf")));
  f.record->close_gate();
  auto first = f.submit(1, "first");
  ASSERT_TRUE(f.record->wait_for([&] { return f.record->events.size() == 1; }));
  auto dropped = f.submit(1, "dropped");
  // Cancelled while the first job is held in its load, so the worker meets it already cancelled.
  dropped.cancel();
  f.record->open_gate();
  EXPECT_EQ(text(first.wait()), "not found: model file /m.gguf");
  EXPECT_EQ(text(dropped.wait()), "cancelled");
  EXPECT_EQ(text(f.submit(1, "again").wait()), "again");
  // The two loads belong to "first", which failed, and "again", which retried with the script
  // empty. A load for "dropped" would show as a third.
  EXPECT_EQ(f.record->snapshot(), (std::vector<std::string>{"load", "load", "gen:again"}));
}

TEST(ModelWorker, UnloadsAfterTheIdleTimeAndLoadsAgain) {
  Fixture f(50ms);
  EXPECT_EQ(text(f.submit(1, "one").wait()), "one");
  // Waits for the state change instead of sleeping a fixed time; unload() clears the flag and
  // notifies.
  ASSERT_TRUE(f.record->wait_for([&] { return !f.record->loaded; }));
  EXPECT_EQ(text(f.submit(1, "two").wait()), "two");
  EXPECT_EQ(f.record->snapshot(),
            (std::vector<std::string>{"load", "gen:one", "unload", "load", "gen:two"}));
}

TEST(ModelWorker, StaysLoadedBetweenJobsWithinTheIdleTime) {
  Fixture f(10s);
  EXPECT_EQ(text(f.submit(1, "one").wait()), "one");
  EXPECT_EQ(text(f.submit(1, "two").wait()), "two");
  EXPECT_EQ(f.record->snapshot(), (std::vector<std::string>{"load", "gen:one", "gen:two"}));
}

TEST(ModelWorker, DroppingTheLastHandleLetsTheRunningJobFinish) {
  Fixture f;
  // Loads the model first, so the third event awaited below is "gen:running" and the job is held
  // in generate, not in load.
  EXPECT_EQ(text(f.submit(1, "warm").wait()), "warm");
  f.record->close_gate();
  auto running = f.submit(1, "running");
  ASSERT_TRUE(f.record->wait_for([&] { return f.record->events.size() == 3; }));
  auto queued = f.submit(1, "queued");
  auto stream = std::make_shared<fin_ai::worker::TokenStream>();
  auto streamed = f.worker->submit(1, GenerateRequest{"streamed", std::nullopt, 1, 0}, stream);
  // The handle goes while the gate is still closed, so the stop arrives with one job running and
  // two queued. Opening the gate first would let the queued ones start.
  f.worker.reset();
  f.record->open_gate();
  EXPECT_EQ(text(running.wait()), "running");
  EXPECT_EQ(text(queued.wait()), "model worker stopped");
  EXPECT_EQ(text(streamed.wait()), "model worker stopped");
  // A reader of a job that never ran gets the end of the stream instead of waiting forever.
  EXPECT_EQ(stream->next(), std::nullopt);  // its stream ended with it
  // The running job's result can arrive before the worker unloads, so the last event is checked
  // only after this wait.
  ASSERT_TRUE(f.record->wait_for([&] { return !f.record->loaded; }));
  EXPECT_EQ(f.record->snapshot().back(), "unload");
}

TEST(ModelWorker, TokenStreamCarriesTheReplyAndClosesFirst) {
  Fixture f;
  auto stream = std::make_shared<fin_ai::worker::TokenStream>();
  auto job = f.worker->submit(1, GenerateRequest{"hello, world", std::nullopt, 5, 0}, stream);
  // The stream is read only after the job has ended, so it must keep the pieces until then, and it
  // must be closed for the loop below to finish.
  EXPECT_EQ(text(job.wait()), "hello, world");
  std::string pieces;
  int count = 0;
  while (auto piece = stream->next()) {
    pieces += *piece;
    ++count;
  }
  EXPECT_EQ(pieces, "hello, world");
  // "hello, world" is 12 bytes, sent two at a time.
  EXPECT_EQ(count, 6);
}

TEST(LocalTaskRun, SendsTheTaskGrammarAndChecksTheAnswer) {
  Fixture f;
  // The first reply is valid JSON with an intent outside the allowed values, which forces the
  // second attempt.
  f.record->replies = {R"({"intent":"sideways"})", R"({"intent":"income"})"};
  const fin_ai::engine::Engine engine(*f.worker);
  const auto out =
      engine.run_task(*fin_ai::task::by_id("ask_route"), {{"input", "How much came in?"}});
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->attempts, 2U);
  // The requests are read in place, not through a copy as snapshot() gives for events, so the lock
  // is held to the end of the test.
  const std::lock_guard lock(f.record->mutex);
  ASSERT_EQ(f.record->requests.size(), 2U);
  const auto& second = f.record->requests[1];
  EXPECT_EQ(second.prompt.rfind("How much came in?\n\nYour previous answer was rejected: $.intent: "
                                "not one of the allowed values",
                                0),
            0U);
  // Compiled again from the same schema, so the test follows the task table instead of fixing the
  // grammar's text.
  const auto grammar =
      fin_ai::grammar::json_schema_to_gbnf(*fin_ai::task::by_id("ask_route")->schema_value());
  EXPECT_EQ(second.grammar, *grammar);
  EXPECT_EQ(second.max_tokens, 120U);
  // The retry changes the prompt but keeps the grammar.
  EXPECT_EQ(f.record->requests[0].grammar, second.grammar);
}

TEST(LocalTaskRun, ErrorsEndTheRunAtOnce) {
  Fixture f;
  f.record->replies = {tl::unexpected(Error::cancelled())};
  EXPECT_EQ(
      fin_ai::task::run_blocking(*f.worker, *fin_ai::task::by_id("explain"), {{"input", "x"}}, 1)
          .error()
          .text(),
      "cancelled");
  // A lone "minimum" is a schema the checker accepts but the grammar compiler cannot express, so
  // this run fails before the model is asked.
  const fin_ai::task::TaskSpec no_grammar{"odd", "{{input}}", R"({"minimum":1})", 1, 10, 0};
  EXPECT_EQ(
      fin_ai::task::run_blocking(*f.worker, no_grammar, {{"input", "x"}}, 1).error().text(),
      "invalid input: schema not supported by the grammar compiler: a schema needs type, enum, "
      "const, anyOf, oneOf or $ref");
  // One "gen:x" covers both runs: the cancelled one was not tried again, and the one without a
  // grammar never reached the backend.
  EXPECT_EQ(f.record->snapshot(), (std::vector<std::string>{"load", "gen:x"}));
}

}  // namespace
