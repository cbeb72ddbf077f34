// compute.cpp: the program's thread pool.
#include "fin_core/compute.hpp"
#include <algorithm>

#include <atomic>
#include <exception>

namespace fin_core::compute {

// One for_each call, shared by its caller and the helpers. `work` is borrowed from the caller, so
// only a thread holding an index below `count` may call it.
struct Pool::Batch {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* work = nullptr;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;  // under `mutex`
  std::exception_ptr failure;

  // Takes indexes until none is left.
  void run() {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      std::exception_ptr caught;
      try {
        (*work)(i);
      } catch (...) {
        caught = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      // The first exception is kept and later ones are dropped. A failed index still counts as
      // done, or the caller would wait forever.
      if (caught && !failure) failure = caught;
      if (++done == count) finished.notify_all();
    }
  }
};

Pool::Pool(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // The thread calling for_each works too, so a pool of 4 starts 3 helpers.
  helpers_.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) helpers_.emplace_back([this] { help(); });
}

Pool::~Pool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

Pool& Pool::shared() {
  static Pool pool;
  return pool;
}

void Pool::help() {
  for (;;) {
    std::shared_ptr<Batch> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !batches_.empty(); });
      // Stopping ends a helper only once the queue is empty.
      if (batches_.empty()) return;
      batch = batches_.front();
      if (batch->next.load() >= batch->count) {
        batches_.pop_front();
        continue;
      }
    }
    batch->run();
  }
}

void Pool::for_each_in_runs(std::size_t count, std::size_t run,
                            const std::function<void(std::size_t)>& work) {
  // `run` must not be 0. With count 10 and run 4 there are (10 + 3) / 4 = 3 parts, the last
  // covering 8 and 9; an exception skips the rest of its part.
  for_each((count + run - 1) / run, [&](std::size_t part) {
    const std::size_t end = std::min(count, (part + 1) * run);
    for (std::size_t i = part * run; i < end; ++i) work(i);
  });
}

void Pool::for_each(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  auto batch = std::make_shared<Batch>();
  batch->count = count;
  batch->work = &work;
  if (!helpers_.empty() && count > 1) {
    {
      const std::lock_guard lock(mutex_);
      batches_.push_back(batch);
    }
    wake_.notify_all();
  }
  batch->run();
  {
    std::unique_lock lock(batch->mutex);
    // Helpers may still be inside `work` when the caller runs out of indexes; returning earlier
    // would leave them a dangling pointer.
    batch->finished.wait(lock, [&] { return batch->done == count; });
  }
  {
    const std::lock_guard lock(mutex_);
    // A helper may have popped the exhausted batch already, so not finding it is normal.
    for (auto it = batches_.begin(); it != batches_.end(); ++it) {
      if (*it == batch) {
        batches_.erase(it);
        break;
      }
    }
  }
  if (batch->failure) std::rethrow_exception(batch->failure);
}

}  // namespace fin_core::compute
