// worker_pool.cpp: a fixed set of threads over one queue.
#include "shell/worker_pool.hpp"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

namespace marlow_desktop_lib::shell {

WorkerPool::WorkerPool(std::size_t threads) {
  // `hardware_concurrency` may return 0 when the count is unknown; the maximum still gives 4
  // threads then. Two processors also give 4, sixteen give 16.
  if (threads == 0) threads = std::max<std::size_t>(4, std::thread::hardware_concurrency());
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(mutex_);
    // Set under the mutex: otherwise a worker that has just found the condition false could miss
    // the notification, sleep on, and block the join.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // An empty queue after the wait means the pool is stopping. With jobs left the worker
      // carries on, so three queued jobs still run before the threads end.
      if (jobs_.empty()) return;
      // Taken out under the lock but run after its release, so other workers can proceed and a job
      // may call `submit`.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A job answers for itself; one that throws must not take the pool down.
    }
  }
}

void answer_from(const Responder& responder, const std::function<IpcReply()>& work) {
  try {
    // `work` finishes before `answer` is called, so when it throws, the rejection below is the
    // first reply.
    responder.answer(work());
  } catch (const std::exception& e) {
    responder.reject(fmt::format("The command's worker failed: {}", e.what()));
  } catch (...) {
    responder.reject("The command's worker failed: an unknown error");
  }
}

// The job owns both the responder and the work, because the caller may return before a thread
// picks it up.
void spawn_blocking(WorkerPool& pool, Responder responder, std::function<IpcReply()> work) {
  pool.submit(
      [responder = std::move(responder), work = std::move(work)] { answer_from(responder, work); });
}

}  // namespace marlow_desktop_lib::shell
