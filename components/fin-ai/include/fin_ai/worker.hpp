// fin_ai/worker.hpp: the one thread that owns the local model. Jobs wait in a priority queue
// (higher priority first, then submission order) and run one at a time; the model is loaded
// when a job finds it unloaded and unloaded after `idle` without jobs.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fin_ai/backend.hpp"
#include "fin_ai/error.hpp"

namespace fin_ai::worker {

// An unbounded stream of reply pieces from the worker to one reader. The worker closes it when
// the job ends, before the reply is sent.
class TokenStream {
 public:
  void push(std::string piece);
  void close();
  // The next piece, waiting for it; none once the stream is closed and drained.
  std::optional<std::string> next();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
};

// A submitted job, as its submitter sees it.
class Job {
 public:
  // Asks for the job to be dropped: one not yet started is answered Cancelled without touching
  // the model; a running one is stopped by the backend between two pieces.
  void cancel() const { cancel_->store(true); }
  const std::shared_ptr<std::atomic<bool>>& cancel_flag() const { return cancel_; }
  // Waits for the reply. A worker that stopped without replying gives Other
  // "model worker stopped".
  [[nodiscard]] Result<std::string> wait();

 private:
  friend class ModelWorker;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::future<Result<std::string>> reply_;
};

struct Shared;
struct Guard;

// A handle to the worker thread. Copies share the worker; dropping the last copy stops it: a
// running job finishes and replies, queued jobs never run, and the model is unloaded.
class ModelWorker {
 public:
  // Starts the thread "marlow-model-worker" owning `backend`. The desktop passes 600 s.
  static ModelWorker spawn(std::unique_ptr<backend::LlmBackend> backend,
                           std::chrono::nanoseconds idle);

  // Queues a job. `tokens`, when given, receives the reply's pieces. Never waits for a job.
  Job submit(std::uint8_t priority, backend::GenerateRequest request,
             std::shared_ptr<TokenStream> tokens) const;

 private:
  ModelWorker(std::shared_ptr<Shared> shared, std::shared_ptr<Guard> guard)
      : shared_(std::move(shared)), guard_(std::move(guard)) {}
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Guard> guard_;
};

}  // namespace fin_ai::worker
