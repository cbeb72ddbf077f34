// worker_pool.hpp: the blocking worker pool where slow commands do their work, so that the
// thread that delivered a request is not what waits on an import, a scan or a simulation.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/ipc.hpp"

namespace marlow_desktop_lib::shell {

class WorkerPool {
 public:
  // `threads` 0 means one per processor, at least 4.
  explicit WorkerPool(std::size_t threads = 0);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs the jobs already queued, then joins the threads.
  ~WorkerPool();

  // Queues `job`; it runs on one of the pool's threads. An exception escaping it is dropped.
  void submit(std::function<void()> job);

  std::size_t size() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: started once the rest exists
};

// The asynchronous arm's shape: runs `work` on the pool and answers `responder` with its result.
// When `work` throws, the call is rejected with "The command's worker failed: {}" and the
// exception's description.
void spawn_blocking(WorkerPool& pool, Responder responder, std::function<IpcReply()> work);

// Answers `responder` with what `work` gives; a `work` that throws, with the worker failure
// above.
void answer_from(const Responder& responder, const std::function<IpcReply()>& work);

}  // namespace marlow_desktop_lib::shell
