// worker.cpp: the worker loop. Only the worker thread touches the backend; the queue lock is
// held to push, pop, check `stop` and wait, never while the model loads or generates.
#include "fin_ai/worker.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace fin_ai::worker {

// Runs a language model on one background thread fed from a priority queue. submit puts a job on
// the heap in Shared and wakes the thread; run takes the top job, loads the model if needed,
// generates and answers through the job's promise, while pieces of text go out through an optional
// TokenStream. The model is unloaded after `idle` without work. When the last copy of the Guard
// goes, `stop` is set, and jobs still queued are freed unanswered, which Job::wait reports as an
// error.
void TokenStream::push(std::string piece) {
  {
    const std::lock_guard lock(mutex_);
    // Pieces that come after the close are dropped, so a reader who has seen the end gets nothing
    // more.
    if (closed_) return;
    pieces_.push_back(std::move(piece));
  }
  ready_.notify_one();
}

void TokenStream::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::optional<std::string> TokenStream::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return closed_ || !pieces_.empty(); });
  // The wait ended with nothing queued, so the stream is closed. Pieces pushed before the close
  // are still handed out first.
  if (pieces_.empty()) return std::nullopt;
  std::string piece = std::move(pieces_.front());
  pieces_.pop_front();
  return piece;
}

// A promise destroyed without a value makes get throw, which is how a job freed in the queue shows
// up here.
Result<std::string> Job::wait() {
  try {
    return reply_.get();
  } catch (const std::future_error&) {
    return tl::unexpected(Error::other("model worker stopped"));
  }
}

namespace {

struct Queued {
  backend::GenerateRequest request;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::uint64_t seq = 0;
  std::shared_ptr<TokenStream> tokens;
  std::promise<Result<std::string>> reply;
  std::uint8_t priority = 0;
  // A job freed without running (the worker stopped) ends its stream too.
  ~Queued() {
    if (tokens) tokens->close();
  }
};

// The heap's order: higher priority first, then the earlier submission.
struct Lower {
  // The standard heap keeps its greatest element on top, so true means `a` runs later. Priority 5
  // with seq 3 goes before priority 5 with seq 7, and both before priority 1.
  bool operator()(const std::unique_ptr<Queued>& a, const std::unique_ptr<Queued>& b) const {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->seq > b->seq;
  }
};

[[noreturn]] void fatal(const char* what, const char* reason) {
  std::fprintf(stderr, "%s: %s\n", what, reason);
  std::abort();
}

}  // namespace

struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::unique_ptr<Queued>> queue;  // a heap ordered by Lower
  std::uint64_t next_seq = 0;
  bool stop = false;
};

// Kept apart from Shared because the thread owns a share of that too, so Shared's own destructor
// could not be what tells the thread to stop.
struct Guard {
  explicit Guard(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
  ~Guard() {
    {
      const std::lock_guard lock(shared->mutex);
      shared->stop = true;
    }
    shared->wake.notify_all();
  }
  std::shared_ptr<Shared> shared;
};

namespace {

void send(Queued& job, Result<std::string> result) {
  // Closed before the reply is set, so whoever has the result can drain the stream without
  // blocking.
  if (job.tokens) job.tokens->close();
  job.reply.set_value(std::move(result));
}

void run(std::unique_ptr<backend::LlmBackend> model, std::shared_ptr<Shared> shared,
         std::chrono::nanoseconds idle) {
  while (true) {
    std::unique_ptr<Queued> job;
    {
      std::unique_lock lock(shared->mutex);
      while (true) {
        // Tested before the queue, so waiting jobs don't run once the worker is told to stop.
        if (shared->stop) {
          model->unload();
          return;
        }
        if (!shared->queue.empty()) {
          std::pop_heap(shared->queue.begin(), shared->queue.end(), Lower{});
          job = std::move(shared->queue.back());
          shared->queue.pop_back();
          break;
        }
        // With no model in memory there is nothing to unload, so the wait needs no time limit.
        if (!model->is_loaded()) {
          shared->wake.wait(lock);
          continue;
        }
        if (shared->wake.wait_for(lock, idle) == std::cv_status::no_timeout ||
            !shared->queue.empty()) {
          continue;
        }
        // Unloading may be slow, and submit must not block on it. A job may arrive meanwhile, so
        // the loop tests everything again.
        lock.unlock();
        model->unload();
        lock.lock();
      }
    }
    if (job->cancel->load()) {
      send(*job, tl::unexpected(Error::cancelled()));
      continue;
    }
    if (!model->is_loaded()) {
      // A failed load answers this job only; the next one tries to load again.
      if (auto loaded = model->load(); !loaded) {
        send(*job, tl::unexpected(loaded.error()));
        continue;
      }
    }
    const backend::OnToken forward = [&](std::string_view piece) {
      if (job->tokens) job->tokens->push(std::string(piece));
    };
    send(*job, model->generate(job->request, *job->cancel, forward));
  }
}

}  // namespace

ModelWorker ModelWorker::spawn(std::unique_ptr<backend::LlmBackend> backend,
                               std::chrono::nanoseconds idle) {
  auto shared = std::make_shared<Shared>();
  try {
    std::thread thread(run, std::move(backend), shared, idle);
    // Linux keeps 15 bytes of a thread name.
    pthread_setname_np(thread.native_handle(), "marlow-model-wo");
    thread.detach();
  } catch (const std::system_error& e) {
    fatal("spawn model worker", e.what());
  }
  auto guard = std::make_shared<Guard>(shared);
  return ModelWorker(std::move(shared), std::move(guard));
}

Job ModelWorker::submit(std::uint8_t priority, backend::GenerateRequest request,
                        std::shared_ptr<TokenStream> tokens) const {
  auto queued = std::make_unique<Queued>();
  queued->request = std::move(request);
  queued->cancel = std::make_shared<std::atomic<bool>>(false);
  queued->tokens = std::move(tokens);
  queued->priority = priority;
  Job job;
  // The flag and the future must be taken before the push, after which the worker may already have
  // run and freed the job.
  job.cancel_ = queued->cancel;
  job.reply_ = queued->reply.get_future();
  {
    const std::lock_guard lock(shared_->mutex);
    queued->seq = shared_->next_seq++;
    shared_->queue.push_back(std::move(queued));
    std::push_heap(shared_->queue.begin(), shared_->queue.end(), Lower{});
  }
  shared_->wake.notify_one();
  return job;
}

}  // namespace fin_ai::worker
